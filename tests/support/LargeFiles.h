#pragma once
// Large picture files that cost no disk (sparse: a header and holes), and the process's and
// the calling thread's own counts of bytes read and peak memory, to show what reading them costs.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace lxtest {

inline void PutLE(std::vector<unsigned char>& out, std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

inline bool WriteAt(const std::filesystem::path& path, std::uint64_t offset, const std::vector<unsigned char>& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    const bool ok = fd >= 0 && ::pwrite(fd, bytes.data(), bytes.size(), off_t(offset)) == ssize_t(bytes.size());
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// An uncompressed 8-bit grey TIFF of `fileBytes` whose one directory lies at the file's end,
// after its (empty) pixel data, as TIFF writers often put it.
inline bool WriteSparseTiff(const std::filesystem::path& path, std::uint64_t fileBytes, std::uint32_t width,
                            std::uint32_t height)
{
    const std::uint64_t ifd = fileBytes - 4096;
    std::vector<unsigned char> head{'I', 'I', 42, 0};
    PutLE(head, ifd, 4);
    std::vector<unsigned char> dir;
    const std::uint32_t entries[][3] = {{256, 4, width},  {257, 4, height}, {258, 3, 8},      {259, 3, 1},
                                        {262, 3, 1},      {273, 4, 8},      {277, 3, 1},      {278, 4, height},
                                        {279, 4, std::uint32_t(std::uint64_t(width) * height)}};
    PutLE(dir, sizeof entries / sizeof entries[0], 2);
    for (const auto& e : entries) {
        PutLE(dir, e[0], 2);
        PutLE(dir, e[1], 2);
        PutLE(dir, 1, 4);
        PutLE(dir, e[2], 4);
    }
    PutLE(dir, 0, 4);
    std::filesystem::remove(path);
    return WriteAt(path, 0, head) && WriteAt(path, ifd, dir) && (std::filesystem::resize_file(path, fileBytes), true);
}

// A 32-bit BMP of width x height whose pixels are a hole.
inline bool WriteSparseBmp(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height)
{
    const std::uint64_t pixels = std::uint64_t(width) * height * 4;
    std::vector<unsigned char> h{'B', 'M'};
    PutLE(h, 54 + pixels, 4);
    PutLE(h, 0, 4);
    PutLE(h, 54, 4);
    PutLE(h, 40, 4);
    PutLE(h, width, 4);
    PutLE(h, height, 4);
    PutLE(h, 1, 2);
    PutLE(h, 32, 2);
    PutLE(h, 0, 4);
    PutLE(h, pixels, 4);
    for (int i = 0; i < 4; ++i)
        PutLE(h, 0, 4);
    std::filesystem::remove(path);
    return WriteAt(path, 0, h) && (std::filesystem::resize_file(path, 54 + pixels), true);
}

// A value of /proc/self/io or /proc/thread-self/io ("rchar": bytes read) or /proc/self/status ("VmHWM:", "VmRSS:" in kB).
inline std::uint64_t ProcValue(const char* file, const std::string& key)
{
    std::ifstream in(file);
    std::string name;
    std::uint64_t value = 0;
    while (in >> name) {
        if (name == key && in >> value)
            return value;
    }
    return 0;
}

inline std::uint64_t BytesRead()
{
    return ProcValue("/proc/self/io", "rchar:");
}

// The bytes the calling thread has read.
inline std::uint64_t ThreadBytesRead()
{
    return ProcValue("/proc/thread-self/io", "rchar:");
}

// Peak resident memory in kB since the last ResetPeakMemory.
inline std::uint64_t PeakMemoryKb()
{
    return ProcValue("/proc/self/status", "VmHWM:");
}

inline std::uint64_t MemoryKb()
{
    return ProcValue("/proc/self/status", "VmRSS:");
}

inline void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace lxtest

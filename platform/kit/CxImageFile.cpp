// Loading and saving: the typed attempt, detection in the kit's order, and the save that
// never harms an existing file.
#include "platform/kit/CxImage.h"
#include "platform/kit/codecs/BmpCodec.h"

#include <atomic>
#include <cerrno>
#include <random>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A read-only mapping of a whole file, released when it goes.
class MappedFile {
public:
    explicit MappedFile(const std::filesystem::path& path)
    {
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            return;
        struct stat st {};
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            Close();
            return;
        }
        m_size = static_cast<std::size_t>(st.st_size);
        if (m_size == 0)
            return;
        void* p = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, m_fd, 0);
        if (p == MAP_FAILED) {
            Close();
            return;
        }
        m_data = static_cast<const BYTE*>(p);
    }
    ~MappedFile()
    {
        if (m_data)
            ::munmap(const_cast<BYTE*>(m_data), m_size);
        Close();
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    const BYTE* Data() const { return m_data; }
    std::size_t Size() const { return m_data ? m_size : 0; }

private:
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    int m_fd = -1;
    const BYTE* m_data = nullptr;
    std::size_t m_size = 0;
};

bool IsLoadableType(DWORD type)
{
    return type >= CXIMAGE_FORMAT_BMP && type <= CXIMAGE_FORMAT_PCD;
}

bool IsSavableType(DWORD type)
{
    return type >= CXIMAGE_FORMAT_BMP && type <= CXIMAGE_FORMAT_RAS;
}

// Writes all of `data` to `fd`; false on any short or failed write.
bool WriteAll(int fd, const BYTE* data, std::size_t size)
{
    while (size) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string RandomSuffix()
{
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%08x%04x", rd(), counter.fetch_add(1) & 0xFFFF);
    return buf;
}

} // namespace

bool CxImage::Load(const std::filesystem::path& path, DWORD imageType)
{
    MappedFile file(path);
    if (!file.IsOpen()) {
        SetLastError("Can't open file for reading");
        return false;
    }
    return Decode(file.Data(), file.Size(), imageType);
}

bool CxImage::Decode(const BYTE* data, std::size_t size, DWORD imageType)
{
    // Each attempt decodes into its own image; the picture is handed over only on success.
    // Running out of memory ends the whole load: the decoder knew the format, so no other can
    // do better.
    bool outOfMemory = false;
    auto attempt = [&](const ImageCodec& codec, std::string& error) {
        ByteReader reader(data, size);
        CxImage out;
        m_progress.store(0, std::memory_order_relaxed);
        bool decoded = false;
        try {
            decoded = codec.Decode(reader, out, *this);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
            out.SetLastError(kOutOfMemory);
        }
        if (!decoded) {
            error = out.GetLastError();
            if (error.empty())
                error = "Decode: wrong format";
            return false;
        }
        SwapPicture(out);
        m_type = codec.Type();
        m_numFrames = out.m_numFrames;
        m_frameDelay = out.m_frameDelay;
        m_progress.store(100, std::memory_order_relaxed);
        return true;
    };

    const ImageCodec* typed = IsLoadableType(imageType) ? FindCodec(imageType) : nullptr;
    std::string typedError;
    if (typed && attempt(*typed, typedError))
        return true;
    std::string error;
    for (const ImageCodec* codec : DetectionOrder()) {
        if (bCancel.load(std::memory_order_relaxed) || outOfMemory)
            break;
        if (codec == typed)
            continue;
        if (attempt(*codec, error))
            return true;
    }
    if (bCancel.load(std::memory_order_relaxed))
        SetLastError("Decode: cancelled");
    else if (outOfMemory)
        SetLastError(kOutOfMemory);
    else
        SetLastError(typed ? typedError : "Decode: Unknown or wrong format");
    return false;
}

bool CxImage::Encode(std::vector<BYTE>& out, DWORD imageType, const std::filesystem::path& target) const
{
    if (!IsValid()) {
        SetLastError("Encode: invalid image");
        return false;
    }
    const ImageCodec* codec = IsSavableType(imageType) ? FindCodec(imageType) : nullptr;
    if (!codec || !codec->CanEncode()) {
        SetLastError("Encode: format not supported for writing");
        return false;
    }
    ByteWriter writer;
    bool encoded = false;
    try {
        encoded = codec->EncodeFile(*this, writer, target);
    } catch (const std::bad_alloc&) {
        SetLastError(kOutOfMemory);
    }
    if (!encoded) {
        if (m_lastError.empty())
            SetLastError("Encode: failed");
        return false;
    }
    out.swap(writer.Buffer());
    return true;
}

bool CxImage::Save(const std::filesystem::path& requested, DWORD imageType) const
{
    m_lastError.clear();
    std::vector<BYTE> bytes;
    if (!Encode(bytes, imageType, requested))
        return false;
    return WriteFileBytes(requested, bytes);
}

bool CxImage::SaveFrames(const std::filesystem::path& path, const std::vector<const CxImage*>& more,
                         DWORD imageType) const
{
    m_lastError.clear();
    if (more.empty())
        return Save(path, imageType);
    const ImageCodec* codec = IsSavableType(imageType) ? FindCodec(imageType) : nullptr;
    if (!codec || !codec->CanEncodeFrames()) {
        SetLastError("Encode: this format holds one picture");
        return false;
    }
    std::vector<const CxImage*> frames{this};
    frames.insert(frames.end(), more.begin(), more.end());
    for (const CxImage* frame : frames)
        if (!frame->IsValid()) {
            SetLastError("Encode: invalid image");
            return false;
        }
    ByteWriter writer;
    if (!codec->EncodeFrames(frames, writer)) {
        if (m_lastError.empty())
            SetLastError("Encode: failed");
        return false;
    }
    return WriteFileBytes(path, writer.Buffer());
}

bool CxImage::CanSaveFrames(DWORD imageType)
{
    const ImageCodec* codec = IsSavableType(imageType) ? FindCodec(imageType) : nullptr;
    return codec && codec->CanEncodeFrames();
}

bool CxImage::WriteFileBytes(const std::filesystem::path& requested, const std::vector<BYTE>& bytes) const
{
    // The new file is written beside the target and renamed over it only when complete, so a
    // failed save leaves an existing file as it was.
    // Saving over a symbolic link replaces the file it points to, not the link.
    std::error_code ec;
    const std::filesystem::path path =
        std::filesystem::is_symlink(requested, ec) ? std::filesystem::weakly_canonical(requested, ec) : requested;
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string tmp;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
        tmp = (folder / ("." + path.filename().string().substr(0, 200) + "." + RandomSuffix())).string();
        // Created under the umask like any new file; a replaced file's mode is taken below.
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        SetLastError("Can't open file for writing");
        return false;
    }
    struct stat st {};
    bool ok = true;
    if (::stat(path.c_str(), &st) == 0)
        ok = ::fchmod(fd, st.st_mode & 07777) == 0;
    ok = ok && WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(tmp.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(tmp.c_str());
    SetLastError("Can't write file");
    return false;
}

std::vector<BYTE> CxImage::CopyToHandle() const
{
    ByteWriter writer;
    if (!IsValid() || !WritePackedDib(*this, writer))
        return {};
    return std::move(writer.Buffer());
}

bool CxImage::CreateFromHANDLE(const BYTE* packedDib, std::size_t size)
try {
    ByteReader in(packedDib, size);
    CxImage out;
    DibHeader header;
    std::vector<RGBQUAD> palette;
    if (!ReadDibHeader(in, header, out) || !ReadDibPalette(in, header, palette, out) ||
        !DecodeDibBits(in, in.Tell(), header, palette, out, out, false)) {
        SetLastError(out.GetLastError());
        return false;
    }
    SwapPicture(out);
    m_type = CXIMAGE_FORMAT_BMP;
    m_numFrames = 0;
    m_frameDelay = 0;
    return true;
} catch (const std::bad_alloc&) {
    SetLastError(kOutOfMemory);
    return false;
}

#pragma once
// The one way the kit and everything above it reads a picture file. The file is opened
// without blocking (a pipe or device named like a picture never stalls the open) and only a
// regular file is accepted; its bytes are copied into memory owned by the caller in chunks,
// between which the reader's cancel byte is tested, so that a stop never waits for a whole
// large file. Nothing is decoded from a mapping: another program truncating or rewriting the
// file while it is decoded then changes nothing for this load.

#include "platform/wintypes/WinTypes.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class FileReader {
public:
    // `cancel` (may be null) is polled between chunks; a set byte ends a read with
    // "Decode: cancelled".
    explicit FileReader(const std::atomic<BYTE>* cancel = nullptr) : m_cancel(cancel) {}
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // False, with the reason in Error(), for a path that cannot be opened or is no regular file.
    bool Open(const std::filesystem::path& path);
    // The file's size when it was opened.
    std::uint64_t Size() const { return m_size; }

    // Reads exactly `size` bytes at `offset` into `dst`. False when the file ends first (it
    // shrank, or the range lies past its end), on a read error and when cancelled.
    bool ReadAt(std::uint64_t offset, std::size_t size, BYTE* dst);
    // Up to `limit` bytes from the start (all of the file when it is shorter) into `out`,
    // which is resized to what was read; a buffer that cannot be allocated fails this read.
    bool ReadPrefix(std::size_t limit, std::vector<BYTE>& out);
    // The whole file, as long as it was when opened.
    bool ReadAll(std::vector<BYTE>& out) { return ReadPrefix(SIZE_MAX, out); }

    const std::string& Error() const { return m_error; }

    // Bytes read by one system call; the cancel byte is tested between two of them.
    static constexpr std::size_t kChunkBytes = std::size_t(1) << 20;

private:
    bool Fail(std::string text);

    const std::atomic<BYTE>* m_cancel;
    int m_fd = -1;
    std::uint64_t m_size = 0;
    std::string m_error;
};

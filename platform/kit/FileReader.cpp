/*
 * Opens a picture file and copies its bytes into caller memory in chunks of kChunkBytes, testing
 * the cancel byte before each chunk. Open must succeed first: the reads use the descriptor and
 * size it records. ReadPrefix sizes its buffer from that size and fills it through ReadAt. Each
 * failure goes through Fail, which keeps the reason for Error() and returns false.
 */
#include "platform/kit/FileReader.h"

#include "platform/kit/CxImage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileReader::~FileReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FileReader::Fail(std::string text)
{
    m_error = std::move(text);
    return false;
}

bool FileReader::Open(const std::filesystem::path& path)
{
    // A descriptor opened here stays in m_fd even when a later check fails; the destructor closes
    // it.
    m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return Fail(std::string("Can't open file for reading: ") + std::strerror(errno));
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        return Fail(std::string("Can't open file for reading: ") + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return Fail("Can't open file for reading: not a regular file");
    // Reads are sized from this snapshot, so bytes appended later are never read, and a file that
    // shrank fails in ReadAt.
    m_size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool FileReader::ReadAt(std::uint64_t offset, std::size_t size, BYTE* dst)
{
    std::size_t done = 0;
    while (done < size) {
        if (m_cancel && m_cancel->load(std::memory_order_relaxed))
            return Fail("Decode: cancelled");
        const std::size_t chunk = std::min(size - done, kChunkBytes);
        const ssize_t n = ::pread(m_fd, dst + done, chunk, off_t(offset + done));
        // A signal interrupted the call, so the same chunk is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail(std::string("Can't read file: ") + std::strerror(errno));
        if (n == 0)
            return Fail("Can't read file: it ended early (changed while being read)");
        done += std::size_t(n);
    }
    return true;
}

bool FileReader::ReadPrefix(std::size_t limit, std::vector<BYTE>& out)
{
    if (m_size > SIZE_MAX)
        return Fail(kOutOfMemory);
    // ReadAll passes SIZE_MAX, so a 3 MiB file gives 3 MiB, read as three 1 MiB chunks.
    const std::size_t size = std::min<std::size_t>(limit, std::size_t(m_size));
    out.clear();
    try {
        out.reserve(size);
    } catch (const std::bad_alloc&) {
        return Fail(kOutOfMemory);
    } catch (const std::length_error&) {
        return Fail(kOutOfMemory);
    }
    // The buffer grows a chunk at a time, so a stop never waits for a large buffer to be
    // cleared before the read even begins.
    while (out.size() < size) {
        const std::size_t at = out.size();
        const std::size_t chunk = std::min(size - at, kChunkBytes);
        out.resize(at + chunk);
        if (!ReadAt(at, chunk, out.data() + at))
            return false;
    }
    return true;
}

#include "platform/kit/FileSaver.h"

#include "platform/kit/codecs/ImageCodec.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Fail(const std::filesystem::path& path, const std::string& cause, std::string& error)
{
    error = "Can't write file (" + cause + "): " + path.string();
    return false;
}

bool FailErrno(const std::filesystem::path& path, std::string& error)
{
    return Fail(path, std::strerror(errno), error);
}

// Writes all of `bytes` at the start of `fd`; false on any short or failed write.
bool WriteAll(int fd, const std::vector<BYTE>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += std::size_t(n);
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

// A file without any write permission bit is read-only for every user, the superuser
// included, as a read-only file is elsewhere.
bool IsReadOnly(const std::filesystem::path& path, const struct stat& st)
{
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        errno = EACCES;
        return true;
    }
    return ::access(path.c_str(), W_OK) != 0;
}

} // namespace

bool FileSaver::Target(const std::filesystem::path& requested, std::filesystem::path& path, bool& exists,
                       bool& inPlace, std::string& error)
{
    // Saving over a symbolic link replaces the file it points to, not the link.
    std::error_code ec;
    path = std::filesystem::is_symlink(requested, ec) ? std::filesystem::weakly_canonical(requested, ec) : requested;
    struct stat st {};
    exists = ::stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        return Fail(path, "not a regular file", error);
    if (exists && IsReadOnly(path, st))
        return Fail(path, std::string(std::strerror(errno)) + ", the file is read-only", error);
    inPlace = exists && st.st_nlink > 1;
    return true;
}

bool FileSaver::Write(const std::filesystem::path& requested, const std::vector<BYTE>& bytes, std::string& error)
{
    std::filesystem::path path;
    bool exists = false, inPlace = false;
    if (!Target(requested, path, exists, inPlace, error))
        return false;
    if (inPlace)
        return WriteInPlace(path, bytes, error);
    bool folderRefused = false;
    if (WriteBeside(path, [&bytes](int fd) { return WriteAll(fd, bytes); }, error, folderRefused))
        return true;
    return exists && folderRefused && WriteInPlace(path, bytes, error);
}

bool FileSaver::Write(const std::filesystem::path& requested, const Encoder& encode, std::string& error)
{
    std::filesystem::path path;
    bool exists = false, inPlace = false;
    if (!Target(requested, path, exists, inPlace, error))
        return false;
    if (inPlace)
        return EncodeInPlace(path, encode, error);
    const auto fill = [&encode](int fd) {
        ByteWriter out(fd);
        const bool encoded = encode(out) && out.Flush();
        errno = out.FileError();
        return encoded;
    };
    bool folderRefused = false;
    if (WriteBeside(path, fill, error, folderRefused))
        return true;
    return exists && folderRefused && EncodeInPlace(path, encode, error);
}

bool FileSaver::EncodeInPlace(const std::filesystem::path& path, const Encoder& encode, std::string& error)
{
    ByteWriter out;
    if (!encode(out)) {
        error.clear();
        return false;
    }
    return WriteInPlace(path, out.Buffer(), error);
}

bool FileSaver::WriteBeside(const std::filesystem::path& path, const Filler& fill, std::string& error,
                            bool& folderRefused)
{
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
        folderRefused = errno == EACCES || errno == EPERM;
        return FailErrno(path, error);
    }
    struct stat st {};
    bool ok = true;
    if (::stat(path.c_str(), &st) == 0)
        ok = ::fchmod(fd, st.st_mode & 07777) == 0;
    ok = ok && fill(fd) && ::fsync(fd) == 0;
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && ::rename(tmp.c_str(), path.c_str()) == 0)
        return true;
    if (ok)
        saved = errno;
    ::unlink(tmp.c_str());
    if (saved == 0) {
        // The encoder failed for a reason of its own.
        error.clear();
        return false;
    }
    errno = saved;
    return FailErrno(path, error);
}

bool FileSaver::WriteInPlace(const std::filesystem::path& path, const std::vector<BYTE>& bytes, std::string& error)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return FailErrno(path, error);
    // Space for the new contents is taken before a byte is written, so a full disk fails here
    // with the old picture whole; a file system that cannot reserve writes straight away.
    bool ok = bytes.empty() || ::fallocate(fd, 0, 0, off_t(bytes.size())) == 0 || errno == EOPNOTSUPP;
    ok = ok && WriteAll(fd, bytes) && ::ftruncate(fd, off_t(bytes.size())) == 0 && ::fsync(fd) == 0;
    const int saved = errno;
    if (::close(fd) != 0 && ok)
        return FailErrno(path, error);
    errno = saved;
    return ok || FailErrno(path, error);
}

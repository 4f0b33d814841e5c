#include "platform/kit/TemporaryFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The lock of a live writer: a whole-file lock of the open file, which the kernel drops when
// the writer dies, however it dies. Over NFS it is a lock the server keeps for every client.
// 0 when taken, else the error number (EWOULDBLOCK: another holds it).
int Lock(int fd)
{
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

int TemporaryFile::CreateNamed(std::string& pattern)
{
    const std::string form = pattern;
    for (;;) {
        pattern = form;
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0 || Claim(fd))
            return fd;
        ::close(fd);
    }
}

bool TemporaryFile::Claim(int fd)
{
    // A cleaner removes a file only while it holds the lock, so a file still named once the
    // lock is ours stays ours. Where the file system has no locks (ENOLCK) the file goes
    // unmarked, and cleaners there, unable to lock it either, leave it alone.
    struct stat st {};
    return Lock(fd) != EWOULDBLOCK && ::fstat(fd, &st) == 0 && st.st_nlink > 0;
}

int TemporaryFile::CreateUnnamed(const std::string& folder, mode_t mode)
{
    // Naming it at the end goes through its entry under /proc, which a sandbox may lack.
    if (::access("/proc/self/fd", X_OK) != 0) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    // No one else can reach the file before it is named, so the lock is only for the moment
    // it has a name before it takes its final one.
    if (fd >= 0)
        Lock(fd);
    return fd;
}

bool TemporaryFile::Link(int fd, const std::string& path)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool TemporaryFile::RemoveIfAbandoned(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Removed under the lock, and only when the name still leads to the file locked.
    struct stat held {}, named {};
    const bool removed = Lock(fd) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode)
                         && ::lstat(path.c_str(), &named) == 0 && SameFile(held, named)
                         && ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

int TemporaryFile::SyncFolder(const std::string& folder)
{
    // A folder this user may enter and write but not read cannot be synced by it; the file
    // system keeps its names as well as it can anyway.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES ? 0 : errno;
    const int err = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    return err;
}

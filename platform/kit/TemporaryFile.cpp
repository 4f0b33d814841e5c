#include "platform/kit/TemporaryFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// The mark of a temporary of ours, set only by its writer.
constexpr char kMark[] = "user.lumrix.temporary";
constexpr char kMarkValue[] = "1";

// A whole-file lock of the open file description: the kernel drops it when the last
// descriptor of it closes, however its writer dies, and a second description in the same
// process does not share it. Over NFS it is a lock the server keeps for every client.
struct flock WholeFile(short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

bool Marked(int fd)
{
    char value[sizeof kMarkValue] = {};
    return ::fgetxattr(fd, kMark, value, sizeof value) == ssize_t(sizeof kMarkValue - 1);
}

// `pattern` with its last six characters made unique.
std::string WithUniqueEnd(const std::string& pattern)
{
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    unsigned bits = random() ^ (counter.fetch_add(1) * 2654435761u);
    std::string named = pattern;
    for (std::size_t i = named.size() - std::min<std::size_t>(6, named.size()); i < named.size(); ++i, bits /= 62)
        named[i] = kChars[bits % 62];
    return named;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

int TemporaryFile::Lock(int fd)
{
    struct flock lock = WholeFile(F_WRLCK);
    int rc;
    do {
        rc = ::fcntl(fd, F_OFD_SETLK, &lock);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0)
        return 0;
    return errno == EACCES || errno == EAGAIN ? EWOULDBLOCK : errno;
}

bool TemporaryFile::HeldByAnother(int fd)
{
    struct flock lock = WholeFile(F_WRLCK);
    return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

int TemporaryFile::CreateNamed(std::string& pattern, mode_t mode)
{
    const std::string form = pattern;
    const std::string folder = form.find('/') == std::string::npos ? "." : form.substr(0, form.rfind('/') + 1);
    // Unnamed, marked, then named: its name never leads to an unmarked file.
    const int unnamed = CreateUnnamed(folder, mode);
    const bool marked = unnamed >= 0 && ::fsetxattr(unnamed, kMark, kMarkValue, sizeof kMarkValue - 1, 0) == 0;
    for (int tries = 0; tries < 100; ++tries) {
        pattern = WithUniqueEnd(form);
        if (marked && Link(unnamed, pattern))
            return unnamed;
        if (marked && errno == EEXIST)
            continue;
        const int fd = marked ? -1 : ::open(pattern.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 && Claim(fd))
            return fd;
        if (fd >= 0)
            ::close(fd);
        else if (errno != EEXIST)
            break;
    }
    const int cause = errno;
    if (unnamed >= 0)
        ::close(unnamed);
    errno = cause;
    return -1;
}

bool TemporaryFile::Claim(int fd)
{
    // A cleaner removes a file only while it holds the lock, so a file still named once the
    // lock is ours stays ours. Where the file system has no locks (ENOLCK) or no user
    // attributes, the file goes unmarked, and cleaners leave it alone.
    struct stat st {};
    if (Lock(fd) == EWOULDBLOCK || ::fstat(fd, &st) != 0 || st.st_nlink == 0)
        return false;
    ::fsetxattr(fd, kMark, kMarkValue, sizeof kMarkValue - 1, 0);
    return true;
}

int TemporaryFile::CreateUnnamed(const std::string& folder, mode_t mode)
{
    // Naming it at the end goes through its entry under /proc, which a sandbox may lack.
    if (::access("/proc/self/fd", X_OK) != 0) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    // No one else can reach the file before it is named; it goes unmarked, so a cleaner never
    // takes it in the moment it has a name before it takes its final one.
    if (fd >= 0)
        Lock(fd);
    return fd;
}

bool TemporaryFile::Link(int fd, const std::string& path)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool TemporaryFile::Unmark(int fd)
{
    return ::fremovexattr(fd, kMark) == 0 || errno == ENODATA || errno == ENOTSUP;
}

bool TemporaryFile::RemoveIfAbandoned(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Removed under the lock, and only when the name still leads to the file locked.
    struct stat held {}, named {};
    const bool removed = Marked(fd) && Lock(fd) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode)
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

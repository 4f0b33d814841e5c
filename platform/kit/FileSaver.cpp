#include "platform/kit/FileSaver.h"

#include "platform/kit/TemporaryFile.h"
#include "platform/kit/codecs/ImageCodec.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

std::atomic<bool> g_unnamedTemporaries{true};

// A named temporary is ".<target's name>.<12 hex digits>" beside the target.
constexpr std::size_t kSuffixDigits = 12;

std::string TemporaryStem(const std::filesystem::path& path)
{
    return "." + path.filename().string().substr(0, 200) + ".";
}

std::string RandomSuffix()
{
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%08x%04x", rd(), counter.fetch_add(1) & 0xFFFF);
    return buf;
}

bool IsSuffix(const char* rest)
{
    return std::strlen(rest) == kSuffixDigits && std::strspn(rest, "0123456789abcdef") == kSuffixDigits;
}

// Removes the named temporaries that saves of `path` left when they were killed; a save
// still running holds its own and keeps it. Read straight from the folder's entries, as a
// folder may hold many thousands of pictures.
void RemoveLeftovers(const std::filesystem::path& folder, const std::filesystem::path& path)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const std::string stem = TemporaryStem(path);
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, stem.c_str(), stem.size()) == 0 && IsSuffix(entry->d_name + stem.size()))
            TemporaryFile::RemoveIfAbandoned((folder / entry->d_name).string());
    }
    ::closedir(dir);
}

// Gives `name` fresh temporary names beside `path` until `take` takes one; false with errno
// set when it fails for another reason than the name being in use.
template <typename Take>
bool TakeFreshName(const std::filesystem::path& folder, const std::filesystem::path& path, std::string& name,
                   Take take)
{
    for (int tries = 0; tries < 100; ++tries) {
        name = (folder / (TemporaryStem(path) + RandomSuffix())).string();
        if (take(name))
            return true;
        if (errno != EEXIST)
            break;
    }
    name.clear();
    return false;
}

// A new named temporary beside `path`, locked, created under the umask like any new file;
// -1 with errno set.
int CreateNamed(const std::filesystem::path& folder, const std::filesystem::path& path, std::string& name)
{
    int fd = -1;
    TakeFreshName(folder, path, name, [&fd](const std::string& candidate) {
        fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 || TemporaryFile::Claim(fd))
            return fd >= 0;
        // A cleaner took the new file for a leftover before it was locked: another name.
        ::close(fd);
        fd = -1;
        errno = EEXIST;
        return false;
    });
    return fd;
}

// The temporary for a save of `path`: unnamed where the file system has such files (then
// `name` stays empty until it is linked in), else named.
int CreateTemporary(const std::filesystem::path& folder, const std::filesystem::path& path, std::string& name)
{
    name.clear();
    if (g_unnamedTemporaries) {
        const int fd = TemporaryFile::CreateUnnamed(folder.string(), 0666);
        if (fd >= 0)
            return fd;
    }
    return CreateNamed(folder, path, name);
}

// Gives the unnamed temporary on `fd` a name beside `path`, so it can be renamed over it.
bool NameTemporary(int fd, const std::filesystem::path& folder, const std::filesystem::path& path,
                   std::string& name)
{
    return TakeFreshName(folder, path, name,
                         [fd](const std::string& candidate) { return TemporaryFile::Link(fd, candidate); });
}

// Extended attributes that are the file's own: its access ACL and the user's attributes.
// Others (security labels, the file system's own) belong to where a file is made.
bool IsCarried(const std::string& name)
{
    return name == "system.posix_acl_access" || name.compare(0, 5, "user.") == 0;
}

// Gives the file on `fd` the carried attributes of `from`; false with errno when one is refused.
bool CopyAttributes(const std::filesystem::path& from, int fd)
{
    const ssize_t listed = ::listxattr(from.c_str(), nullptr, 0);
    if (listed <= 0)
        return listed == 0 || errno == ENOTSUP;
    std::vector<char> names(std::size_t(listed) + 1);
    const ssize_t got = ::listxattr(from.c_str(), names.data(), names.size() - 1);
    if (got < 0)
        return false;
    for (const char* name = names.data(); name < names.data() + got; name += std::strlen(name) + 1) {
        if (!IsCarried(name))
            continue;
        const ssize_t size = ::getxattr(from.c_str(), name, nullptr, 0);
        std::vector<char> value(std::size_t(std::max<ssize_t>(size, 0)) + 1);
        const ssize_t read = size < 0 ? -1 : ::getxattr(from.c_str(), name, value.data(), value.size() - 1);
        if (read < 0 || ::fsetxattr(fd, name, value.data(), std::size_t(read), 0) != 0)
            return false;
    }
    return true;
}

// Makes the new file on `fd` what the file it replaces is beyond its bytes: owner and group,
// carried attributes, then the mode (a change of owner clears its set-id bits). False with
// errno when the new file cannot take one of them.
bool TakeOver(const std::filesystem::path& old, const struct stat& st, int fd)
{
    struct stat now {};
    if (::fstat(fd, &now) != 0)
        return false;
    if ((now.st_uid != st.st_uid || now.st_gid != st.st_gid) && ::fchown(fd, st.st_uid, st.st_gid) != 0)
        return false;
    return CopyAttributes(old, fd) && ::fchmod(fd, st.st_mode & 07777) == 0;
}

// Where the chain of links at `requested` ends; false with the reason when it loops or ends
// in a folder that does not exist, where a file would have to replace the link.
bool FollowLinks(const std::filesystem::path& requested, std::filesystem::path& path, std::string& error)
{
    path = requested;
    std::error_code ec;
    for (int hops = 0; std::filesystem::is_symlink(path, ec); ++hops) {
        if (hops == 40)
            return Fail(requested, std::strerror(ELOOP), error);
        const std::filesystem::path to = std::filesystem::read_symlink(path, ec);
        if (ec)
            return Fail(requested, ec.message(), error);
        path = to.is_absolute() ? to : path.parent_path() / to;
    }
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    if (path != requested && !std::filesystem::exists(path, ec) && !std::filesystem::is_directory(folder, ec))
        return Fail(requested, "the link leads to " + path.string() + ", whose folder does not exist", error);
    return true;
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
    // Saving over a symbolic link writes the file it leads to and leaves the link.
    if (!FollowLinks(requested, path, error))
        return false;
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
    bool inPlaceInstead = false;
    if (WriteBeside(path, [&bytes](int fd) { return WriteAll(fd, bytes); }, error, inPlaceInstead))
        return true;
    return exists && inPlaceInstead && WriteInPlace(path, bytes, error);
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
    bool inPlaceInstead = false;
    if (WriteBeside(path, fill, error, inPlaceInstead))
        return true;
    return exists && inPlaceInstead && EncodeInPlace(path, encode, error);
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
                            bool& inPlaceInstead)
{
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    RemoveLeftovers(folder, path);
    std::string name;
    const int fd = CreateTemporary(folder, path, name);
    if (fd < 0) {
        inPlaceInstead = errno == EACCES || errno == EPERM;
        return FailErrno(path, error);
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !TakeOver(path, st, fd)) {
        inPlaceInstead = true;
        return Abandon(fd, name, path, errno, error);
    }
    if (!fill(fd) || ::fsync(fd) != 0)
        return Abandon(fd, name, path, errno, error);
    // The lock is held until the file has its final name, so no cleaner takes it before.
    if ((name.empty() && !NameTemporary(fd, folder, path, name)) || ::rename(name.c_str(), path.c_str()) != 0)
        return Abandon(fd, name, path, errno, error);
    // The bytes are synced: closing can no longer lose them.
    ::close(fd);
    const int synced = TemporaryFile::SyncFolder(folder.string());
    errno = synced;
    return synced == 0 || FailErrno(path, error);
}

bool FileSaver::Abandon(int fd, const std::string& name, const std::filesystem::path& path, int cause,
                        std::string& error)
{
    if (!name.empty())
        ::unlink(name.c_str());
    ::close(fd);
    if (cause == 0) {
        // The encoder failed for a reason of its own.
        error.clear();
        return false;
    }
    errno = cause;
    return FailErrno(path, error);
}

void FileSaver::SetUnnamedTemporariesForTesting(bool allowed)
{
    g_unnamedTemporaries = allowed;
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

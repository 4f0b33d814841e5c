#include "platform/kit/FileSaver.h"

#include "platform/kit/TemporaryFile.h"
#include "platform/kit/codecs/ImageCodec.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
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

// Writes all of `size` bytes at `at` in `fd`; false on any short or failed write.
bool WriteAll(int fd, const void* data, std::size_t size, off_t at = 0)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, static_cast<const char*>(data) + done, size - done, at + off_t(done));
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

bool WriteAll(int fd, const std::vector<BYTE>& bytes)
{
    return WriteAll(fd, bytes.data(), bytes.size());
}

std::atomic<bool> g_unnamedTemporaries{true};

// A named temporary is ".<target's name>.lumrix-save-<unique characters>" beside the target.
std::string TemporaryStem(const std::filesystem::path& path)
{
    return "." + path.filename().string().substr(0, 200) + ".lumrix-save-";
}

// The copy of the old contents kept while a file is written in place: "<name>.before-save",
// or "<name>.before-save-<n>" when that is taken. A save killed midway leaves it for the user.
constexpr char kKeptCopyTag[] = ".before-save";

std::string KeptCopyName(const std::filesystem::path& path, int n)
{
    return path.string() + kKeptCopyTag + (n > 1 ? "-" + std::to_string(n) : std::string());
}

bool IsKeptCopyOf(const std::string& name, const std::filesystem::path& path)
{
    const std::string stem = path.filename().string() + kKeptCopyTag;
    if (name.compare(0, stem.size(), stem) != 0)
        return false;
    const std::string rest = name.substr(stem.size());
    return rest.empty() || (rest.size() > 1 && rest[0] == '-' && std::strspn(rest.c_str() + 1, "0123456789") == rest.size() - 1);
}

// The mark a kept copy gets once it holds all of the old contents, before it takes its name.
constexpr char kKeptMark[] = "user.lumrix.before-save";

// Whether the kept copy at `path` is an interrupted save's: the saver's own, whole (marked),
// and held by no running save. A file of that name another user made is never taken for it.
bool IsAbandonedCopy(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    char mark = 0;
    const bool abandoned = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
                           && ::fgetxattr(fd, kKeptMark, &mark, 1) == 1 && mark == '1'
                           && !TemporaryFile::HeldByAnother(fd);
    ::close(fd);
    return abandoned;
}

void AddNote(std::string& notes, const std::string& note)
{
    if (!note.empty())
        notes += (notes.empty() ? "" : "\n") + note;
}

std::string RandomSuffix()
{
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%08x%04x", rd(), counter.fetch_add(1) & 0xFFFF);
    return buf;
}

// Removes the named temporaries that saves of `path` left when they were killed (a save
// still running holds its own and keeps it), and tells in `notes` of the old contents that
// an interrupted save in place kept. Read straight from the folder's entries, as a folder may
// hold many thousands of pictures.
void LookAtLeftovers(const std::filesystem::path& folder, const std::filesystem::path& path, std::string& notes)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const std::string stem = TemporaryStem(path);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string there = (folder / entry->d_name).string();
        if (std::strncmp(entry->d_name, stem.c_str(), stem.size()) == 0)
            TemporaryFile::RemoveIfAbandoned(there);
        else if (IsKeptCopyOf(entry->d_name, path) && IsAbandonedCopy(there))
            AddNote(notes, "An earlier save of this file was interrupted; its old contents are kept in " + there);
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

// A new named temporary beside `path`, locked and marked, created with `mode` under the umask;
// -1 with errno set.
int CreateNamed(const std::filesystem::path& folder, const std::filesystem::path& path, mode_t mode,
                std::string& name)
{
    name = (folder / (TemporaryStem(path) + "XXXXXX")).string();
    const int fd = TemporaryFile::CreateNamed(name, mode);
    if (fd < 0)
        name.clear();
    return fd;
}

// The temporary for a save of `path`: unnamed where the file system has such files (then
// `name` stays empty until it is linked in), else named. One that replaces a file is the
// saver's alone until it takes that file's access, so no one opens a private picture's
// temporary in between; a new file is made as any new file is.
int CreateTemporary(const std::filesystem::path& folder, const std::filesystem::path& path, bool replaces,
                    std::string& name)
{
    name.clear();
    const mode_t mode = replaces ? 0600 : 0666;
    if (g_unnamedTemporaries) {
        const int fd = TemporaryFile::CreateUnnamed(folder.string(), mode);
        if (fd >= 0)
            return fd;
    }
    return CreateNamed(folder, path, mode, name);
}

// Gives the unnamed temporary on `fd` a name beside `path`, so it can be renamed over it.
bool NameTemporary(int fd, const std::filesystem::path& folder, const std::filesystem::path& path,
                   std::string& name)
{
    return TakeFreshName(folder, path, name,
                         [fd](const std::string& candidate) { return TemporaryFile::Link(fd, candidate); });
}

constexpr char kAccessAcl[] = "system.posix_acl_access";

// Takes from the file on `fd` the access ACL it got from its folder's default ACL.
bool DropAccessAcl(int fd)
{
    return ::fremovexattr(fd, kAccessAcl) == 0 || errno == ENODATA || errno == ENOTSUP;
}

// Extended attributes that are the file's own: its access ACL and the user's attributes.
// Others (security labels, the file system's own) belong to where a file is made.
bool IsCarried(const std::string& name)
{
    return name == kAccessAcl || name.compare(0, 5, "user.") == 0;
}

// Gives the file on `fd` the carried attributes of `from`, and an access ACL only when `from`
// has one; false with errno when one is refused.
bool CopyAttributes(const std::filesystem::path& from, int fd)
{
    if (!DropAccessAcl(fd))
        return false;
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

// Whether the system's rule for links in shared folders lets this user follow the link at
// `link` (whose status is `st`): in a sticky folder that everyone may write, only a link of
// this user or of the folder's owner, so that no one plants a link that leads another's save.
bool MayFollow(const std::filesystem::path& link, const struct stat& st)
{
    struct stat folder {};
    const std::filesystem::path parent = link.has_parent_path() ? link.parent_path() : ".";
    if (::stat(parent.c_str(), &folder) != 0)
        return false;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || st.st_uid == ::geteuid() || st.st_uid == folder.st_uid;
}

// Where `requested` leads once every link on the way is followed, in the folders as in the
// last name; false with the reason when the links loop, one is a link the system would not
// follow, or the path ends in a folder that does not exist, where a file would have to replace
// the link.
bool FollowLinks(const std::filesystem::path& requested, std::filesystem::path& path, std::string& error)
{
    std::vector<std::filesystem::path> ahead(requested.begin(), requested.end());
    std::reverse(ahead.begin(), ahead.end());
    std::filesystem::path reached;
    bool followed = false;
    for (int hops = 0; !ahead.empty();) {
        const std::filesystem::path name = ahead.back();
        ahead.pop_back();
        if (name.empty())
            continue;
        const std::filesystem::path next = reached.empty() || name.has_root_directory() ? name : reached / name;
        struct stat st {};
        if (::lstat(next.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            reached = next;
            continue;
        }
        if (++hops > 40)
            return Fail(requested, std::strerror(ELOOP), error);
        if (!MayFollow(next, st))
            return Fail(requested, "the link " + next.string() + " is another user's in a shared folder, so it is not followed", error);
        std::error_code ec;
        const std::filesystem::path to = std::filesystem::read_symlink(next, ec);
        if (ec)
            return Fail(requested, ec.message(), error);
        ahead.insert(ahead.end(), std::make_reverse_iterator(to.end()), std::make_reverse_iterator(to.begin()));
        followed = true;
    }
    path = followed ? reached : requested;
    std::error_code ec;
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    if (followed && !std::filesystem::exists(path, ec) && !std::filesystem::is_directory(folder, ec))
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

// Copies all of the file on `from` over the start of the file on `to`; false with errno.
bool CopyContents(int from, int to)
{
    std::vector<char> buffer(std::size_t(1) << 20);
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(from, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        if (!WriteAll(to, buffer.data(), std::size_t(n), at))
            return false;
        at += n;
    }
}

// Gives the complete copy named `temporary` the first free kept copy's name of `path`, never
// over a file already there; false with errno.
bool NameKeptCopy(const std::string& temporary, const std::filesystem::path& path, std::string& name)
{
    for (int n = 1; n <= 100; ++n) {
        name = KeptCopyName(path, n);
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        // A file system without the exclusive rename: a new link is exclusive, then the
        // temporary name goes.
        if ((errno == EINVAL || errno == ENOSYS) && ::link(temporary.c_str(), name.c_str()) == 0) {
            ::unlink(temporary.c_str());
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    name.clear();
    return false;
}

// Keeps the old contents of the file on `fd` in a new copy beside `path`, so a save in place
// killed midway leaves them: written and synced under a temporary's marked name, which a later
// save removes, then marked whole and named "<name>.before-save"; readable by the saver alone,
// whatever the folder's default ACL, and locked while the save runs. The copy's descriptor
// (`name` its name), or -1 with errno.
int KeepOldContents(int fd, const std::filesystem::path& path, std::string& name)
{
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    std::string temporary = (folder / (TemporaryStem(path) + "XXXXXX")).string();
    const int copy = TemporaryFile::CreateNamed(temporary, 0600);
    if (copy < 0)
        return -1;
    name.clear();
    const bool kept = DropAccessAcl(copy) && ::fchmod(copy, 0600) == 0 && CopyContents(fd, copy)
                      && ::fsync(copy) == 0 && ::fsetxattr(copy, kKeptMark, "1", 1, 0) == 0
                      && NameKeptCopy(temporary, path, name) && TemporaryFile::Unmark(copy)
                      && (errno = TemporaryFile::SyncFolder(folder.string())) == 0;
    if (kept)
        return copy;
    const int cause = errno;
    ::unlink(name.empty() ? temporary.c_str() : name.c_str());
    ::close(copy);
    errno = cause;
    return -1;
}

// Puts the kept old contents back into the file on `fd`, synced: written over the new bytes
// and then cut to their length, so no step leaves less of them than the last; where that finds
// no room (a copy-on-write file system), the file is emptied first to give back what the new
// bytes took.
bool Restore(int fd, int copy)
{
    struct stat old {};
    if (::fstat(copy, &old) != 0)
        return false;
    const auto putBack = [fd, copy, &old] {
        return CopyContents(copy, fd) && ::ftruncate(fd, old.st_size) == 0 && ::fsync(fd) == 0;
    };
    return putBack() || (::ftruncate(fd, 0) == 0 && putBack());
}

// File systems whose overwrites take new blocks, where a reservation over the old bytes holds
// nothing: btrfs, bcachefs and ZFS.
bool OverwritesTakeNewSpace(int fd)
{
    struct statfs fs {};
    return ::fstatfs(fd, &fs) == 0
           && (fs.f_type == BTRFS_SUPER_MAGIC || fs.f_type == 0xca451a4e || fs.f_type == 0x2fc12fc1);
}

// Whether the file system of `fd` has room to write `size` bytes over it; false with errno
// ENOSPC when an overwrite that takes new blocks could run out of them midway. The margin is
// for the file system's own records of the new blocks.
bool RoomToOverwrite(int fd, std::size_t size)
{
    struct statvfs fs {};
    if (!OverwritesTakeNewSpace(fd) || ::fstatvfs(fd, &fs) != 0)
        return true;
    const unsigned long long room = (unsigned long long)fs.f_bavail * fs.f_frsize;
    if (room >= size + size / 8 + (std::size_t(16) << 20))
        return true;
    errno = ENOSPC;
    return false;
}

// Removes the kept copy once the file is whole, when its name still leads to it.
void DropKeptCopy(int copy, const std::string& name)
{
    struct stat held {}, named {};
    if (::fstat(copy, &held) == 0 && ::lstat(name.c_str(), &named) == 0 && held.st_dev == named.st_dev
        && held.st_ino == named.st_ino)
        ::unlink(name.c_str());
    ::close(copy);
}

// Writes `bytes` over the file on `fd` and cuts it to their length, synced; space is taken
// first where the file system reserves it, so a full disk fails before a byte is written.
bool Overwrite(int fd, const std::vector<BYTE>& bytes)
{
    const bool reserved = bytes.empty() || ::fallocate(fd, 0, 0, off_t(bytes.size())) == 0
                          || errno == EOPNOTSUPP;
    return reserved && WriteAll(fd, bytes) && ::ftruncate(fd, off_t(bytes.size())) == 0 && ::fsync(fd) == 0;
}

} // namespace

bool FileSaver::Target(const std::filesystem::path& requested, std::filesystem::path& path, bool& exists,
                       bool& inPlace, std::string& error, std::string& notes)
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
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    LookAtLeftovers(folder, path, notes);
    return true;
}

bool FileSaver::Write(const std::filesystem::path& requested, const std::vector<BYTE>& bytes, std::string& message)
{
    message.clear();
    std::filesystem::path path;
    bool exists = false, inPlace = false;
    std::string notes;
    if (!Target(requested, path, exists, inPlace, message, notes))
        return false;
    const auto inPlaceWrite = [&](std::string& error) { return WriteInPlace(path, bytes, error); };
    const bool saved = inPlace ? inPlaceWrite(message)
                               : WriteBesideOrInPlace(path, [&bytes](int fd) { return WriteAll(fd, bytes); }, exists,
                                                      inPlaceWrite, message);
    return Told(saved, notes, message);
}

bool FileSaver::Write(const std::filesystem::path& requested, const Encoder& encode, std::string& message)
{
    message.clear();
    std::filesystem::path path;
    bool exists = false, inPlace = false;
    std::string notes;
    if (!Target(requested, path, exists, inPlace, message, notes))
        return false;
    const auto fill = [&encode](int fd) {
        ByteWriter out(fd);
        const bool encoded = encode(out) && out.Flush();
        errno = out.FileError();
        return encoded;
    };
    const auto inPlaceWrite = [&](std::string& error) { return EncodeInPlace(path, encode, error); };
    const bool saved = inPlace ? inPlaceWrite(message) : WriteBesideOrInPlace(path, fill, exists, inPlaceWrite, message);
    return Told(saved, notes, message);
}

bool FileSaver::Told(bool saved, const std::string& notes, std::string& message)
{
    // What the user should know of the file follows the save's own word; a failure of the
    // encoder's own stays without one.
    if (saved || !message.empty())
        AddNote(message, notes);
    return saved;
}

bool FileSaver::WriteBesideOrInPlace(const std::filesystem::path& path, const Filler& fill, bool exists,
                                     const InPlaceWrite& inPlaceWrite, std::string& message)
{
    bool inPlaceInstead = false;
    if (WriteBeside(path, fill, message, inPlaceInstead))
        return true;
    if (!exists || !inPlaceInstead)
        return false;
    // The refusal that sent the save in place is no word of its outcome.
    message.clear();
    return inPlaceWrite(message);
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

bool FileSaver::WriteBeside(const std::filesystem::path& path, const Filler& fill, std::string& message,
                            bool& inPlaceInstead)
{
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    struct stat st {};
    const bool replaces = ::stat(path.c_str(), &st) == 0;
    std::string name;
    const int fd = CreateTemporary(folder, path, replaces, name);
    if (fd < 0) {
        inPlaceInstead = errno == EACCES || errno == EPERM;
        return FailErrno(path, message);
    }
    if (replaces && !TakeOver(path, st, fd)) {
        inPlaceInstead = true;
        return Abandon(fd, name, path, errno, message);
    }
    if (!fill(fd) || ::fsync(fd) != 0 || !TemporaryFile::Unmark(fd))
        return Abandon(fd, name, path, errno, message);
    // The lock is held until the file has its final name, so no cleaner takes it before.
    if ((name.empty() && !NameTemporary(fd, folder, path, name)) || ::rename(name.c_str(), path.c_str()) != 0)
        return Abandon(fd, name, path, errno, message);
    // The bytes are synced: closing can no longer lose them.
    ::close(fd);
    // The new picture is in place whatever the folder's sync says: a failure there is told, not
    // taken for a failed save.
    if (const int synced = TemporaryFile::SyncFolder(folder.string()))
        message = "Saved, but its folder could not be synced, so the new file may not outlast a power cut ("
                  + std::string(std::strerror(synced)) + "): " + path.string();
    return true;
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
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return FailErrno(path, error);
    // The old contents are kept beside the file until the new ones are whole and synced, so
    // neither a failure nor a kill midway costs them; without that copy nothing is written.
    std::string name;
    const int copy = KeepOldContents(fd, path, name);
    if (copy < 0) {
        const int cause = errno;
        ::close(fd);
        errno = cause;
        return FailErrno(path, error);
    }
    if (!RoomToOverwrite(fd, bytes.size())) {
        const int cause = errno;
        DropKeptCopy(copy, name);
        ::close(fd);
        errno = cause;
        return FailErrno(path, error);
    }
    if (Overwrite(fd, bytes)) {
        DropKeptCopy(copy, name);
        ::close(fd);
        return true;
    }
    const std::string cause = std::strerror(errno);
    const bool restored = Restore(fd, copy);
    if (restored)
        DropKeptCopy(copy, name);
    else
        ::close(copy);
    ::close(fd);
    return Fail(path, cause + (restored ? std::string() : ", its old contents are kept in " + name), error);
}

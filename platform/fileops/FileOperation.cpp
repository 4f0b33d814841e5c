#include "platform/fileops/FileOperation.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Path = std::string;

Path Native(const QString& p)
{
    return QFile::encodeName(p).toStdString();
}

QString FromNative(const Path& p)
{
    return QFile::decodeName(QByteArray::fromStdString(p));
}

QString ErrorText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

Path Join(const Path& folder, const Path& name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

Path NameOf(Path p)
{
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const auto slash = p.rfind('/');
    return slash == Path::npos ? p : p.substr(slash + 1);
}

Path FolderOf(Path p)
{
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const auto slash = p.rfind('/');
    return slash == Path::npos ? Path(".") : slash == 0 ? Path("/") : p.substr(0, slash);
}

bool Lstat(const Path& p, struct stat& st)
{
    return ::lstat(p.c_str(), &st) == 0;
}

// True when `inner` is `outer` or lies inside it.
bool IsWithin(const Path& inner, const Path& outer)
{
    std::error_code ec;
    const auto a = std::filesystem::weakly_canonical(inner, ec);
    const auto b = std::filesystem::weakly_canonical(outer, ec);
    auto [end, _] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
    return end == b.end();
}

// 0 or the error number. Never replaces an entry, also on file systems without the flag.
int RenameNoReplace(const Path& from, const Path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    struct stat st{};
    if (Lstat(to, st))
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool WriteAll(int fd, const char* data, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        data += w;
        n -= std::size_t(w);
    }
    return true;
}

// The bytes, mode and times of a regular file into a temporary file beside `to`, which then
// takes the target's name: over an existing one only when `replace` is set.
int CopyRegular(const Path& from, const Path& to, bool replace)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return errno;
    struct stat st{};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return EINVAL;
    }
    std::string temp = Join(FolderOf(to), ".lumrix-copy-XXXXXX");
    const int out = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        return err;
    }
    std::vector<char> buffer(1 << 20);
    int err = 0;
    for (;;) {
        const ssize_t r = ::read(in, buffer.data(), buffer.size());
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 || (r > 0 && !WriteAll(out, buffer.data(), std::size_t(r)))) {
            err = errno ? errno : EIO;
            break;
        }
        if (r == 0)
            break;
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (!err && (::fchmod(out, st.st_mode & 07777) != 0 || ::futimens(out, times) != 0 || ::fsync(out) != 0))
        err = errno;
    ::close(in);
    if (::close(out) != 0 && !err)
        err = errno;
    if (!err)
        err = replace ? (::rename(temp.c_str(), to.c_str()) == 0 ? 0 : errno) : RenameNoReplace(temp, to);
    if (err)
        ::unlink(temp.c_str());
    return err;
}

std::vector<Path> FolderEntries(const Path& folder, int& err)
{
    std::vector<Path> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        err = errno;
        return names;
    }
    while (const dirent* e = ::readdir(dir)) {
        const Path name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// One run of copies or moves: the question, the result and where to stop.
struct Run {
    const OverwriteQuestion& ask;
    FileOpResult& result;
    bool skippedInside = false;   // something in the current source was left alone

    // Whether to go on with an existing target; sets cancelled when the user stopped.
    bool MayReplace(const Path& from, const Path& to)
    {
        const OverwriteAnswer answer = ask ? ask(FromNative(from), FromNative(to)) : OverwriteAnswer::Skip;
        if (answer == OverwriteAnswer::Cancel)
            result.cancelled = true;
        if (answer != OverwriteAnswer::Replace)
            skippedInside = true;
        return answer == OverwriteAnswer::Replace;
    }

    // Copies `from` to `to`; folders are merged into an existing folder entry by entry.
    int Copy(const Path& from, const Path& to)
    {
        struct stat src{}, dst{};
        if (!Lstat(from, src))
            return errno;
        const bool exists = Lstat(to, dst);
        if (S_ISDIR(src.st_mode)) {
            if (exists && !S_ISDIR(dst.st_mode))
                return EEXIST;
            if (!exists && ::mkdir(to.c_str(), (src.st_mode & 07777) | S_IRWXU) != 0)
                return errno;
            int err = 0;
            for (const Path& name : FolderEntries(from, err)) {
                if (result.cancelled)
                    break;
                if (const int e = Copy(Join(from, name), Join(to, name)); e && !err)
                    err = e;
            }
            return err;
        }
        if (exists && (S_ISDIR(dst.st_mode) || !MayReplace(from, to)))
            return S_ISDIR(dst.st_mode) ? EISDIR : 0;
        if (S_ISLNK(src.st_mode)) {
            std::vector<char> target(std::size_t(src.st_size > 0 ? src.st_size : PATH_MAX) + 1);
            const ssize_t n = ::readlink(from.c_str(), target.data(), target.size() - 1);
            if (n < 0)
                return errno;
            target[std::size_t(n)] = 0;
            if (!exists)
                return ::symlink(target.data(), to.c_str()) == 0 ? 0 : errno;
            // Made beside the target first, so a failure leaves the old entry in place.
            const Path temp = Join(FolderOf(to), ".lumrix-link-" + std::to_string(::getpid()) + "-" + NameOf(to));
            if (::symlink(target.data(), temp.c_str()) != 0)
                return errno;
            if (::rename(temp.c_str(), to.c_str()) == 0)
                return 0;
            const int err = errno;
            ::unlink(temp.c_str());
            return err;
        }
        if (!S_ISREG(src.st_mode))
            return EINVAL;
        return CopyRegular(from, to, exists);
    }

    int Move(const Path& from, const Path& to)
    {
        struct stat src{}, dst{};
        if (!Lstat(from, src))
            return errno;
        if (Lstat(to, dst)) {
            if (src.st_dev == dst.st_dev && src.st_ino == dst.st_ino)
                return 0;   // already there
            if (S_ISDIR(src.st_mode) != S_ISDIR(dst.st_mode))
                return EEXIST;
            if (S_ISDIR(src.st_mode)) {
                // Into the existing folder entry by entry; the source folder goes when emptied.
                int err = 0;
                for (const Path& name : FolderEntries(from, err)) {
                    if (result.cancelled)
                        break;
                    if (const int e = Move(Join(from, name), Join(to, name)); e && !err)
                        err = e;
                }
                if (!err && !result.cancelled && !skippedInside)
                    ::rmdir(from.c_str());
                return err;
            }
            if (!MayReplace(from, to))
                return 0;
            if (::rename(from.c_str(), to.c_str()) == 0)
                return 0;
            if (errno != EXDEV)
                return errno;
        } else {
            const int err = RenameNoReplace(from, to);
            if (err != EXDEV)
                return err;
        }
        // Another file system: the source goes only once its copy is whole.
        const bool skippedBefore = skippedInside;
        if (const int err = Copy(from, to))
            return err;
        if (result.cancelled || skippedInside != skippedBefore)
            return 0;
        std::error_code ec;
        std::filesystem::remove_all(from, ec);
        return ec.value();
    }
};

enum class Kind { Copy, Move };

FileOpResult Transfer(Kind kind, const QStringList& sources, const QString& folder, const OverwriteQuestion& ask)
{
    FileOpResult result;
    Run run{ask, result};
    const Path target = Native(folder);
    struct stat st{};
    for (const QString& source : sources) {
        if (result.cancelled)
            break;
        const Path from = Native(source);
        const Path to = Join(target, NameOf(from));
        int err = 0;
        if (!Lstat(target, st) || !S_ISDIR(st.st_mode))
            err = Lstat(target, st) ? ENOTDIR : errno;
        else if (Lstat(from, st) && S_ISDIR(st.st_mode) && IsWithin(to, from) && !(kind == Kind::Move && to == from))
            err = EINVAL;   // a folder into itself
        run.skippedInside = false;
        if (!err && kind == Kind::Copy && Lstat(to, st) && IsWithin(to, from) && IsWithin(from, to))
            run.skippedInside = true;   // onto itself: nothing to copy
        else if (!err)
            err = kind == Kind::Copy ? run.Copy(from, to) : run.Move(from, to);
        if (err) {
            result.failed << source;
            if (result.error.isEmpty())
                result.error = FromNative(from) + QStringLiteral(": ") + ErrorText(err);
        } else if (run.skippedInside) {
            ++result.skipped;
        } else {
            ++result.done;
        }
    }
    return result;
}

// The freedesktop trash: an info record made first (its name claims the slot), then the entry
// moved in under the same name.
int MoveToTrash(const Path& path, FileOpResult& result)
{
    const Path trash = Native(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) + "/Trash";
    const Path files = trash + "/files", info = trash + "/info";
    std::error_code ec;
    std::filesystem::create_directories(files, ec);
    std::filesystem::create_directories(info, ec);
    ::chmod(trash.c_str(), 0700);
    const Path name = NameOf(path);
    const auto dot = name.rfind('.');
    const Path stem = dot == Path::npos || dot == 0 ? name : name.substr(0, dot);
    const Path ext = dot == Path::npos || dot == 0 ? Path() : name.substr(dot);
    QString absolute = QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(FromNative(path)));
    const QByteArray record = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(absolute, "/") + "\nDeletionDate="
                              + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1()
                              + "\n";
    for (int n = 1; n < 10000; ++n) {
        const Path slot = n == 1 ? name : stem + "." + std::to_string(n) + ext;
        const Path infoFile = info + "/" + slot + ".trashinfo";
        const int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return errno;
        const bool written = WriteAll(fd, record.constData(), std::size_t(record.size()));
        ::close(fd);
        struct stat st{};
        if (Lstat(files + "/" + slot, st)) {
            ::unlink(infoFile.c_str());
            continue;
        }
        OverwriteQuestion never;
        Run run{never, result};
        const int err = written ? run.Move(path, files + "/" + slot) : EIO;
        if (err || run.skippedInside)
            ::unlink(infoFile.c_str());
        return err ? err : run.skippedInside ? EEXIST : 0;
    }
    return EEXIST;
}

}   // namespace

FileOpResult CopyFiles(const QStringList& sources, const QString& folder, const OverwriteQuestion& ask)
{
    return Transfer(Kind::Copy, sources, folder, ask);
}

FileOpResult MoveFiles(const QStringList& sources, const QString& folder, const OverwriteQuestion& ask)
{
    return Transfer(Kind::Move, sources, folder, ask);
}

FileOpResult DeleteFiles(const QStringList& paths, bool toTrash)
{
    FileOpResult result;
    for (const QString& p : paths) {
        const Path path = Native(p);
        struct stat st{};
        int err = Lstat(path, st) ? 0 : errno;
        if (!err && toTrash) {
            err = MoveToTrash(path, result);
        } else if (!err) {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
            err = ec.value();
        }
        if (err) {
            result.failed << p;
            if (result.error.isEmpty())
                result.error = p + QStringLiteral(": ") + ErrorText(err);
        } else {
            ++result.done;
        }
    }
    return result;
}

bool IsUsableNewName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/')
           && !name.contains(QChar(0));
}

bool RenameEntry(const QString& path, const QString& newName, QString* error)
{
    const Path from = Native(path);
    int err = IsUsableNewName(newName) ? 0 : EINVAL;
    if (!err) {
        const Path to = Join(FolderOf(from), Native(newName));
        if (to == from || NameOf(from) == Native(newName))
            return true;
        err = RenameNoReplace(from, to);
    }
    if (err && error)
        *error = ErrorText(err);
    return err == 0;
}

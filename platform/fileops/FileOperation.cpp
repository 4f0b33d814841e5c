#include "platform/fileops/FileOperation.h"

#include "platform/kit/TemporaryFile.h"
#include "res/StringTable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Path = std::string;

// Our own errors beside the system's: source and target are two names of one file; a copy
// could not be synced to its disk (Run keeps what and why).
constexpr int kSameFile = -1;
constexpr int kNotSynced = -2;
constexpr UINT IDS_SAME_FILE = 61910;
constexpr UINT IDS_NOT_SYNCED = 61911;
constexpr std::size_t kBlockSize = 1 << 20;

std::atomic<int> g_blockPauseMs{0};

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
    if (err == kSameFile)
        return LoadStringRes(IDS_SAME_FILE, QStringLiteral("source and target are the same file"));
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

// The entry itself, or what it leads to when `follow` is set.
bool StatEntry(const Path& p, struct stat& st, bool follow)
{
    return (follow ? ::stat(p.c_str(), &st) : ::lstat(p.c_str(), &st)) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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

// True when `from` would go to where it is already: its own folder under its own name.
bool IsOwnPlace(const Path& from, const Path& folder)
{
    struct stat a{}, b{};
    return ::stat(FolderOf(from).c_str(), &a) == 0 && ::stat(folder.c_str(), &b) == 0 && SameFile(a, b);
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

// 0 or the error number.
int WriteAll(int fd, const char* data, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0)
            return errno;
        if (w == 0)
            return EIO;
        data += w;
        n -= std::size_t(w);
    }
    return 0;
}

// The names in a folder, sorted. `err` is set when the folder cannot be read, or only in part:
// the names read before are still given.
std::vector<Path> FolderEntries(const Path& folder, int& err)
{
    std::vector<Path> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        err = errno;
        return names;
    }
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) {
            if (errno)
                err = errno;
            break;
        }
        const Path name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// The bytes and entries under a path (the path itself when it is no folder).
struct Extent {
    qint64 bytes = 0;
    int files = 0;
};

Extent Measure(const Path& path, bool follow)
{
    struct stat st{};
    if (!StatEntry(path, st, follow))
        return {};
    if (!S_ISDIR(st.st_mode))
        return {S_ISREG(st.st_mode) ? qint64(st.st_size) : 0, 1};
    Extent sum;
    int err = 0;
    for (const Path& name : FolderEntries(path, err)) {
        const Extent part = Measure(Join(path, name), false);
        sum.bytes += part.bytes;
        sum.files += part.files;
    }
    return sum;
}

// Temporary names of ours (of a file being copied, of a link being made), each followed by
// the pid of the process that made it and '-'.
constexpr char kCopyPrefix[] = ".lumrix-copy-";
constexpr char kLinkPrefix[] = ".lumrix-link-";

// Removes the temporary files that copies of processes which died (killed mid-copy) left in
// `folder`: only those marked as ours. A running copy holds its file locked and keeps it,
// whatever its pid says here: the copy may run in another PID namespace or on another machine
// sharing the folder. A link can carry no mark, so a link of ours left by a process that died
// between making and renaming it cannot be told from a user's link of that name: links stay.
void RemoveLeftovers(const Path& folder)
{
    int err = 0;
    for (const Path& name : FolderEntries(folder, err))
        if (name.rfind(kCopyPrefix, 0) == 0)
            TemporaryFile::RemoveIfAbandoned(Join(folder, name));
}

// One run of copies, moves or deletes: the hooks, the result and the progress so far.
class Run {
public:
    Run(const FileOpHooks& hooks, FileOpResult& result) : m_hooks(hooks), m_result(result) {}

    bool skippedInside = false;   // something in the current source was left alone
    // Runs once, before a move first copies in place of a rename (the rename gave EXDEV):
    // what must be on the disk before any source goes. Its error stops the move untouched.
    std::function<int()> beforeCopying;

    // Sets the totals from the sources (links among them followed when `follow` is set).
    void MeasureSources(const QStringList& sources, bool follow)
    {
        for (const QString& source : sources) {
            const Extent e = Measure(Native(source), follow);
            m_extents.push_back(e);
            m_progress.bytesTotal += e.bytes;
            m_progress.filesTotal += e.files;
        }
        m_result.filesTotal = m_progress.filesTotal;
    }

    void BeginSource(const QString& source)
    {
        skippedInside = false;
        m_syncFailure.clear();
        m_progress.current = source;
        Report();
    }

    // Counts a finished source whole, whatever part of it was copied block by block.
    void EndSource(int index, int err)
    {
        if (err && err != ECANCELED) {
            m_result.failed << m_progress.current;
            if (m_result.error.isEmpty())
                m_result.error = m_progress.current + QStringLiteral(": ") + (err == kNotSynced ? m_syncFailure : ErrorText(err));
        } else if (err || skippedInside) {
            ++m_result.skipped;
        } else {
            ++m_result.done;
        }
        m_base.bytes += m_extents[std::size_t(index)].bytes;
        m_base.files += m_extents[std::size_t(index)].files;
        m_progress.bytesDone = m_base.bytes;
        m_progress.filesDone = m_base.files;
        Report();
    }

    // Clears a folder the run puts something into of the leftovers of dead processes, once.
    void ClearLeftovers(const Path& folder)
    {
        if (m_cleared.insert(folder).second)
            RemoveLeftovers(folder);
    }

    // True once the user stopped, by the question or the cancel flag.
    bool Stopped()
    {
        if (m_hooks.cancel && m_hooks.cancel->load())
            m_result.cancelled = true;
        return m_result.cancelled;
    }

    // Copies `from` to `to`, following `from` when it is a link and `follow` is set; folders
    // are merged into an existing folder entry by entry.
    int Copy(const Path& from, const Path& to, bool follow)
    {
        struct stat src{}, dst{};
        if (!StatEntry(from, src, follow))
            return errno;
        const bool exists = Lstat(to, dst);
        if (S_ISDIR(src.st_mode)) {
            if (exists && !S_ISDIR(dst.st_mode))
                return EEXIST;
            if (!exists && ::mkdir(to.c_str(), (src.st_mode & 07777) | S_IRWXU) != 0)
                return errno;
            return EachEntry(from, [&](const Path& name) { return Copy(Join(from, name), Join(to, name), false); });
        }
        if (exists) {
            if (const int err = CheckTarget(from, src, dst))
                return err;
            if (!MayReplace(from, to))
                return 0;
        }
        const int err = Place(from, src, to, exists, follow);
        if (!err)
            FilesDone(1);
        return err;
    }

    // Moves `from` (a link as the link) to `to`. Across file systems each file is copied, the
    // copy's name synced, and only then the source removed; a folder is removed only when it
    // was emptied. When a copy cannot be synced, the copy and its source both stay.
    int Move(const Path& from, const Path& to)
    {
        struct stat src{}, dst{};
        if (!Lstat(from, src))
            return errno;
        const bool exists = Lstat(to, dst);
        if (S_ISDIR(src.st_mode)) {
            if (exists && !S_ISDIR(dst.st_mode))
                return EEXIST;
            if (!exists) {
                const int err = RenameNoReplace(from, to);
                if (!err)
                    FilesDone(Measure(to, false).files);
                if (err != EXDEV)
                    return err;
                if (const int ready = CopyingStarts())
                    return ready;
                if (const int made = MakeLastingFolder(to, src.st_mode))
                    return made;
            }
            const int err = EachEntry(from, [&](const Path& name) { return Move(Join(from, name), Join(to, name)); });
            if (!err && ::rmdir(from.c_str()) != 0 && errno != ENOTEMPTY && errno != EEXIST)
                return errno;
            return err;
        }
        if (exists) {
            if (const int err = CheckTarget(from, src, dst))
                return err;
            if (!MayReplace(from, to))
                return 0;
        }
        const int err = exists ? (::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno) : RenameNoReplace(from, to);
        if (err != EXDEV) {
            if (!err)
                FilesDone(1);
            return err;
        }
        if (const int ready = CopyingStarts())
            return ready;
        if (const int copied = Place(from, src, to, exists, false))
            return copied;
        if (const int synced = TemporaryFile::SyncFolder(FolderOf(to)))
            return NotSynced(FolderOf(to), synced);
        if (::unlink(from.c_str()) != 0)
            return errno;
        FilesDone(1);
        return 0;
    }

    // Removes `path` for good, a folder entry by entry; links are removed, never followed.
    int Remove(const Path& path)
    {
        struct stat st{};
        if (!Lstat(path, st))
            return errno;
        if (S_ISDIR(st.st_mode)) {
            if (const int err = EachEntry(path, [&](const Path& name) { return Remove(Join(path, name)); }))
                return err;
            return ::rmdir(path.c_str()) == 0 ? 0 : errno;
        }
        if (::unlink(path.c_str()) != 0)
            return errno;
        FilesDone(1);
        return 0;
    }

private:
    // Runs `step` on each entry of `folder` in name order until the run stops; the first
    // error, or ECANCELED when the run stopped.
    template <class Step>
    int EachEntry(const Path& folder, Step step)
    {
        int err = 0;
        for (const Path& name : FolderEntries(folder, err)) {
            if (Stopped())
                break;
            if (const int e = step(name); e && e != ECANCELED && !err)
                err = e;
        }
        return err ? err : Stopped() ? ECANCELED : 0;
    }

    // Why an existing target cannot take the source's place: a folder, or the source itself
    // under another name. A link counts as what it leads to as well: put over its own target,
    // it would leave a link to itself where the picture was.
    static int CheckTarget(const Path& from, const struct stat& src, const struct stat& dst)
    {
        if (S_ISDIR(dst.st_mode))
            return EISDIR;
        struct stat led{};
        const bool leadsThere = S_ISLNK(src.st_mode) && ::stat(from.c_str(), &led) == 0 && SameFile(led, dst);
        return SameFile(src, dst) || leadsThere ? kSameFile : 0;
    }

    // Whether to go on with an existing target; stops the run when the user said so.
    bool MayReplace(const Path& from, const Path& to)
    {
        const OverwriteAnswer answer =
            m_hooks.ask ? m_hooks.ask(FromNative(from), FromNative(to)) : OverwriteAnswer::Skip;
        if (answer == OverwriteAnswer::Cancel)
            m_result.cancelled = true;
        if (answer != OverwriteAnswer::Replace)
            skippedInside = true;
        return answer == OverwriteAnswer::Replace;
    }

    int CopyingStarts()
    {
        return beforeCopying ? std::exchange(beforeCopying, nullptr)() : 0;
    }

    // A new folder at `to` whose name lasts through a crash, so that what is moved into it
    // never depends on a name that could still be lost.
    int MakeLastingFolder(const Path& to, mode_t mode)
    {
        if (::mkdir(to.c_str(), (mode & 07777) | S_IRWXU) != 0)
            return errno;
        const int err = TemporaryFile::SyncFolder(FolderOf(to));
        if (!err)
            return 0;
        ::rmdir(to.c_str());
        return NotSynced(FolderOf(to), err);
    }

    // Keeps, for the message of the current source, why `target` could not be synced (the
    // first such failure in it); kNotSynced.
    int NotSynced(const Path& target, int err)
    {
        if (m_syncFailure.isEmpty())
            m_syncFailure = LoadStringRes(IDS_NOT_SYNCED, QStringLiteral("%1 could not be synced to its disk: %2"))
                                .arg(FromNative(target), ErrorText(err));
        return kNotSynced;
    }

    // Writes a copy of the file or link `from` (whose status is `src`) at `to`.
    int Place(const Path& from, const struct stat& src, const Path& to, bool replace, bool follow)
    {
        if (S_ISLNK(src.st_mode))
            return CopyLink(from, src, to, replace);
        if (S_ISREG(src.st_mode))
            return CopyRegular(from, to, replace, follow);
        return EINVAL;
    }

    // The bytes, mode and times of a regular file into a temporary file beside `to`, synced,
    // which then takes the target's name: over an existing one only when `replace` is set.
    int CopyRegular(const Path& from, const Path& to, bool replace, bool follow)
    {
        const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
        if (in < 0)
            return errno;
        struct stat st{};
        if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(in);
            return EINVAL;
        }
        std::string temp = TemporaryName(kCopyPrefix, to, "XXXXXX");
        const int out = TemporaryFile::CreateNamed(temp);
        if (out < 0) {
            const int err = errno;
            ::close(in);
            return err;
        }
        int err = CopyBytes(in, out);
        if (!err && ::fsync(out) != 0)
            err = NotSynced(to, errno);
        // Unmarked once whole, and before its mode may take the right to.
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (!err && (!TemporaryFile::Unmark(out) || ::fchmod(out, st.st_mode & 07777) != 0 || ::futimens(out, times) != 0))
            err = errno;
        ::close(in);
        // Renamed while still open, so the lock that tells a running copy lasts until then;
        // the bytes are synced, so closing can no longer lose them.
        if (!err)
            err = replace ? (::rename(temp.c_str(), to.c_str()) == 0 ? 0 : errno) : RenameNoReplace(temp, to);
        if (err)
            ::unlink(temp.c_str());
        ::close(out);
        return err;
    }

    // 0, the error number, or ECANCELED when the run was stopped in between.
    int CopyBytes(int in, int out)
    {
        std::vector<char> buffer(kBlockSize);
        for (;;) {
            if (Stopped())
                return ECANCELED;
            const ssize_t r = ::read(in, buffer.data(), buffer.size());
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                return errno;
            if (r == 0)
                return 0;
            if (const int err = WriteAll(out, buffer.data(), std::size_t(r)))
                return err;
            m_progress.bytesDone += r;
            Report();
            if (const int pause = g_blockPauseMs.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        }
    }

    int CopyLink(const Path& from, const struct stat& src, const Path& to, bool replace)
    {
        std::vector<char> target(std::size_t(src.st_size > 0 ? src.st_size : PATH_MAX) + 1);
        const ssize_t n = ::readlink(from.c_str(), target.data(), target.size() - 1);
        if (n < 0)
            return errno;
        target[std::size_t(n)] = 0;
        if (!replace)
            return ::symlink(target.data(), to.c_str()) == 0 ? 0 : errno;
        // Made beside the target first, so a failure leaves the old entry in place.
        const Path temp = TemporaryName(kLinkPrefix, to, NameOf(to));
        if (::symlink(target.data(), temp.c_str()) != 0)
            return errno;
        if (::rename(temp.c_str(), to.c_str()) == 0)
            return 0;
        const int err = errno;
        ::unlink(temp.c_str());
        return err;
    }

    // A temporary name beside `to`: the prefix, our pid and `tail`. The first in a folder
    // clears that folder of the leftovers of dead processes.
    Path TemporaryName(const char* prefix, const Path& to, const Path& tail)
    {
        const Path folder = FolderOf(to);
        ClearLeftovers(folder);
        return Join(folder, prefix + std::to_string(::getpid()) + "-" + tail);
    }

    void FilesDone(int count)
    {
        m_progress.filesDone += count;
        m_result.filesDone += count;
        Report();
    }

    void Report()
    {
        if (m_hooks.progress)
            m_hooks.progress(m_progress);
    }

    const FileOpHooks& m_hooks;
    FileOpResult& m_result;
    FileOpProgress m_progress;
    std::vector<Extent> m_extents;   // of each source
    Extent m_base;                   // of the sources finished
    std::set<Path> m_cleared;        // folders cleared of leftovers
    QString m_syncFailure;           // what could not be synced in the current source, and why
};

// Why nothing can go into `folder` (followed when it is a link); 0 when it can.
int FolderError(const Path& folder)
{
    struct stat st{};
    if (::stat(folder.c_str(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// Copies or moves one source into the folder `target`.
int TransferOne(FileOpKind kind, Run& run, const Path& from, const Path& target)
{
    // A selected link is copied as what it leads to, and moved as the link itself.
    struct stat st{};
    if (!StatEntry(from, st, kind == FileOpKind::Copy))
        return errno;   // gone, or a link that leads nowhere
    if (IsOwnPlace(from, target)) {
        run.skippedInside = true;   // already there: nothing to do
        return 0;
    }
    const Path to = Join(target, NameOf(from));
    if (S_ISDIR(st.st_mode) && IsWithin(to, from))
        return EINVAL;   // a folder into itself
    return kind == FileOpKind::Copy ? run.Copy(from, to, true) : run.Move(from, to);
}

FileOpResult Transfer(FileOpKind kind, const QStringList& sources, const QString& folder, const FileOpHooks& hooks)
{
    FileOpResult result;
    result.kind = kind;
    Run run(hooks, result);
    run.MeasureSources(sources, kind == FileOpKind::Copy);
    const Path target = Native(folder);
    const int folderError = FolderError(target);
    if (!folderError)
        run.ClearLeftovers(target);
    for (int i = 0; i < sources.size() && !run.Stopped(); ++i) {
        const Path from = Native(sources[i]);
        run.BeginSource(sources[i]);
        run.EndSource(i, folderError ? folderError : TransferOne(kind, run, from, target));
    }
    return result;
}

// Puts the trash record `infoFile` and its name in `info` on the disk.
int SyncRecord(const Path& infoFile, const Path& info)
{
    const int fd = ::open(infoFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return err ? err : TemporaryFile::SyncFolder(info);
}

// The freedesktop trash: an info record made first (its name claims the slot), then the entry
// moved in under the same name. The record stays as long as anything of the entry is in the
// trash, so that a move across file systems stopped or failed part way leaves what went there
// restorable.
int MoveToTrash(const Path& path, Run& run)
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
        int err = WriteAll(fd, record.constData(), std::size_t(record.size()));
        if (::close(fd) != 0 && !err)
            err = errno;
        const Path trashed = files + "/" + slot;
        struct stat st{};
        if (Lstat(trashed, st)) {
            ::unlink(infoFile.c_str());
            continue;
        }
        // Where the rename cannot go (another file system, or another mount of the same one,
        // which keeps the device number), the entry is copied and its source removed: the
        // record is on the disk before that, so a crash never leaves a trashed entry nobody
        // can restore.
        run.beforeCopying = [&] { return SyncRecord(infoFile, info); };
        if (!err)
            err = run.Move(path, trashed);
        run.beforeCopying = nullptr;
        if (err)
            ::rmdir(trashed.c_str());   // a folder made there that received nothing
        if (!Lstat(trashed, st))
            ::unlink(infoFile.c_str());
        return err;
    }
    return EEXIST;
}

}   // namespace

FileOpResult CopyFiles(const QStringList& sources, const QString& folder, const FileOpHooks& hooks)
{
    return Transfer(FileOpKind::Copy, sources, folder, hooks);
}

FileOpResult MoveFiles(const QStringList& sources, const QString& folder, const FileOpHooks& hooks)
{
    return Transfer(FileOpKind::Move, sources, folder, hooks);
}

FileOpResult DeleteFiles(const QStringList& paths, bool toTrash, const FileOpHooks& hooks)
{
    FileOpResult result;
    result.kind = FileOpKind::Delete;
    const FileOpHooks noQuestions{nullptr, hooks.progress, hooks.cancel};
    Run run(noQuestions, result);
    run.MeasureSources(paths, false);
    for (int i = 0; i < paths.size() && !run.Stopped(); ++i) {
        const Path path = Native(paths[i]);
        run.BeginSource(paths[i]);
        struct stat st{};
        int err = Lstat(path, st) ? 0 : errno;
        if (!err)
            err = toTrash ? MoveToTrash(path, run) : run.Remove(path);
        run.EndSource(i, err);
    }
    return result;
}

void SetCopyBlockPauseForTesting(int milliseconds)
{
    g_blockPauseMs = milliseconds;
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

#include "platform/registry/RegistryStore.h"

#include "platform/kit/FileReader.h"
#include "platform/kit/TemporaryFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A settings store is a few kilobytes; anything far larger is no store of ours, and reading
// it would only take the memory and the time of the start-up.
constexpr std::size_t kMaxFileBytes = std::size_t(16) << 20;

// What the cached tree was read from; a rename by any writer changes the inode.
struct FileStamp {
    bool exists = false;
    mode_t mode = 0;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileStamp& o) const
    {
        return exists == o.exists && mode == o.mode && device == o.device && inode == o.inode && size == o.size
               && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec
               && changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

// How many times writers replaced the hive, as counted in its lock file (open on `fd`): a
// writer learns from it whether the file changed since this process last read or wrote it
// without reading the file (a new file's inode may be an old one's, and its times may not tell).
quint64 WritesCounted(int fd)
{
    quint64 count = 0;
    return ::pread(fd, &count, sizeof count, 0) == sizeof count ? count : 0;
}

// The count as it stands, read without the lock. Read before the hive, it is never newer than
// what is read: a writer counts only after its file took the hive's name.
quint64 WritesCountedNow(const QByteArray& lockPath)
{
    const int fd = ::open(lockPath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return 0;
    const quint64 count = WritesCounted(fd);
    ::close(fd);
    return count;
}

// A hive as last read from its file or written to it.
struct CachedHive {
    FileStamp stamp;
    quint64 writes = 0;   // the lock file's count of writes it was read at
    RegistryTree tree;
    bool readable = true;   // false when the file could not be opened (it is kept as it is)
    bool clean = true;      // false when the file held something that is no part of a store
};

std::mutex g_mutex;
std::map<QString, CachedHive> g_cache;   // by file path, so a changed folder is a new entry

FileStamp StampOf(const QByteArray& path)
{
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return {};
    return {true, st.st_mode, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

void WarnUnreadable(RegHive hive, const QString& why)
{
    qWarning().noquote() << "registry store: unreadable" << RegistryStore::FilePath(hive) << ':' << why;
}

// A writer's temporary file is "<hive file>.tmp-XXXXXX", marked as ours. The writer holds it
// locked until it is renamed, so that a file left by a writer killed mid-write can be told from
// the file of one that still writes, in any PID namespace and on any machine sharing the
// folder; a file of that name without the mark (a user's, an older writer's) is left alone.
QByteArray TemporaryPrefix(const QByteArray& path)
{
    return path + ".tmp-";
}

// Removes the temporary files that writers of the hive file `path` left when they died
// mid-write; the file of a writer that still runs is never touched.
void RemoveDeadWritersTemporaries(const QByteArray& path)
{
    const QFileInfo prefix(QFile::decodeName(TemporaryPrefix(path)));
    const QDir folder = prefix.dir();
    const QStringList names =
        folder.entryList({prefix.fileName() + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        TemporaryFile::RemoveIfAbandoned(QFile::encodeName(folder.filePath(name)).toStdString());
}

// Reads the hive's file as `stamp` found it: only a regular file of a store's size, opened
// without blocking, so a pipe or a device in its place never stalls or floods the caller.
CachedHive ReadHive(const QByteArray& path, const FileStamp& stamp, quint64 writes, RegHive hive)
{
    CachedHive read{stamp, writes, {}, true, true};
    if (!stamp.exists)
        return read;
    if (!S_ISREG(stamp.mode) || std::size_t(stamp.size) > kMaxFileBytes) {
        read.clean = false;
        WarnUnreadable(hive, S_ISREG(stamp.mode) ? QStringLiteral("larger than a store") : QStringLiteral("no regular file"));
        return read;
    }
    FileReader reader;
    std::vector<BYTE> bytes;
    if (!reader.Open(path.constData()) || !reader.ReadPrefix(kMaxFileBytes, bytes)) {
        read.readable = false;
        WarnUnreadable(hive, QString::fromStdString(reader.Error()));
        return read;
    }
    QStringList errors;
    read.clean = read.tree.Parse(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())),
                                 RegistryStore::HiveName(hive), &errors);
    if (!read.clean)
        WarnUnreadable(hive, errors.mid(0, 5).join(QLatin1String("; ")));
    return read;
}

// The cached hive, read again only when its file changed since it was last read or written;
// a writer holding the lock also gives the count of writes it found there. Called with
// g_mutex held.
CachedHive& CurrentHive(RegHive hive, std::optional<quint64> writes = std::nullopt)
{
    const QString path = RegistryStore::FilePath(hive);
    const QByteArray native = QFile::encodeName(path);
    const auto [entry, firstUse] = g_cache.try_emplace(path);
    // A process's first look at the hive clears what writers killed since left beside it.
    if (firstUse)
        RemoveDeadWritersTemporaries(native);
    CachedHive& cached = entry->second;
    const FileStamp stamp = StampOf(native);
    if (!(stamp == cached.stamp) || !stamp.exists || (writes && *writes != cached.writes))
        cached = ReadHive(native, stamp, writes ? *writes : WritesCountedNow(native + ".lock"), hive);
    return cached;
}

const RegistryTree& CurrentTree(RegHive hive)
{
    return CurrentHive(hive).tree;
}

bool MakePrivateFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    return ::chmod(QFile::encodeName(folder).constData(), 0700) == 0;
}

// Holds an exclusive lock on the hive's lock file for its lifetime.
class FileLock {
public:
    explicit FileLock(const QByteArray& path)
        : m_fd(::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (m_fd < 0)
            return;
        int rc;
        do {
            rc = ::flock(m_fd, LOCK_EX);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Locked() const { return m_fd >= 0; }

    quint64 Writes() const { return WritesCounted(m_fd); }
    // Counts one more write; the new count.
    quint64 CountWrite()
    {
        const quint64 count = Writes() + 1;
        [[maybe_unused]] const ssize_t written = ::pwrite(m_fd, &count, sizeof count, 0);
        return count;
    }

private:
    int m_fd;
};

bool WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Writes a temporary file beside `path` (mode 0600) and renames it over `path`; the file is
// renamed while still open, so its lock marks it as a live writer's until then. The folder is
// synced after the rename, so the change outlives a power cut; the new file is in place either
// way, so a failure there fails nothing.
bool ReplaceFile(const QByteArray& path, const QByteArray& bytes)
{
    std::string temp = (TemporaryPrefix(path) + "XXXXXX").toStdString();
    const int fd = TemporaryFile::CreateNamed(temp);
    if (fd < 0)
        return false;
    const bool replaced = WriteAll(fd, bytes) && ::fsync(fd) == 0 && TemporaryFile::Unmark(fd)
                          && ::rename(temp.c_str(), path.constData()) == 0;
    if (!replaced)
        ::unlink(temp.c_str());
    // The bytes are synced: closing can no longer lose them.
    ::close(fd);
    if (replaced)
        TemporaryFile::SyncFolder(QFileInfo(QFile::decodeName(path)).absolutePath().toStdString());
    return replaced;
}

// Moves an unreadable hive file aside under a name that says so and never replaces another.
bool MoveAside(const QString& path)
{
    const QString base = path + QLatin1String(".unreadable-")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    for (int n = 2; QFile::exists(target); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    qWarning().noquote() << "registry store: moved unreadable" << path << "to" << target;
    return ::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) == 0;
}

bool ValidPath(const QString& key, const QString& name = QString())
{
    return IsValidRegistryName(key) && IsValidRegistryName(name);
}

} // namespace

QString RegistryStore::Folder()
{
    const QString own = qEnvironmentVariable("LUMRIX_CONFIG_DIR");
    if (!own.isEmpty())
        return own;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QLatin1String("/.config");
    return config + QLatin1String("/Lumrix Viewer");
}

QString RegistryStore::HiveName(RegHive hive)
{
    return hive == RegHive::CurrentUser ? QStringLiteral("HKEY_CURRENT_USER") : QStringLiteral("HKEY_CLASSES_ROOT");
}

QString RegistryStore::FilePath(RegHive hive)
{
    return Folder() + QLatin1Char('/') + HiveName(hive) + QLatin1String(".reg");
}

std::optional<RegValue> RegistryStore::QueryValue(RegHive hive, const QString& key, const QString& name)
{
    std::lock_guard lock(g_mutex);
    const RegValue* value = CurrentTree(hive).Value(key, name);
    return value ? std::optional<RegValue>(*value) : std::nullopt;
}

bool RegistryStore::KeyExists(RegHive hive, const QString& key)
{
    std::lock_guard lock(g_mutex);
    return CurrentTree(hive).KeyExists(key);
}

QStringList RegistryStore::SubKeyNames(RegHive hive, const QString& key)
{
    std::lock_guard lock(g_mutex);
    return CurrentTree(hive).SubKeyNames(key);
}

QStringList RegistryStore::ValueNames(RegHive hive, const QString& key)
{
    std::lock_guard lock(g_mutex);
    return CurrentTree(hive).ValueNames(key);
}

RegistryTree RegistryStore::Snapshot(RegHive hive)
{
    std::lock_guard lock(g_mutex);
    return CurrentTree(hive);
}

bool RegistryStore::Edit(RegHive hive, const std::function<bool(RegistryTree&)>& change)
{
    std::lock_guard lock(g_mutex);
    const QString path = FilePath(hive);
    const QByteArray native = QFile::encodeName(path);
    if (!MakePrivateFolder(Folder()))
        return false;
    FileLock fileLock(native + ".lock");
    if (!fileLock.Locked())
        return false;

    RemoveDeadWritersTemporaries(native);
    // Under the lock the file is read again only when another writer replaced it since.
    CachedHive& cached = CurrentHive(hive, fileLock.Writes());
    if (!cached.readable)
        return false;
    if (!change(cached.tree) && cached.clean)
        return true;
    if ((!cached.clean && !MoveAside(path)) || !ReplaceFile(native, cached.tree.ToText(HiveName(hive)))) {
        g_cache.erase(path);   // the tree holds a change the file does not
        return false;
    }
    cached.stamp = StampOf(native);
    cached.writes = fileLock.CountWrite();
    cached.clean = true;
    return true;
}

bool RegistryStore::SetValue(RegHive hive, const QString& key, const QString& name, const RegValue& value)
{
    return ValidPath(key, name) && Edit(hive, [&](RegistryTree& tree) {
        const RegValue* old = tree.Value(key, name);
        if (old && *old == value)
            return false;
        tree.SetValue(key, name, value);
        return true;
    });
}

bool RegistryStore::DeleteValue(RegHive hive, const QString& key, const QString& name)
{
    bool existed = false;
    const bool stored = Edit(hive, [&](RegistryTree& tree) { return existed = tree.DeleteValue(key, name); });
    return stored && existed;
}

bool RegistryStore::CreateKey(RegHive hive, const QString& key)
{
    return ValidPath(key) && Edit(hive, [&](RegistryTree& tree) {
        if (tree.KeyExists(key))
            return false;
        tree.CreateKey(key);
        return true;
    });
}

bool RegistryStore::DeleteKey(RegHive hive, const QString& key)
{
    bool existed = false;
    const bool stored = Edit(hive, [&](RegistryTree& tree) { return existed = tree.DeleteKey(key); });
    return stored && existed;
}

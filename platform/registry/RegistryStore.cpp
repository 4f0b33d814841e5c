#include "platform/registry/RegistryStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QtDebug>

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the cached tree was read from; a rename by any writer changes the inode.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileStamp& o) const
    {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size
               && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec
               && changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

struct CachedHive {
    FileStamp stamp;
    RegistryTree tree;
};

std::mutex g_mutex;
std::map<QString, CachedHive> g_cache;   // by file path, so a changed folder is a new entry

FileStamp StampOf(const QByteArray& path)
{
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

bool ReadWhole(const QByteArray& path, QByteArray& bytes)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return !file.exists();
    bytes = file.readAll();
    return true;
}

RegistryTree ParseHive(const QByteArray& bytes, RegHive hive, bool* clean)
{
    RegistryTree tree;
    QStringList errors;
    *clean = tree.Parse(bytes, RegistryStore::HiveName(hive), &errors);
    if (!*clean)
        qWarning().noquote() << "registry store: unreadable lines in" << RegistryStore::FilePath(hive) << ':'
                             << errors.mid(0, 5).join(QLatin1String("; "));
    return tree;
}

// The cached tree of the hive, read again when the file changed. Called with g_mutex held.
const RegistryTree& CurrentTree(RegHive hive)
{
    const QString path = RegistryStore::FilePath(hive);
    const QByteArray native = QFile::encodeName(path);
    CachedHive& cached = g_cache[path];
    const FileStamp stamp = StampOf(native);
    if (!(stamp == cached.stamp) || !stamp.exists) {
        QByteArray bytes;
        bool clean = true;
        cached.tree = stamp.exists && ReadWhole(native, bytes) ? ParseHive(bytes, hive, &clean) : RegistryTree();
        cached.stamp = stamp;
    }
    return cached.tree;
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

// Writes a temporary file beside `path` (mode 0600) and renames it over `path`.
bool ReplaceFile(const QByteArray& path, const QByteArray& bytes)
{
    QByteArray temp = path + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temp.constData(), path.constData()) != 0) {
        ::unlink(temp.constData());
        return false;
    }
    return true;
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

    // Always read again under the lock: another process may have written since.
    QByteArray bytes;
    if (!ReadWhole(native, bytes))
        return false;
    bool clean = true;
    RegistryTree tree = ParseHive(bytes, hive, &clean);
    if (!change(tree) && clean)
        return true;
    if (!clean && !MoveAside(path))
        return false;
    if (!ReplaceFile(native, tree.ToText(HiveName(hive))))
        return false;
    g_cache[path] = {StampOf(native), std::move(tree)};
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

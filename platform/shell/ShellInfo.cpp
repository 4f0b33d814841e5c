/*
 * Answers type, display-name and icon questions about paths, and maps the classic shell folder ids
 * to Qt's standard locations. Type lookups go through one static QMimeDatabase under g_typeMutex.
 * An icon is known by its theme name and a folder flag, and GetShellIconIndex turns that pair into
 * an index in a list that only grows, so an index handed out stays valid for the whole process.
 * Pixmaps are made from that list only when GetIcon asks, outside the list's lock.
 */
#include "platform/shell/ShellInfo.h"

#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QStandardPaths>

#include <mutex>
#include <vector>

namespace {

bool IsFolder(const QString& path)
{
    // A path that does not exist is not a folder, so it gets a file type.
    return QFileInfo(path).isDir();
}

// Qt fills a MIME type's details lazily inside data that every copy of the type shares, under
// locks the thread checker cannot see; one lock of ours around each lookup keeps the workers
// that list folders in turn, and lets the checker see that they do.
std::mutex g_typeMutex;

QMimeType TypeOf(const QString& path, bool folder)
{
    static const QMimeDatabase db;
    if (folder)
        return db.mimeTypeForName(QStringLiteral("inode/directory"));
    // MatchExtension decides by the name alone, so the file is never opened.
    return db.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
}

QString TypeComment(const QString& path)
{
    std::lock_guard lock(g_typeMutex);
    return TypeOf(path, IsFolder(path)).comment();
}

QString TypeIconName(const QString& path, bool folder)
{
    std::lock_guard lock(g_typeMutex);
    return TypeOf(path, folder).iconName();
}

struct IconEntry {
    QString name;
    bool folder;
};

std::mutex g_iconMutex;
// The registered icons: an entry's position is its index, and entries are only ever appended.
std::vector<IconEntry> g_icons;

// A plain page or folder shape for systems without an icon theme.
QPixmap DrawFallback(bool folder, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    if (folder) {
        p.setPen(QColor(150, 110, 20));
        p.setBrush(QColor(240, 200, 80));
        // The body and tab are fractions of the size; at 16 pixels the body starts about 1 pixel
        // in and 4 pixels down.
        p.drawRect(QRectF(s * 0.06, s * 0.25, s * 0.88, s * 0.62));
        p.drawRect(QRectF(s * 0.06, s * 0.15, s * 0.38, s * 0.12));
    } else {
        p.setPen(QColor(110, 110, 110));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.18, s * 0.06, s * 0.64, s * 0.88));
    }
    return pm;
}

} // namespace

QString GetShellTypeName(const QString& path)
{
    return TypeComment(path);
}

QString GetShellDisplayName(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

int GetShellIconIndex(const QString& path)
{
    const bool folder = IsFolder(path);
    return CShellIconRegistry::Instance().IndexOf(TypeIconName(path, folder), folder);
}

CShellIconRegistry& CShellIconRegistry::Instance()
{
    static CShellIconRegistry registry;
    return registry;
}

int CShellIconRegistry::IndexOf(const QString& iconName, bool folder)
{
    std::lock_guard lock(g_iconMutex);
    // A linear search over all entries; a name registered once as a folder and once as a file gets
    // two entries.
    for (std::size_t i = 0; i < g_icons.size(); ++i)
        if (g_icons[i].name == iconName && g_icons[i].folder == folder)
            return static_cast<int>(i);
    g_icons.push_back({iconName, folder});
    return static_cast<int>(g_icons.size() - 1);
}

int CShellIconRegistry::GetCount() const
{
    std::lock_guard lock(g_iconMutex);
    return static_cast<int>(g_icons.size());
}

QPixmap CShellIconRegistry::GetIcon(int index, int size) const
{
    // For an unknown index this stays an empty name with folder false, which leads to the generic
    // file icon.
    IconEntry entry{QString(), false};
    {
        std::lock_guard lock(g_iconMutex);
        if (index >= 0 && index < static_cast<int>(g_icons.size()))
            entry = g_icons[index];
    }
    // Built outside the lock from the copied entry, so other threads can register meanwhile. A
    // theme without the name falls back to the theme's folder or generic file icon.
    const QIcon icon = QIcon::fromTheme(entry.name,
        QIcon::fromTheme(entry.folder ? QStringLiteral("folder") : QStringLiteral("text-x-generic")));
    if (!icon.isNull()) {
        const QPixmap pm = icon.pixmap(size, size);
        if (!pm.isNull())
            return pm;
    }
    return DrawFallback(entry.folder, size);
}

QString GetSpecialFolderPath(int csidl)
{
    switch (csidl) {
    case CSIDL_DESKTOP: return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    case CSIDL_PERSONAL: return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case CSIDL_MYPICTURES: return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    case CSIDL_WINDOWS:
    // Both ids give the application's own data folder.
    case CSIDL_APPDATA: return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    default: return QString();
    }
}

#include "browser/ShellTree.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QTimer>

#include <algorithm>

namespace {

bool HasDotFolder(const QString& path)
{
    return path.contains(QStringLiteral("/."));
}

} // namespace

// Hides folders whose names start with a dot, except those on the way to the shown paths.
class CDotFolderFilter : public QSortFilterProxyModel {
public:
    explicit CDotFolderFilter(QObject* parent) : QSortFilterProxyModel(parent) {}

    // Keeps the dot-folders of these paths; re-filters only when dot-folders are involved.
    void SetShownPaths(const QStringList& paths)
    {
        if (paths == m_shown)
            return;
        const bool refilter = std::any_of(paths.begin(), paths.end(), HasDotFolder)
                              || std::any_of(m_shown.begin(), m_shown.end(), HasDotFolder);
        m_shown = paths;
        if (refilter)
            invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        const auto* model = static_cast<const QFileSystemModel*>(sourceModel());
        const QModelIndex item = model->index(row, 0, parent);
        if (!model->fileName(item).startsWith(u'.'))
            return true;
        const QString path = model->filePath(item);
        return std::any_of(m_shown.begin(), m_shown.end(), [&path](const QString& shown) {
            return shown == path || shown.startsWith(path + u'/');
        });
    }

private:
    QStringList m_shown;
};

CShellTree::CShellTree(QWidget* parent)
    : QTreeView(parent), m_model(new QFileSystemModel(this)), m_filter(new CDotFolderFilter(this)),
      m_followTimer(new QTimer(this))
{
    m_model->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    m_model->setReadOnly(true);
    m_model->setRootPath(QDir::rootPath());
    m_filter->setSourceModel(m_model);
    setModel(m_filter);
    for (int column = 1; column < m_model->columnCount(); ++column)
        setColumnHidden(column, true);
    header()->hide();
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAnimated(false);
    m_model->sort(0, Qt::AscendingOrder);

    m_followTimer->setSingleShot(true);
    m_followTimer->setInterval(20);
    connect(m_followTimer, &QTimer::timeout, this, [this] {
        if (m_bFollowCurrent && currentIndex().isValid())
            scrollTo(currentIndex());
    });
    const auto follow = [this] {
        if (m_bFollowCurrent)
            m_followTimer->start();
    };
    connect(m_filter, &QAbstractItemModel::rowsInserted, this, follow);
    connect(m_filter, &QAbstractItemModel::layoutChanged, this, follow);
}

void CShellTree::mousePressEvent(QMouseEvent* event)
{
    m_bFollowCurrent = false;
    QTreeView::mousePressEvent(event);
}

void CShellTree::wheelEvent(QWheelEvent* event)
{
    m_bFollowCurrent = false;
    QTreeView::wheelEvent(event);
}

void CShellTree::keyPressEvent(QKeyEvent* event)
{
    m_bFollowCurrent = false;
    QTreeView::keyPressEvent(event);
}

QModelIndex CShellTree::GetRootItem() const
{
    return m_filter->mapFromSource(m_model->index(QDir::rootPath()));
}

QString CShellTree::GetItemPath(const QModelIndex& item) const
{
    return item.isValid() ? NormalFolderPath(m_model->filePath(m_filter->mapToSource(item))) : QString();
}

bool IsExistingFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool CShellTree::SelectPath(const QString& path)
{
    const QString folder = NormalFolderPath(path);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // The folder shown so far keeps its item until the new one is current.
    const QString current = GetItemPath(currentIndex());
    m_filter->SetShownPaths(current.isEmpty() ? QStringList{folder} : QStringList{current, folder});
    const QModelIndex item = m_filter->mapFromSource(m_model->index(folder));
    if (!item.isValid() || GetItemPath(item) != folder) {
        m_filter->SetShownPaths(current.isEmpty() ? QStringList{} : QStringList{current});
        return false;
    }
    for (QModelIndex above = item.parent(); above.isValid(); above = above.parent())
        expand(above);
    setCurrentIndex(item);
    scrollTo(item);
    m_bFollowCurrent = true;
    m_filter->SetShownPaths({folder});
    return true;
}

QString NormalFolderPath(const QString& path)
{
    // Only file-system paths: Qt counts its resource paths (":/...") as absolute too.
    if (!path.startsWith(QLatin1Char('/')))
        return QString();
    return QDir::cleanPath(path);
}

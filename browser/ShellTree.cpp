#include "browser/ShellTree.h"

#include "browser/FolderTreeModel.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QScrollBar>
#include <QSortFilterProxyModel>

#include <algorithm>
#include <utility>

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
        const auto* model = static_cast<const CFolderTreeModel*>(sourceModel());
        const QModelIndex item = model->index(row, 0, parent);
        if (!item.data().toString().startsWith(u'.'))
            return true;
        const QString path = model->FolderPath(item);
        return std::any_of(m_shown.begin(), m_shown.end(), [&path](const QString& shown) {
            return shown == path || shown.startsWith(path + u'/');
        });
    }

private:
    QStringList m_shown;
};

CShellTree::CShellTree(QWidget* parent)
    : QTreeView(parent), m_model(new CFolderTreeModel(this)), m_filter(new CDotFolderFilter(this))
{
    m_filter->setSourceModel(m_model);
    setModel(m_filter);
    header()->hide();
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAnimated(false);
    connect(m_filter, &QAbstractItemModel::rowsAboutToBeInserted, this, &CShellTree::KeepFirstVisibleItem);
    connect(m_filter, &QAbstractItemModel::layoutAboutToBeChanged, this,
            [this](const QList<QPersistentModelIndex>& parents) {
                KeepFirstVisibleItem(parents.size() == 1 ? QModelIndex(parents.front()) : QModelIndex());
                KeepCurrentItem();
            });
    // Where the user scrolls to wins.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { m_inView.clear(); });
}

// Rows that come or go under a shown item move the rows below them; the view is put back once
// it has laid the rows out again, before it paints.
void CShellTree::KeepFirstVisibleItem(const QModelIndex& parent)
{
    if (!m_inView.isEmpty() || (parent.isValid() && !isExpanded(parent)))
        return;
    const QModelIndex first = indexAt(QPoint(0, 0));
    if (!first.isValid())
        return;
    m_firstVisibleTop = visualRect(first).top();
    for (QModelIndex item = first; item.isValid() && visualRect(item).top() < viewport()->height();
         item = indexBelow(item))
        m_inView.append(item);
    const QModelIndex current = currentIndex();
    m_currentWasVisible = current.isValid() && viewport()->rect().intersects(visualRect(current));
}

// A new layout drops the current item silently when its folder went; the item that took its
// row, or the folder above, becomes current then, as when rows are removed.
void CShellTree::KeepCurrentItem()
{
    const QModelIndex current = currentIndex();
    m_currentParent = current.parent();
    m_currentRow = current.isValid() ? current.row() : -1;
}

// Looked at before the view lets go of its laid-out rows.
void CShellTree::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    KeepFirstVisibleItem(parent);
    QTreeView::rowsAboutToBeRemoved(parent, start, end);
}

void CShellTree::doItemsLayout()
{
    QTreeView::doItemsLayout();
    if (std::exchange(m_currentRow, -1) >= 0 && !currentIndex().isValid() && m_currentParent.isValid()) {
        const int rows = model()->rowCount(m_currentParent);
        setCurrentIndex(rows > 0 ? model()->index(std::min(m_currentRow, rows - 1), 0, m_currentParent)
                                 : QModelIndex(m_currentParent));
    }
    RestoreFirstVisibleItem();
}

void CShellTree::RestoreFirstVisibleItem()
{
    const QList<QPersistentModelIndex> inView = std::exchange(m_inView, {});
    const auto survivor = std::find_if(inView.begin(), inView.end(), [](const QPersistentModelIndex& item) {
        return item.isValid();
    });
    if (survivor == inView.end())
        return;
    const QPersistentModelIndex first = *survivor;
    const int moved = visualRect(first).top() - m_firstVisibleTop;
    const int step = verticalScrollMode() == ScrollPerItem ? std::max(1, rowHeight(first)) : 1;
    verticalScrollBar()->setValue(verticalScrollBar()->value() + moved / step);
    const QModelIndex current = currentIndex();
    if (m_currentWasVisible && !viewport()->rect().intersects(visualRect(current)))
        scrollTo(current);
}

QModelIndex CShellTree::GetRootItem() const
{
    return m_filter->mapFromSource(m_model->index(0, 0));
}

QString CShellTree::GetItemPath(const QModelIndex& item) const
{
    return m_model->FolderPath(m_filter->mapToSource(item));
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
    const QModelIndex item = m_filter->mapFromSource(m_model->IndexOf(folder));
    if (!item.isValid()) {
        m_filter->SetShownPaths(current.isEmpty() ? QStringList{} : QStringList{current});
        return false;
    }
    for (QModelIndex above = item.parent(); above.isValid(); above = above.parent())
        expand(above);
    setCurrentIndex(item);
    scrollTo(item);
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

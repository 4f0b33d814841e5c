#pragma once

#include <QPersistentModelIndex>
#include <QTreeView>

class CFolderTreeModel;
class CDotFolderFilter;

// The folder tree of the Browse pane: every folder of the file system under one top item "/",
// folders only. Names starting with a dot are left out, except the folders on the way to a
// folder selected by its path. A folder's children are read when its item is first expanded;
// changes made by other programs insert or remove items without moving the view: the first
// folder in view stays first, unless the user scrolls or enters a folder meanwhile.
class CShellTree : public QTreeView {
    Q_OBJECT
public:
    explicit CShellTree(QWidget* parent);

    // Selects the folder's item, expanding the items above it; false when the path names no
    // folder (missing, a file, relative).
    bool SelectPath(const QString& path);
    QModelIndex GetSelectedItem() const { return currentIndex(); }
    // The folder an item stands for; empty for no item.
    QString GetItemPath(const QModelIndex& item) const;
    QModelIndex GetRootItem() const;

    void doItemsLayout() override;

protected:
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

private:
    void KeepFirstVisibleItem(const QModelIndex& parent);
    void RestoreFirstVisibleItem();
    void KeepCurrentItem();

    CFolderTreeModel* m_model;
    CDotFolderFilter* m_filter;
    // The items in view before rows came or went, from the top down, and the top edge of the
    // first then; the first of them still there takes that place.
    QList<QPersistentModelIndex> m_inView;
    int m_firstVisibleTop = 0;
    bool m_currentWasVisible = false;
    // Where the current item was, for a new layout that takes it away.
    QPersistentModelIndex m_currentParent;
    int m_currentRow = -1;
};

// The path written as the tree writes it: absolute, no "." or ".." parts, no slash at the end
// except for "/" itself. Empty for an empty path, a relative one or a Qt resource path.
QString NormalFolderPath(const QString& path);
// Whether the path names an existing folder (or a link to one).
bool IsExistingFolder(const QString& path);

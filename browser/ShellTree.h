#pragma once

#include <QTreeView>

class CFolderTreeModel;
class CDotFolderFilter;

// The folder tree of the Browse pane: every folder of the file system under one top item "/",
// folders only. Names starting with a dot are left out, except the folders on the way to a
// folder selected by its path. A folder's children are read when its item is first expanded;
// changes made by other programs insert or remove items without moving the view.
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

private:
    CFolderTreeModel* m_model;
    CDotFolderFilter* m_filter;
};

// The path written as the tree writes it: absolute, no "." or ".." parts, no slash at the end
// except for "/" itself. Empty for an empty path, a relative one or a Qt resource path.
QString NormalFolderPath(const QString& path);
// Whether the path names an existing folder (or a link to one).
bool IsExistingFolder(const QString& path);

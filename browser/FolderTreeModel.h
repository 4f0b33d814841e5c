#pragma once

#include <QAbstractItemModel>
#include <QFileSystemWatcher>
#include <QHash>
#include <QIcon>
#include <QSet>
#include <QTimer>

#include <memory>
#include <vector>

// The folders of the file system under one top item "/", sorted by name, read when an item is
// first expanded or a path is asked for. Only folder names are read: no type or icon is looked
// up for an entry, every item shows the one folder icon. Folders whose items were read are
// watched; the changes of a burst are gathered and each changed folder is read again once, its
// items then inserted or removed one by one, so the rows around them stay where they are.
class CFolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit CFolderTreeModel(QObject* parent);
    ~CFolderTreeModel() override;

    // The item of a clean absolute folder path, reading the folders on the way; invalid when
    // a part of the path is not a folder.
    QModelIndex IndexOf(const QString& folder);
    // The folder an item stands for; empty for no item.
    QString FolderPath(const QModelIndex& item) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& item, int role) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // How long changes are gathered before the changed folders are read again.
    static constexpr int kGatherMs = 200;

private:
    struct Node;

    Node* NodeOf(const QModelIndex& item) const;
    QModelIndex IndexOfNode(const Node* node) const;
    QString PathOf(const Node* node) const;
    void ReadChildren(Node* node);
    void ReadAgain(Node* node);
    void InsertChild(Node* node, const QString& name);
    void RemoveChild(Node* node, int row);
    void ForgetListed(Node* node);
    void OnFolderChanged(const QString& folder);
    void ReadChangedFolders();

    std::unique_ptr<Node> m_top;            // holds the one item "/"
    QIcon m_folderIcon;
    QFileSystemWatcher m_watcher;
    QHash<QString, Node*> m_listedByPath;   // the watched folders whose children were read
    QSet<QString> m_changed;
    QTimer m_gatherTimer;
};

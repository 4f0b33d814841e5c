#pragma once

#include "platform/dirwatch/FolderMonitor.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QSet>
#include <QTimer>

#include <memory>
#include <vector>

// The folders of the file system under one top item "/", sorted by name, read when an item is
// first expanded or a path is asked for. Only folder names are read: no type or icon is looked
// up for an entry, every item shows the one folder icon. Folders whose items were read are
// watched; the names a burst of changes touched are gathered, and each changed folder takes
// them in at once, inserting and removing its items in runs, so the rows around them stay
// where they are and the work follows what changed, not how large the folder is.
class CFolderTreeModel : public QAbstractItemModel, private CFolderChangeHandler {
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

    // How long changes are gathered before the changed folders take them in.
    static constexpr int kGatherMs = 200;
    // Past this many runs of neighbouring rows, a folder takes in its changes as one new layout.
    static constexpr int kMostRunsOneByOne = 8;

private:
    struct Node;
    struct NewChild;

    Node* NodeOf(const QModelIndex& item) const;
    QModelIndex IndexOfNode(const Node* node) const;
    QString PathOf(const Node* node) const;
    void ReadChildren(Node* node);
    void ReadAgain(Node* node);
    void TakeInNames(Node* node, const QSet<QString>& names);
    void ReadAgainWithListed(Node* node);
    void ReadAgainUnreadable(Node* node);
    void Merge(Node* node, std::vector<int> goneRows, std::vector<NewChild> added);
    void MergeRuns(Node* node, const std::vector<int>& goneRows, std::vector<NewChild>& added);
    void Relayout(Node* node, const std::vector<int>& goneRows, std::vector<NewChild>& added,
                  const std::vector<int>& before);
    void InsertChildren(Node* node, int row, std::vector<NewChild>::iterator first, std::vector<NewChild>::iterator last);
    void RemoveChildren(Node* node, int first, int last);
    void ForgetListed(Node* node);

    // The monitor's reports, on the interface thread.
    void OnFileAdded(const QString& path) override;
    void OnFileRemoved(const QString& path) override;
    void OnFileNameChanged(const QString& oldPath, const QString& newPath) override;
    void OnFileModified(const QString& path) override;
    void OnReadDirectoryChangesError(DWORD error, const QString& folder) override;
    void Touch(const QString& path);
    void ApplyChanges();

    std::unique_ptr<Node> m_top;            // holds the one item "/"
    QIcon m_folderIcon;
    QHash<QString, Node*> m_listedByPath;   // the folders whose children were read (or tried)
    QHash<QString, QSet<QString>> m_touched; // by folder, the names changes were reported for
    QSet<QString> m_lost;                   // folders whose watch ended
    QTimer m_gatherTimer;
    CFolderMonitor m_monitor;               // last: it stops before the rest goes
};

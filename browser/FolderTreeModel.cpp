#include "browser/FolderTreeModel.h"

#include <QCollator>
#include <QDir>
#include <QFileIconProvider>

#include <algorithm>
#include <utility>

struct CFolderTreeModel::Node {
    QString name;
    Node* parent = nullptr;
    int row = 0;
    bool listed = false;
    std::vector<std::unique_ptr<Node>> children;
};

namespace {

// Names as a file manager sorts them: "photo 2" before "photo 10", case aside.
bool NameBefore(const QString& a, const QString& b)
{
    static const QCollator collator = [] {
        QCollator c;
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    const int order = collator.compare(a, b);
    return order != 0 ? order < 0 : a < b;
}

// The names of the folders in a folder (links to folders included), sorted.
QStringList ReadFolderNames(const QString& path)
{
    QStringList names = QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort);
    std::sort(names.begin(), names.end(), NameBefore);
    return names;
}

} // namespace

CFolderTreeModel::CFolderTreeModel(QObject* parent)
    : QAbstractItemModel(parent), m_top(std::make_unique<Node>()),
      m_folderIcon(QFileIconProvider().icon(QFileIconProvider::Folder))
{
    auto root = std::make_unique<Node>();
    root->name = QDir::rootPath();
    root->parent = m_top.get();
    m_top->children.push_back(std::move(root));
    m_top->listed = true;
    m_gatherTimer.setSingleShot(true);
    m_gatherTimer.setInterval(kGatherMs);
    connect(&m_gatherTimer, &QTimer::timeout, this, &CFolderTreeModel::ReadChangedFolders);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &CFolderTreeModel::OnFolderChanged);
}

CFolderTreeModel::~CFolderTreeModel() = default;

CFolderTreeModel::Node* CFolderTreeModel::NodeOf(const QModelIndex& item) const
{
    return item.isValid() ? static_cast<Node*>(item.internalPointer()) : m_top.get();
}

QModelIndex CFolderTreeModel::IndexOfNode(const Node* node) const
{
    return node == m_top.get() ? QModelIndex() : createIndex(node->row, 0, const_cast<Node*>(node));
}

QString CFolderTreeModel::PathOf(const Node* node) const
{
    if (node->parent == m_top.get())
        return node->name;
    const QString above = PathOf(node->parent);
    return above.endsWith(u'/') ? above + node->name : above + u'/' + node->name;
}

QModelIndex CFolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const Node* node = NodeOf(parent);
    if (column != 0 || row < 0 || row >= int(node->children.size()))
        return {};
    return createIndex(row, 0, node->children[row].get());
}

QModelIndex CFolderTreeModel::parent(const QModelIndex& child) const
{
    return child.isValid() ? IndexOfNode(NodeOf(child)->parent) : QModelIndex();
}

int CFolderTreeModel::rowCount(const QModelIndex& parent) const
{
    return parent.column() > 0 ? 0 : int(NodeOf(parent)->children.size());
}

int CFolderTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant CFolderTreeModel::data(const QModelIndex& item, int role) const
{
    if (!item.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return NodeOf(item)->name;
    if (role == Qt::DecorationRole)
        return m_folderIcon;
    return {};
}

bool CFolderTreeModel::hasChildren(const QModelIndex& parent) const
{
    const Node* node = NodeOf(parent);
    return !node->listed || !node->children.empty();
}

bool CFolderTreeModel::canFetchMore(const QModelIndex& parent) const
{
    return !NodeOf(parent)->listed;
}

void CFolderTreeModel::fetchMore(const QModelIndex& parent)
{
    ReadChildren(NodeOf(parent));
}

QString CFolderTreeModel::FolderPath(const QModelIndex& item) const
{
    return item.isValid() ? PathOf(NodeOf(item)) : QString();
}

QModelIndex CFolderTreeModel::IndexOf(const QString& folder)
{
    Node* node = m_top->children.front().get();
    for (const QString& name : folder.split(u'/', Qt::SkipEmptyParts)) {
        ReadChildren(node);
        const auto& children = node->children;
        const auto found = std::find_if(children.begin(), children.end(),
                                        [&name](const auto& child) { return child->name == name; });
        if (found == children.end())
            return {};
        node = found->get();
    }
    return IndexOfNode(node);
}

void CFolderTreeModel::ReadChildren(Node* node)
{
    if (node->listed)
        return;
    node->listed = true;
    const QString path = PathOf(node);
    const QStringList names = ReadFolderNames(path);
    if (!names.isEmpty()) {
        beginInsertRows(IndexOfNode(node), 0, int(names.size()) - 1);
        for (const QString& name : names) {
            auto child = std::make_unique<Node>();
            child->name = name;
            child->parent = node;
            child->row = int(node->children.size());
            node->children.push_back(std::move(child));
        }
        endInsertRows();
    }
    m_listedByPath.insert(path, node);
    m_watcher.addPath(path);
}

void CFolderTreeModel::OnFolderChanged(const QString& folder)
{
    m_changed.insert(folder);
    if (!m_gatherTimer.isActive())
        m_gatherTimer.start();
}

void CFolderTreeModel::ReadChangedFolders()
{
    const QSet<QString> changed = std::exchange(m_changed, {});
    for (const QString& folder : changed) {
        // A folder removed meanwhile takes the watches below it along.
        if (Node* node = m_listedByPath.value(folder))
            ReadAgain(node);
    }
}

// Brings the items in line with the folder as it is now: items of folders that went are
// removed, new folders get their items at their sorted places.
void CFolderTreeModel::ReadAgain(Node* node)
{
    const QStringList names = ReadFolderNames(PathOf(node));
    for (int row = int(node->children.size()) - 1; row >= 0; --row) {
        const QString& name = node->children[row]->name;
        if (!std::binary_search(names.begin(), names.end(), name, NameBefore))
            RemoveChild(node, row);
    }
    for (const QString& name : names)
        InsertChild(node, name);
}

void CFolderTreeModel::InsertChild(Node* node, const QString& name)
{
    auto& children = node->children;
    const auto at = std::lower_bound(children.begin(), children.end(), name,
                                     [](const auto& child, const QString& n) { return NameBefore(child->name, n); });
    if (at != children.end() && (*at)->name == name)
        return;
    const int row = int(at - children.begin());
    beginInsertRows(IndexOfNode(node), row, row);
    auto child = std::make_unique<Node>();
    child->name = name;
    child->parent = node;
    children.insert(children.begin() + row, std::move(child));
    for (int i = row; i < int(children.size()); ++i)
        children[i]->row = i;
    endInsertRows();
}

void CFolderTreeModel::RemoveChild(Node* node, int row)
{
    auto& children = node->children;
    beginRemoveRows(IndexOfNode(node), row, row);
    ForgetListed(children[row].get());
    children.erase(children.begin() + row);
    for (int i = row; i < int(children.size()); ++i)
        children[i]->row = i;
    endRemoveRows();
}

// Stops watching the folder and every folder below it whose children were read.
void CFolderTreeModel::ForgetListed(Node* node)
{
    if (!node->listed)
        return;
    const QString path = PathOf(node);
    m_listedByPath.remove(path);
    m_watcher.removePath(path);
    for (const auto& child : node->children)
        ForgetListed(child.get());
}

#include "browser/FolderTreeModel.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

// A folder as the file system knows it, whatever path leads to it. Outside the unnamed
// namespace, as the model's nodes hold one.
struct FolderIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FolderIdentity&) const = default;
};

namespace {

// Names as a file manager sorts them: "photo 2" before "photo 10", case aside.
const QCollator& NameCollator()
{
    static const QCollator collator = [] {
        QCollator c;
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

// The order of two names by their collation keys; names the collator holds equal go by their
// code points, so that no two names share a place.
bool NameBefore(const QCollatorSortKey& aKey, const QString& a, const QCollatorSortKey& bKey, const QString& b)
{
    const int order = aKey.compare(bKey);
    return order != 0 ? order < 0 : a < b;
}

QString JoinPath(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// Whether the path is a folder or a link to one.
bool IsFolder(const QByteArray& path)
{
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Which folder the path leads to now (through links); none when it is no folder.
std::optional<FolderIdentity> FolderAt(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return FolderIdentity{st.st_dev, st.st_ino};
}

// The names of the folders in a folder (links to folders included), in no order; false when
// the folder cannot be read.
bool ReadFolderNames(const QString& path, QStringList& names)
{
    const QByteArray folder = QFile::encodeName(path);
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return false;
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const bool folderEntry = entry->d_type == DT_DIR
            || ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) && IsFolder(prefix + name));
        if (folderEntry)
            names.append(QFile::decodeName(name));
    }
    ::closedir(dir);
    return true;
}

// Added, removed and renamed entries (files too, since a link to a folder is one), and changed
// permissions, which may make an unreadable folder readable.
constexpr DWORD kWatchedChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_ATTRIBUTES;

} // namespace

struct CFolderTreeModel::Node {
    Node(const QString& folderName, QCollatorSortKey sortKey, Node* above)
        : name(folderName), key(std::move(sortKey)), parent(above) {}
    QString name;
    QCollatorSortKey key;
    Node* parent;
    int row = 0;
    bool listed = false;     // its children were read, or reading them was tried
    bool unreadable = false; // the read failed; tried again when its permissions change
    bool watched = false;
    FolderIdentity identity{}; // the folder that was read
    std::vector<std::unique_ptr<Node>> children;
};

struct CFolderTreeModel::NewChild {
    QString name;
    QCollatorSortKey key;
};

namespace {

// The first child from `from` on that is not before the name: where it is, or where it would go.
template <class Children>
auto LowerBound(Children& children, typename Children::iterator from, const QCollatorSortKey& key, const QString& name)
{
    return std::partition_point(from, children.end(), [&](const auto& child) {
        return NameBefore(child->key, child->name, key, name);
    });
}

// Gives the children from `from` on the rows they stand at.
template <class Children>
void Renumber(Children& children, int from)
{
    for (int row = from; row < int(children.size()); ++row)
        children[row]->row = row;
}

} // namespace

CFolderTreeModel::CFolderTreeModel(QObject* parent)
    : QAbstractItemModel(parent), m_top(std::make_unique<Node>(QString(), NameCollator().sortKey(QString()), nullptr)),
      m_folderIcon(QFileIconProvider().icon(QFileIconProvider::Folder)),
      m_monitor(TRUE, FOLDER_FILTER_NO_PATTERNS | FOLDER_FILTER_NEVER_ASK | FOLDER_FILTER_NO_START_EVENTS
                          | FOLDER_FILTER_NO_STOP_EVENTS)
{
    m_top->children.push_back(std::make_unique<Node>(QDir::rootPath(), NameCollator().sortKey(QDir::rootPath()), m_top.get()));
    m_top->listed = true;
    m_gatherTimer.setSingleShot(true);
    m_gatherTimer.setInterval(kGatherMs);
    connect(&m_gatherTimer, &QTimer::timeout, this, &CFolderTreeModel::ApplyChanges);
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
    return node->parent == m_top.get() ? node->name : JoinPath(PathOf(node->parent), node->name);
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
        auto& children = node->children;
        const auto found = LowerBound(children, children.begin(), NameCollator().sortKey(name), name);
        if (found == children.end() || (*found)->name != name)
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
    m_listedByPath.insert(PathOf(node), node);
    ReadAgain(node);
}

// Watches the folder and brings its items in line with what it holds now. The watch comes
// first, so that no change falls between the reading and the watching.
void CFolderTreeModel::ReadAgain(Node* node)
{
    const QString path = PathOf(node);
    node->watched = m_monitor.WatchDirectory(path, kWatchedChanges, this) == ERROR_SUCCESS;
    node->identity = FolderAt(path).value_or(FolderIdentity{});
    QStringList names;
    node->unreadable = !ReadFolderNames(path, names);
    const QSet<QString> now(names.begin(), names.end());
    QSet<QString> known;
    std::vector<int> gone;
    for (const auto& child : node->children) {
        known.insert(child->name);
        if (!now.contains(child->name))
            gone.push_back(child->row);
    }
    std::vector<NewChild> added;
    for (const QString& name : names) {
        if (!known.contains(name))
            added.push_back({name, NameCollator().sortKey(name)});
    }
    Merge(node, std::move(gone), std::move(added));
}

// Looks at each name a change was reported for, as it is now: items of folders that went are
// removed, new folders get items, a listed folder that is another one now (made again, or a
// link pointed elsewhere) is read again with its listed folders, and a listed folder whose
// permissions may have changed has the folders below it that could not be read read again.
void CFolderTreeModel::TakeInNames(Node* node, const QSet<QString>& names)
{
    const QString path = PathOf(node);
    auto& children = node->children;
    std::vector<int> gone;
    std::vector<NewChild> added;
    std::vector<std::pair<Node*, FolderIdentity>> stillThere;
    for (const QString& name : names) {
        QCollatorSortKey key = NameCollator().sortKey(name);
        const auto at = LowerBound(children, children.begin(), key, name);
        const bool listed = at != children.end() && (*at)->name == name;
        const std::optional<FolderIdentity> folder = FolderAt(JoinPath(path, name));
        if (listed && !folder)
            gone.push_back(int(at - children.begin()));
        else if (!listed && folder)
            added.push_back({name, std::move(key)});
        else if (listed && (*at)->listed)
            stillThere.emplace_back(at->get(), *folder);
    }
    Merge(node, std::move(gone), std::move(added));
    for (const auto& [child, identity] : stillThere) {
        if (child->identity != identity)
            ReadAgainWithListed(child);
        else
            ReadAgainUnreadable(child);
    }
}

// Reads the folder again, and every folder below it whose children were read.
void CFolderTreeModel::ReadAgainWithListed(Node* node)
{
    ReadAgain(node);
    for (const auto& child : node->children) {
        if (child->listed)
            ReadAgainWithListed(child.get());
    }
}

// Reads again the folders at and below this one that could not be read.
void CFolderTreeModel::ReadAgainUnreadable(Node* node)
{
    if (node->unreadable) {
        ReadAgain(node);
        return;
    }
    for (const auto& child : node->children) {
        if (child->listed)
            ReadAgainUnreadable(child.get());
    }
}

// Removes the items of these rows and inserts the new ones at their sorted places: each run of
// neighbouring rows at once when the runs are few, else all in one change of the layout, so
// that a burst costs one pass over the folder however its changes lie.
void CFolderTreeModel::Merge(Node* node, std::vector<int> goneRows, std::vector<NewChild> added)
{
    std::sort(goneRows.begin(), goneRows.end());
    std::sort(added.begin(), added.end(), [](const NewChild& a, const NewChild& b) {
        return NameBefore(a.key, a.name, b.key, b.name);
    });
    auto& children = node->children;
    // The row before which each new item goes, among the items there now.
    std::vector<int> before(added.size());
    int from = 0;
    for (std::size_t i = 0; i < added.size(); ++i) {
        from = int(LowerBound(children, children.begin() + from, added[i].key, added[i].name) - children.begin());
        before[i] = from;
    }
    const auto runs = [](const std::vector<int>& rows, int step) {
        int count = 0;
        for (std::size_t i = 0; i < rows.size(); ++i)
            count += i == 0 || rows[i] != rows[i - 1] + step;
        return count;
    };
    if (runs(goneRows, 1) + runs(before, 0) > kMostRunsOneByOne)
        Relayout(node, goneRows, added, before);
    else
        MergeRuns(node, goneRows, added);
}

void CFolderTreeModel::MergeRuns(Node* node, const std::vector<int>& goneRows, std::vector<NewChild>& added)
{
    // From the bottom up, so that the rows still to go keep their numbers.
    for (auto end = goneRows.end(); end != goneRows.begin();) {
        auto first = std::prev(end);
        while (first != goneRows.begin() && *std::prev(first) == *first - 1)
            --first;
        RemoveChildren(node, *first, *std::prev(end));
        end = first;
    }
    auto& children = node->children;
    int from = 0;
    for (auto run = added.begin(); run != added.end();) {
        const auto at = LowerBound(children, children.begin() + from, run->key, run->name);
        auto runEnd = std::next(run);
        while (runEnd != added.end()
               && (at == children.end() || NameBefore(runEnd->key, runEnd->name, (*at)->key, (*at)->name)))
            ++runEnd;
        const int row = int(at - children.begin());
        InsertChildren(node, row, run, runEnd);
        from = row + int(runEnd - run);
        run = runEnd;
    }
}

// Builds the folder's new items in one pass, the new ones before the rows `before` names, and
// moves the views' kept places to the items' new rows; places on items that went (or below
// them) are dropped.
void CFolderTreeModel::Relayout(Node* node, const std::vector<int>& goneRows, std::vector<NewChild>& added,
                                const std::vector<int>& before)
{
    const QList<QPersistentModelIndex> parents{IndexOfNode(node)};
    emit layoutAboutToBeChanged(parents, QAbstractItemModel::VerticalSortHint);
    auto& children = node->children;
    std::vector<std::unique_ptr<Node>> kept;
    std::vector<std::unique_ptr<Node>> gone;
    kept.reserve(children.size() - goneRows.size() + added.size());
    auto nextGone = goneRows.begin();
    std::size_t nextNew = 0;
    for (int row = 0; row <= int(children.size()); ++row) {
        for (; nextNew < added.size() && before[nextNew] == row; ++nextNew)
            kept.push_back(std::make_unique<Node>(added[nextNew].name, std::move(added[nextNew].key), node));
        if (row == int(children.size()))
            break;
        if (nextGone != goneRows.end() && *nextGone == row) {
            ForgetListed(children[row].get());
            gone.push_back(std::move(children[row]));
            ++nextGone;
        } else {
            kept.push_back(std::move(children[row]));
        }
    }
    const QSet<const Node*> goneSet = [&gone] {
        QSet<const Node*> set;
        for (const auto& child : gone)
            set.insert(child.get());
        return set;
    }();
    children = std::move(kept);
    Renumber(children, 0);
    QModelIndexList from;
    QModelIndexList to;
    for (const QModelIndex& place : persistentIndexList()) {
        // The item of this folder the place is at or below.
        const Node* child = NodeOf(place);
        while (child->parent && child->parent != node)
            child = child->parent;
        if (!child->parent)
            continue;
        if (goneSet.contains(child)) {
            from.append(place);
            to.append(QModelIndex());
        } else if (child == NodeOf(place) && child->row != place.row()) {
            from.append(place);
            to.append(createIndex(child->row, 0, const_cast<Node*>(child)));
        }
    }
    changePersistentIndexList(from, to);
    emit layoutChanged(parents, QAbstractItemModel::VerticalSortHint);
}

void CFolderTreeModel::InsertChildren(Node* node, int row, std::vector<NewChild>::iterator first,
                                      std::vector<NewChild>::iterator last)
{
    auto& children = node->children;
    std::vector<std::unique_ptr<Node>> made;
    made.reserve(std::size_t(last - first));
    for (auto it = first; it != last; ++it)
        made.push_back(std::make_unique<Node>(it->name, std::move(it->key), node));
    beginInsertRows(IndexOfNode(node), row, row + int(made.size()) - 1);
    children.insert(children.begin() + row, std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    Renumber(children, row);
    endInsertRows();
}

void CFolderTreeModel::RemoveChildren(Node* node, int first, int last)
{
    auto& children = node->children;
    beginRemoveRows(IndexOfNode(node), first, last);
    for (int row = first; row <= last; ++row)
        ForgetListed(children[row].get());
    children.erase(children.begin() + first, children.begin() + last + 1);
    Renumber(children, first);
    endRemoveRows();
}

// Stops watching the folder and every folder below it whose children were read.
void CFolderTreeModel::ForgetListed(Node* node)
{
    if (!node->listed)
        return;
    const QString path = PathOf(node);
    m_listedByPath.remove(path);
    if (node->watched)
        m_monitor.UnwatchDirectory(path);
    for (const auto& child : node->children)
        ForgetListed(child.get());
}

void CFolderTreeModel::OnFileAdded(const QString& path)
{
    Touch(path);
}

void CFolderTreeModel::OnFileRemoved(const QString& path)
{
    Touch(path);
}

void CFolderTreeModel::OnFileNameChanged(const QString& oldPath, const QString& newPath)
{
    Touch(oldPath);
    Touch(newPath);
}

void CFolderTreeModel::OnFileModified(const QString& path)
{
    Touch(path);
}

// The folder went, or the file system holding it: when a folder of that name is there again
// by the time the changes are taken in, it is watched and read anew.
void CFolderTreeModel::OnReadDirectoryChangesError(DWORD, const QString& folder)
{
    m_lost.insert(folder);
    if (!m_gatherTimer.isActive())
        m_gatherTimer.start();
}

void CFolderTreeModel::Touch(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    m_touched[slash == 0 ? QDir::rootPath() : path.left(slash)].insert(path.mid(slash + 1));
    if (!m_gatherTimer.isActive())
        m_gatherTimer.start();
}

void CFolderTreeModel::ApplyChanges()
{
    const QHash<QString, QSet<QString>> touched = std::exchange(m_touched, {});
    for (auto it = touched.cbegin(); it != touched.cend(); ++it) {
        // A folder removed meanwhile took its listed folders along.
        if (Node* node = m_listedByPath.value(it.key()))
            TakeInNames(node, it.value());
    }
    for (const QString& folder : std::exchange(m_lost, {})) {
        Node* node = m_listedByPath.value(folder);
        if (node && FolderAt(folder))
            ReadAgainWithListed(node);
    }
}

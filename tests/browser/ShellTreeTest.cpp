#include "browser/ShellTree.h"

#include "support/EventLoopWait.h"
#include "support/Sanitizers.h"
#include "support/ScratchMount.h"
#include "support/TempDir.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <functional>
#include <map>
#include <random>
#include <thread>
#include <vector>

namespace {

QStringList ChildNames(const CShellTree& tree, const QModelIndex& item)
{
    QStringList names;
    for (int row = 0; row < tree.model()->rowCount(item); ++row)
        names.append(tree.model()->index(row, 0, item).data().toString());
    return names;
}

TEST(ShellTreeTest, ListsFoldersOnlyUnderTheTopWithoutDotFolders)
{
    lxtest::TempDir dir;
    const QString root = QString::fromStdString(dir.path().string());
    for (const char* folder : {"b", "a b", ".hidden", ".hidden/inner"})
        std::filesystem::create_directories(dir / folder);
    lxtest::WriteFile(dir / "picture.jpg", "x");
    CShellTree tree(nullptr);

    const QModelIndex top = tree.GetRootItem();
    EXPECT_EQ(tree.GetItemPath(top), QStringLiteral("/"));
    EXPECT_FALSE(top.parent().isValid());
    EXPECT_EQ(tree.model()->rowCount(QModelIndex()), 1);

    ASSERT_TRUE(tree.SelectPath(root + QStringLiteral("/")));
    const QPersistentModelIndex folder(tree.GetSelectedItem());
    EXPECT_EQ(tree.GetItemPath(folder), root);
    tree.expand(folder);
    EXPECT_TRUE(lxtest::ProcessEventsUntil([&] { return ChildNames(tree, folder).size() >= 2; }));
    lxtest::ProcessEventsFor(std::chrono::milliseconds(300));   // late rows would show here
    EXPECT_EQ(ChildNames(tree, folder), (QStringList{"a b", "b"}));

    // A dot-folder asked for by its path is shown and selected all the same.
    ASSERT_TRUE(tree.SelectPath(root + QStringLiteral("/.hidden/inner")));
    EXPECT_EQ(tree.GetItemPath(tree.GetSelectedItem()), root + QStringLiteral("/.hidden/inner"));

    for (const QString& refused : {root + QStringLiteral("/picture.jpg"), root + QStringLiteral("/none"),
                                   QStringLiteral("a b"), QString()})
        EXPECT_FALSE(tree.SelectPath(refused)) << refused.toStdString();
    EXPECT_EQ(tree.GetItemPath(tree.GetSelectedItem()), root + QStringLiteral("/.hidden/inner"));
}

// Another program makes and removes a folder again and again in a folder the tree shows, while
// the current folder is elsewhere and out of view: the view stays where the user put it, and
// the tree takes in the changes item by item, never rebuilding or re-sorting what it shows.
TEST(ShellTreeTest, FoldersMadeElsewhereNeitherMoveTheViewNorRebuildIt)
{
    lxtest::TempDir dir;
    const auto Q = [](const std::filesystem::path& p) { return QString::fromStdString(p.string()); };
    const std::filesystem::path shown = dir / "shown";
    for (int i = 0; i < 60; ++i)
        std::filesystem::create_directories(shown / QString::asprintf("f%02d", i).toStdString());
    std::filesystem::create_directories(dir / "zcurrent");
    CShellTree tree(nullptr);
    tree.resize(240, 300);
    tree.show();
    ASSERT_TRUE(tree.SelectPath(Q(shown)));
    const QPersistentModelIndex parent(tree.GetSelectedItem());
    tree.expand(parent);
    ASSERT_TRUE(tree.SelectPath(Q(dir / "zcurrent")));
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return ChildNames(tree, parent).size() == 60; }))
        << "the shown folder's items";
    const QRect view = tree.viewport()->rect();
    EXPECT_TRUE(view.contains(tree.visualRect(tree.GetSelectedItem()))) << "the entered folder is in view";

    // The user drags the scroll bar up to the shown folder's first items.
    tree.scrollTo(tree.model()->index(10, 0, parent), QAbstractItemView::PositionAtTop);
    ASSERT_GT(tree.verticalScrollBar()->value(), 0);
    ASSERT_FALSE(view.intersects(tree.visualRect(tree.GetSelectedItem())));
    // Other tests' folders come and go above it in the temporary folder: what the user sees is
    // the first folder in view, not the scroll bar's value.
    const QString firstInView = tree.GetItemPath(tree.indexAt(QPoint(0, 0)));

    QAbstractItemModel* model = tree.model();
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy relayouts(model, &QAbstractItemModel::layoutChanged);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    const std::filesystem::path flicker = shown / "made and removed";
    for (int i = 0; i < 200; ++i) {
        std::filesystem::create_directory(flicker);
        lxtest::ProcessPostedEvents();
        std::filesystem::remove(flicker);
        lxtest::ProcessPostedEvents();
    }
    std::filesystem::create_directory(shown / "kept");
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return ChildNames(tree, parent).contains("kept"); }))
        << "the folder made last appeared";
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return !ChildNames(tree, parent).contains("made and removed"); }))
        << "the folder removed last went";

    EXPECT_EQ(tree.GetItemPath(tree.indexAt(QPoint(0, 0))), firstInView);
    EXPECT_EQ(tree.GetItemPath(tree.GetSelectedItem()), Q(dir / "zcurrent"));
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(relayouts.size(), 0);
    EXPECT_EQ(changed.size(), 0);
    // At most one item in or out of the shown folder for each folder made or removed there,
    // whatever it holds; other tests' folders come and go in the temporary folder meanwhile.
    const auto itemsUnderShown = [&parent](const QSignalSpy& spy) {
        int items = 0;
        for (const QList<QVariant>& rows : spy)
            if (rows.at(0).value<QModelIndex>() == parent)
                items += rows.at(2).toInt() - rows.at(1).toInt() + 1;
        return items;
    };
    EXPECT_LE(itemsUnderShown(inserted), 201);
    EXPECT_LE(itemsUnderShown(removed), 200);
}

namespace fs = std::filesystem;

QString QPath(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// The superuser reads every folder: while this lives the process works as an ordinary user.
class OrdinaryUser {
public:
    OrdinaryUser() : m_switched(::geteuid() == 0)
    {
        if (m_switched && (::setegid(kNobody) != 0 || ::seteuid(kNobody) != 0))
            ADD_FAILURE() << "cannot become an ordinary user";
    }
    ~OrdinaryUser()
    {
        if (m_switched && (::seteuid(0) != 0 || ::setegid(0) != 0))
            ADD_FAILURE() << "cannot become the superuser again";
    }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

private:
    static constexpr uid_t kNobody = 65534;
    bool m_switched;
};

// A folder of the ordinary user's own under the system's temporary folder, which it can enter.
class UserFolder {
public:
    UserFolder()
    {
        char name[] = "/tmp/lxtest-tree-XXXXXX";
        m_path = ::mkdtemp(name) ? fs::path(name) : fs::path();
    }
    ~UserFolder()
    {
        // A folder a test left closed is opened, so that it can go.
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_path, error))
            if (entry.is_directory(error) && !entry.is_symlink(error))
                fs::permissions(entry.path(), fs::perms::owner_all, error);
        fs::remove_all(m_path, error);
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

QModelIndex ChildItem(const CShellTree& tree, const QModelIndex& folder, const QString& name)
{
    const int row = ChildNames(tree, folder).indexOf(name);
    return row < 0 ? QModelIndex() : tree.model()->index(row, 0, folder);
}

// The tree's items under `folder` once they are `expected`, or as they stood at the deadline.
QStringList ChildNamesOnceThey(const CShellTree& tree, const QModelIndex& folder, const QStringList& expected)
{
    lxtest::ProcessEventsUntil([&] { return ChildNames(tree, folder) == expected; });
    return ChildNames(tree, folder);
}

// Folders changed on the disk while the tree shows them: each step's change shows in the
// listed folders' items, however the folder came to be as it is.
TEST(ShellTreeTest, ShownFoldersFollowTheDisk)
{
    struct Expected {
        const char* folder;
        QStringList names;
    };
    struct Step {
        std::function<void(const fs::path&)> change;
        std::vector<Expected> expected;
    };
    const struct {
        const char* name;
        std::function<void(const fs::path&)> prepare;
        std::vector<const char*> shown;
        std::vector<Step> steps;
    } cases[] = {
        {"removed and made again",
         [](const fs::path& d) { fs::create_directories(d / "X/old"); },
         {"X"},
         {{[](const fs::path& d) { fs::remove_all(d / "X"); fs::create_directory(d / "X"); }, {{"X", {}}}},
          {[](const fs::path& d) { fs::create_directory(d / "X/new"); }, {{"X", {"new"}}}}}},
        {"reached through a link",
         [](const fs::path& d) { fs::create_directories(d / "D/sub"); fs::create_directory_symlink(".", d / "D/loop"); },
         {"D", "D/loop"},
         {{[](const fs::path& d) { fs::create_directory(d / "D/new"); },
           {{"D", {"loop", "new", "sub"}}, {"D/loop", {"loop", "new", "sub"}}}}}},
        {"made readable",
         [](const fs::path& d) { fs::create_directories(d / "D/inside"); ::chmod((d / "D").c_str(), 0); },
         {"D"},
         {{[](const fs::path&) {}, {{"D", {}}}},
          {[](const fs::path& d) { ::chmod((d / "D").c_str(), 0755); }, {{"D", {"inside"}}}}}},
        {"made readable through the folder above",
         [](const fs::path& d) { fs::create_directories(d / "P/inner/deep"); ::chmod((d / "P").c_str(), 0644); },
         {"P", "P/inner"},
         {{[](const fs::path&) {}, {{"P", {"inner"}}, {"P/inner", {}}}},
          {[](const fs::path& d) { ::chmod((d / "P").c_str(), 0755); }, {{"P/inner", {"deep"}}}}}},
        {"renamed away and made again",
         [](const fs::path& d) { fs::create_directories(d / "D/X/old/inner"); },
         {"D/X/old", "D/X"},
         {{[](const fs::path& d) { fs::rename(d / "D/X", d / "D/X.bak"); fs::create_directories(d / "D/X/old"); },
           {{"D/X/old", {}}}},
          {[](const fs::path& d) { fs::create_directory(d / "D/X/old/new"); }, {{"D/X/old", {"new"}}}}}},
        {"link pointed elsewhere",
         [](const fs::path& d) {
             fs::create_directories(d / "D/T1/a");
             fs::create_directories(d / "D/T2/b");
             fs::create_directory_symlink("T1", d / "D/L");
         },
         {"D/L"},
         {{[](const fs::path& d) { fs::remove(d / "D/L"); fs::create_directory_symlink("T2", d / "D/L"); },
           {{"D/L", {"b"}}}},
          {[](const fs::path& d) { fs::create_directory(d / "D/T2/c"); }, {{"D/L", {"b", "c"}}}}}},
    };
    for (const auto& c : cases) {
        const OrdinaryUser user;
        const UserFolder dir;
        ASSERT_FALSE(dir.path().empty());
        c.prepare(dir.path());
        CShellTree tree(nullptr);
        std::map<std::string, QPersistentModelIndex> items;
        for (const char* shown : c.shown) {
            // A folder below a shown one is expanded there, as the user does; it may not be
            // reachable by its path.
            const fs::path path(shown);
            const auto above = items.find(path.parent_path().string());
            const QModelIndex item = above != items.end()
                ? ChildItem(tree, above->second, QPath(path.filename()))
                : (tree.SelectPath(QPath(dir.path() / shown)) ? tree.GetSelectedItem() : QModelIndex());
            ASSERT_TRUE(item.isValid()) << c.name << ": " << shown;
            items[shown] = item;
            tree.expand(item);
        }
        for (std::size_t step = 0; step < c.steps.size(); ++step) {
            c.steps[step].change(dir.path());
            for (const Expected& e : c.steps[step].expected)
                EXPECT_EQ(ChildNamesOnceThey(tree, items[e.folder], e.names).join(u',').toStdString(),
                          e.names.join(u',').toStdString())
                    << c.name << ", step " << step + 1 << ": " << e.folder;
        }
    }
}

// The processor time this thread has used.
std::chrono::nanoseconds ThreadTime()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The most processor time the interface thread spent between two ticks of a short timer: how
// long it kept the window from answering, whatever else the machine was doing.
class LongestStall {
public:
    LongestStall() : m_last(ThreadTime())
    {
        QObject::connect(&m_ticks, &QTimer::timeout, &m_ticks, [this] {
            const auto now = ThreadTime();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_ticks.start(10);
    }
    std::chrono::milliseconds Longest() const { return std::chrono::duration_cast<std::chrono::milliseconds>(m_longest); }

private:
    QTimer m_ticks;
    std::chrono::nanoseconds m_last;
    std::chrono::nanoseconds m_longest{0};
};

// Another program makes 20,000 folders in a folder the tree shows, makes and removes one more
// beside them again and again, and removes them all: the window keeps answering throughout,
// and a change beside a large folder costs no more than a change beside a small one.
TEST(ShellTreeTest, LargeFoldersNeverStallTheWindow)
{
    constexpr int kFolders = 20000;
    // On a tmpfs the folders come and go as fast as the kernel can report them.
    const lxtest::ScratchMount scratch("size=64m,nr_inodes=100k");
    const lxtest::TempDir dir;
    const fs::path large = (scratch.Mounted() ? scratch.path() : dir.path()) / "large";
    fs::create_directory(large);
    CShellTree tree(nullptr);
    tree.resize(240, 300);
    tree.show();
    ASSERT_TRUE(tree.SelectPath(QPath(large)));
    const QPersistentModelIndex folder(tree.GetSelectedItem());
    tree.expand(folder);
    const auto rows = [&] { return tree.model()->rowCount(folder); };
    // Another thread makes or removes the folders in bursts of a quarter each, the next burst
    // once the tree has taken in the last; the interface thread answers throughout.
    constexpr int kBurst = kFolders / 4;
    const auto inBursts = [&](int (*change)(const char*), int rowsAfterFirst, int step) {
        for (int burst = 0; burst < kFolders / kBurst; ++burst) {
            std::thread worker([&, burst] {
                for (int i = burst * kBurst; i < (burst + 1) * kBurst; ++i)
                    change((large / std::to_string(i)).c_str());
            });
            const int target = rowsAfterFirst + burst * step;
            const bool reached = lxtest::ProcessEventsUntil([&] { return rows() == target; }, std::chrono::seconds(60));
            worker.join();
            if (!reached)
                return testing::AssertionFailure() << "the tree showed " << rows() << " folders, not " << target;
        }
        return testing::AssertionSuccess();
    };

    LongestStall made;
    ASSERT_TRUE(inBursts([](const char* path) { return ::mkdir(path, 0755); }, kBurst, kBurst)) << "making";
    EXPECT_LE(made.Longest().count(), lxtest::AtOnceMs(500)) << "the longest stall while folders were made";

    // A folder made and removed beside them: each change costs the interface thread what one
    // item costs, not a reading and sorting of the whole folder.
    constexpr int kFlickers = 5;
    const auto before = ThreadTime();
    for (int i = 0; i < kFlickers; ++i) {
        fs::create_directory(large / "flicker");
        ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return rows() == kFolders + 1; })) << "the folder made";
        fs::remove(large / "flicker");
        ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return rows() == kFolders; })) << "the folder removed";
    }
    const auto perChange = std::chrono::duration_cast<std::chrono::milliseconds>(ThreadTime() - before) / (2 * kFlickers);
    EXPECT_LE(perChange.count(), lxtest::AtOnceMs(50)) << "processor time of the interface thread for one change";

    // Changes that fall all over the folder's order beside them: as many folders again made in
    // no order, with names that sort every which way, then half of those renamed.
    std::vector<std::string> names;
    for (int i = 0; i < kFolders; ++i) {
        static const char* const forms[] = {"%d-b", "图片%d", "Photo.%d", "photo %d.v2", "IMG_%05d", "caf\xc3\xa9%d"};
        names.push_back(QString::asprintf(forms[i % 6], i / 6).toStdString());
    }
    std::shuffle(names.begin(), names.end(), std::mt19937(60));
    const auto inOneBurst = [&](const std::function<void(const std::string&)>& change, std::size_t step,
                                const std::function<bool()>& done) {
        std::thread worker([&] {
            for (std::size_t i = 0; i < names.size(); i += step)
                change(names[i]);
        });
        const bool reached = lxtest::ProcessEventsUntil(done, std::chrono::seconds(60));
        worker.join();
        return reached;
    };
    LongestStall shuffled;
    ASSERT_TRUE(inOneBurst([&](const std::string& name) { ::mkdir((large / name).c_str(), 0755); }, 1,
                           [&] { return rows() == 2 * kFolders; }))
        << "making in no order: the tree showed " << rows() << " folders";
    EXPECT_LE(shuffled.Longest().count(), lxtest::AtOnceMs(500)) << "the longest stall while folders were made in no order";

    LongestStall renamed;
    const QString lastRenamed = QString::fromStdString("r " + names[names.size() - 2]);
    ASSERT_TRUE(inOneBurst([&](const std::string& name) { ::rename((large / name).c_str(), (large / ("r " + name)).c_str()); }, 2,
                           [&] { return ChildNames(tree, folder).contains(lastRenamed); }))
        << "renaming";
    EXPECT_LE(renamed.Longest().count(), lxtest::AtOnceMs(500)) << "the longest stall while folders were renamed";
    LongestStall removed;
    ASSERT_TRUE(inBursts(::rmdir, 2 * kFolders - kBurst, -kBurst)) << "removing";
    EXPECT_LE(removed.Longest().count(), lxtest::AtOnceMs(500)) << "the longest stall while folders were removed";

    std::vector<std::string> onDisk;
    for (const fs::directory_entry& entry : fs::directory_iterator(large))
        onDisk.push_back(entry.path().filename().string());
    QStringList shown = ChildNames(tree, folder);
    shown.sort();
    QStringList expected;
    for (const std::string& name : onDisk)
        expected.append(QString::fromStdString(name));
    expected.sort();
    EXPECT_TRUE(shown == expected) << "the tree shows the folders on the disk";
}

// Folders made or removed above the rows in view: the view keeps its first folder at the top,
// or the next one when that folder went, and the selected folder in view.
TEST(ShellTreeTest, RowsComingOrGoingAboveTheViewLeaveItAsItWas)
{
    const struct {
        const char* name;
        std::function<void(const fs::path&)> change;
        int rowsAfter;
        const char* firstAfter;
    } cases[] = {
        {"made above", [](const fs::path& p) { for (int i = 0; i < 10; ++i) fs::create_directory(p / ("a" + std::to_string(i))); }, 40, "m10"},
        {"removed above", [](const fs::path& p) { for (int i = 0; i < 5; ++i) fs::remove(p / ("m0" + std::to_string(i))); }, 25, "m10"},
        // The folder below the first one in view takes its place.
        {"first in view removed", [](const fs::path& p) { for (int i = 5; i <= 10; ++i) fs::remove(p / QString::asprintf("m%02d", i).toStdString()); }, 24, "m11"},
    };
    for (const auto& c : cases) {
        lxtest::TempDir dir;
        const fs::path shown = dir / "shown";
        for (int i = 0; i < 30; ++i)
            fs::create_directories(shown / QString::asprintf("m%02d", i).toStdString());
        CShellTree tree(nullptr);
        tree.resize(240, 200);
        tree.show();
        ASSERT_TRUE(tree.SelectPath(QPath(shown / "m12")));
        const QPersistentModelIndex parent(tree.GetSelectedItem().parent());
        tree.scrollTo(tree.model()->index(10, 0, parent), QAbstractItemView::PositionAtTop);
        ASSERT_EQ(tree.indexAt(QPoint(0, 0)).data().toString(), QStringLiteral("m10")) << c.name;

        c.change(shown);
        ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return tree.model()->rowCount(parent) == c.rowsAfter; }))
            << c.name << ": the tree shows " << tree.model()->rowCount(parent) << " folders";
        EXPECT_EQ(tree.indexAt(QPoint(0, 0)).data().toString().toStdString(), c.firstAfter) << c.name;
        EXPECT_EQ(tree.GetItemPath(tree.GetSelectedItem()), QPath(shown / "m12")) << c.name;
        EXPECT_TRUE(tree.viewport()->rect().intersects(tree.visualRect(tree.GetSelectedItem())))
            << c.name << ": the selected folder is in view";
    }
}

} // namespace

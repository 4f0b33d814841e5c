#include "browser/ShellTree.h"

#include "support/EventLoopWait.h"
#include "support/TempDir.h"

#include <QScrollBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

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
    const int scrolled = tree.verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    ASSERT_FALSE(view.intersects(tree.visualRect(tree.GetSelectedItem())));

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

    EXPECT_EQ(tree.verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(tree.GetItemPath(tree.GetSelectedItem()), Q(dir / "zcurrent"));
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(relayouts.size(), 0);
    EXPECT_EQ(changed.size(), 0);
    // At most one item in or out for each folder made or removed, whatever the shown folder holds.
    EXPECT_LE(inserted.size(), 201);
    EXPECT_LE(removed.size(), 200);
    for (const QSignalSpy* spy : {&inserted, &removed})
        for (const QList<QVariant>& rows : *spy)
            EXPECT_EQ(rows.at(1).toInt(), rows.at(2).toInt()) << "one item at a time";
}

} // namespace

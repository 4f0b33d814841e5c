#include "browser/ShellTree.h"

#include "support/EventLoopWait.h"
#include "support/TempDir.h"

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

} // namespace

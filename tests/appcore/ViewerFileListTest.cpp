/*
 * Tests how a viewer's file list is built from the folder of a given file, and how FolderPart
 * splits off a path's folder. The folder holds four pictures, a text file and a subfolder named
 * like a picture. The cases show the list holds only picture files, sorted with capitals before
 * lower case, and that the given file is always in it and current, added in its sorted place even
 * when it is no picture or does not exist.
 */
#include "appcore/ViewerFileList.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

struct ListCase {
    const char* name;
    const char* given;
    QStringList paths;   // names in the folder, in list order
    int current;
};

class ViewerFileListTest : public ::testing::TestWithParam<ListCase> {
protected:
    void SetUp() override
    {
        for (const char* name : {"b.png", "a.jpg", "C.gif", "note.txt", "Shot.JPEG"})
            lxtest::WriteFile(dir / name, "x");
        // A folder with a picture's name, which never appears in the list.
        std::filesystem::create_directories(dir / "folder.jpg");
        folder = QString::fromStdString(dir.path().string());
    }

    lxtest::TempDir dir;
    QString folder;
};

TEST_P(ViewerFileListTest, ListsThePicturesWithTheFileCurrent)
{
    const ListCase& c = GetParam();
    const ViewerFileList list = BuildViewerFileList(folder + u'/' + QString::fromUtf8(c.given));
    QStringList expected;
    for (const QString& name : c.paths)
        expected.append(folder + u'/' + name);
    EXPECT_EQ(list.paths, expected);
    EXPECT_EQ(list.current, c.current);
}

// Example: "ab.jpg" does not exist but sorts after "a.jpg", so it is listed fourth and current
// (3).
const ListCase kListCases[] = {
    {"PictureAmongOthers", "b.png", {"C.gif", "Shot.JPEG", "a.jpg", "b.png"}, 3},
    {"FirstEntryIsCurrent", "C.gif", {"C.gif", "Shot.JPEG", "a.jpg", "b.png"}, 0},
    {"FileOfNoFormatStaysCurrent", "note.txt", {"C.gif", "Shot.JPEG", "a.jpg", "b.png", "note.txt"}, 4},
    {"VanishedFileKeepsItsPlace", "ab.jpg", {"C.gif", "Shot.JPEG", "a.jpg", "ab.jpg", "b.png"}, 3},
    {"CaseCounts", "c.gif", {"C.gif", "Shot.JPEG", "a.jpg", "b.png", "c.gif"}, 4},
};

INSTANTIATE_TEST_SUITE_P(Table, ViewerFileListTest, ::testing::ValuesIn(kListCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ViewerFileList, UnreadableFolderGivesTheFileAlone)
{
    const QString path = QStringLiteral("/no-such-folder-here/x.jpg");
    const ViewerFileList list = BuildViewerFileList(path);
    // When the folder cannot be read, the list is just the given path, current at 0.
    EXPECT_EQ(list.paths, QStringList{path});
    EXPECT_EQ(list.current, 0);
}

TEST(ViewerFileList, FolderPartOfRootAndPlainNames)
{
    // A file at the root gives an empty folder, and a name with no slash comes back whole.
    EXPECT_EQ(FolderPart(QStringLiteral("/x.jpg")), QString());
    EXPECT_EQ(FolderPart(QStringLiteral("/a/b/x.jpg")), QStringLiteral("/a/b"));
    EXPECT_EQ(FolderPart(QStringLiteral("x.jpg")), QStringLiteral("x.jpg"));
}

} // namespace

#include "platform/shell/DesktopAssoc.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void WriteText(const QString& path, const QString& text)
{
    QDir().mkpath(CDesktopAssoc::ApplicationsFolder());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

DesktopAssocState State(const QStringList& types, bool folder = false, bool drive = false)
{
    DesktopAssocState state;
    state.exePath = QStringLiteral("/opt/lumrix/lumrixviewer");
    state.openMimeTypes = types;
    state.folderVerb = folder;
    state.driveVerb = drive;
    state.openName = QStringLiteral("使用Lumrix Viewer打开");
    state.editName = QStringLiteral("使用Lumrix Viewer编辑");
    state.browseName = QStringLiteral("使用Lumrix Viewer浏览");
    return state;
}

void ClearApplications()
{
    QDir(CDesktopAssoc::ApplicationsFolder()).removeRecursively();
}

struct MimeAppsCase {
    const char* name;
    const char* before;   // null: no mimeapps.list yet
    QStringList types;
    bool folder;
    bool drive;
    const char* after;
    bool restoredWhole;   // whether turning everything off gives back `before` byte for byte
};

class MimeAppsTest : public ::testing::TestWithParam<MimeAppsCase> {};

// Our entries go in front of a type's list and come out again without disturbing what other
// programs wrote; turning everything off gives back the file as it was.
TEST_P(MimeAppsTest, WritesAndUndoes)
{
    const MimeAppsCase& c = GetParam();
    ClearApplications();
    const QString list = CDesktopAssoc::MimeAppsListPath();
    if (c.before)
        WriteText(list, QString::fromUtf8(c.before));

    ASSERT_TRUE(CDesktopAssoc::Write(State(c.types, c.folder, c.drive)));
    EXPECT_EQ(ReadText(list), QString::fromUtf8(c.after));

    ASSERT_TRUE(CDesktopAssoc::Write(State({})));
    if (c.restoredWhole) {
        EXPECT_EQ(ReadText(list), QString::fromUtf8(c.before));
    }
    EXPECT_FALSE(ReadText(list).contains("lumrixviewer"));
    EXPECT_FALSE(QFile::exists(CDesktopAssoc::ApplicationsFolder() + "/" + CDesktopAssoc::kOpenDesktopId));
    EXPECT_FALSE(QFile::exists(CDesktopAssoc::ApplicationsFolder() + "/" + CDesktopAssoc::kBrowseDesktopId));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MimeAppsTest,
    ::testing::Values(
        MimeAppsCase{"NewFile", nullptr, {"image/jpeg", "image/png"}, false, false,
                     "[Default Applications]\nimage/jpeg=lumrixviewer.desktop;\nimage/png=lumrixviewer.desktop;\n\n"
                     "[Added Associations]\nimage/jpeg=lumrixviewer.desktop;\nimage/png=lumrixviewer.desktop;\n", false},
        MimeAppsCase{"FormerHandlerKeptBehind",
                     "# user's choices\n[Default Applications]\nimage/jpeg=other.desktop;\ntext/plain=editor.desktop;\n\n"
                     "[Added Associations]\nimage/jpeg=other.desktop;\n",
                     {"image/jpeg", "image/tiff"}, false, false,
                     "# user's choices\n[Default Applications]\nimage/jpeg=lumrixviewer.desktop;other.desktop;\n"
                     "text/plain=editor.desktop;\nimage/tiff=lumrixviewer.desktop;\n\n"
                     "[Added Associations]\nimage/jpeg=lumrixviewer.desktop;other.desktop;\n"
                     "image/tiff=lumrixviewer.desktop;\n", true},
        MimeAppsCase{"BrowseVerbsAreOfferedNotDefault", "[Default Applications]\ninode/directory=files.desktop;\n",
                     {}, true, true,
                     "[Default Applications]\ninode/directory=files.desktop;\n\n[Added Associations]\n"
                     "inode/directory=lumrixviewer-browse.desktop;\ninode/mount-point=lumrixviewer-browse.desktop;\n", false},
        MimeAppsCase{"RemovedByUserTakenOnAgain",
                     "[Removed Associations]\nimage/png=lumrixviewer.desktop;other.desktop;\n", {"image/png"}, false, false,
                     "[Removed Associations]\nimage/png=other.desktop;\n\n[Default Applications]\n"
                     "image/png=lumrixviewer.desktop;\n\n[Added Associations]\nimage/png=lumrixviewer.desktop;\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DesktopAssocTest, EntriesRunTheProgramWhateverItsPath)
{
    ClearApplications();
    DesktopAssocState state = State({"image/jpeg", "image/gif"}, true, false);
    state.exePath = QStringLiteral("/opt/my \"pics\" $HOME\\100%/lumrixviewer");
    ASSERT_TRUE(CDesktopAssoc::Write(state));

    const QString quoted = QStringLiteral("\"/opt/my \\\"pics\\\" \\$HOME\\\\100%%/lumrixviewer\"");
    EXPECT_EQ(CDesktopAssoc::QuoteExecArgument(state.exePath), quoted);
    // In the file the string value's own escaping doubles each backslash once more.
    QString inFile = quoted;
    inFile.replace(QLatin1String("\\"), QLatin1String("\\\\"));

    const QString open = ReadText(CDesktopAssoc::ApplicationsFolder() + "/" + CDesktopAssoc::kOpenDesktopId);
    EXPECT_TRUE(open.contains("\nExec=" + inFile + " %f\n")) << open.toStdString();
    EXPECT_TRUE(open.contains("\nExec=" + inFile + " /ed %f\n")) << open.toStdString();
    EXPECT_TRUE(open.contains("\nMimeType=image/jpeg;image/gif;\n"));
    EXPECT_TRUE(open.contains("\nName=使用Lumrix Viewer打开\n"));
    EXPECT_TRUE(open.contains("\nName=使用Lumrix Viewer编辑\n"));
    const QString browse = ReadText(CDesktopAssoc::ApplicationsFolder() + "/" + CDesktopAssoc::kBrowseDesktopId);
    EXPECT_TRUE(browse.contains("\nMimeType=inode/directory;\n")) << browse.toStdString();
    EXPECT_TRUE(browse.contains("\nName=使用Lumrix Viewer浏览\n"));
    ClearApplications();
}

TEST(DesktopAssocTest, ExtensionsMapToTheirPictureTypes)
{
    const struct {
        const char* extension;
        const char* type;
    } cases[] = {{".jpg", "image/jpeg"}, {".JPEG", "image/jpeg"}, {".png", "image/png"}, {".bmp", "image/bmp"},
                 {".tif", "image/tiff"}, {".gif", "image/gif"}, {".nosuchpictureformat", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(CDesktopAssoc::MimeTypeForExtension(c.extension), c.type) << c.extension;
}

} // namespace

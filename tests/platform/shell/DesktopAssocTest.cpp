/*
 * Checks what CDesktopAssoc::Write produces for a DesktopAssocState: desktop entries in the
 * applications folder, icons in the user's hicolor theme, and lines in mimeapps.list. It also
 * checks that writing a state with nothing turned on takes all of these away again. Most tests
 * begin with ClearApplications, so that files from an earlier test do not affect the next.
 * Expected mimeapps.list contents are compared as whole strings, so the order of sections and
 * lines matters as much as their content.
 */
#include "platform/shell/DesktopAssoc.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// An unreadable or missing file gives an empty string, so it compares equal to an empty file.
QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void WriteText(const QString& path, const QString& text)
{
    // Creates the parent folders first, because the applications folder has been deleted by
    // ClearApplications.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// Builds a state with a fixed program path, verb names and icon name. The defaults leave the
// folder and drive verbs off, so State({}) turns everything off.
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
    state.iconName = QStringLiteral("lumrixviewer");
    return state;
}

QString DataHome()
{
    // The user's writable data folder; the installed icons go under its icons folder.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// Removes every entry, installed icon and current mimeapps.list. The legacy copy is not removed
// here; DeprecatedCopyLosesOurLines writes that file itself.
void ClearApplications()
{
    QDir(CDesktopAssoc::ApplicationsFolder()).removeRecursively();
    QDir(DataHome() + "/icons").removeRecursively();
    QFile::remove(CDesktopAssoc::MimeAppsListPath());
}

struct MimeAppsCase {
    const char* name;
    const char* before;   // null: no mimeapps.list yet
    QStringList types;
    // folder and drive are passed to State as the state's folderVerb and driveVerb.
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
    // When before is null, no file is written, so Write has to create mimeapps.list itself.
    if (c.before)
        WriteText(list, QString::fromUtf8(c.before));

    ASSERT_TRUE(CDesktopAssoc::Write(State(c.types, c.folder, c.drive)));
    EXPECT_EQ(ReadText(list), QString::fromUtf8(c.after));

    // An empty state, with no types and no verbs, must undo everything the first Write added.
    ASSERT_TRUE(CDesktopAssoc::Write(State({})));
    // Only cases marked restoredWhole are compared byte for byte. For the others, only the removal
    // of our lines and entries is checked.
    if (c.restoredWhole) {
        EXPECT_EQ(ReadText(list), QString::fromUtf8(c.before));
    }
    // No line may still name one of the program's desktop ids, and none of the three entry files
    // may be left behind.
    EXPECT_FALSE(ReadText(list).contains("lumrixviewer"));
    EXPECT_FALSE(QFile::exists(CDesktopAssoc::ApplicationsFolder() + "/" + CDesktopAssoc::kOpenDesktopId));
    EXPECT_FALSE(QFile::exists(CDesktopAssoc::ApplicationsFolder() + "/" + CDesktopAssoc::kEditDesktopId));
    EXPECT_FALSE(QFile::exists(CDesktopAssoc::ApplicationsFolder() + "/" + CDesktopAssoc::kBrowseDesktopId));
}

// In FormerHandlerKeptBehind, image/jpeg=other.desktop; becomes
// lumrixviewer.desktop;other.desktop;, while text/plain stays untouched and the new image/tiff
// line goes at the end of its section. The folder and drive verbs only add lines under Added
// Associations. A removal the user made for our id is dropped, and other.desktop stays removed.
INSTANTIATE_TEST_SUITE_P(
    Cases, MimeAppsTest,
    ::testing::Values(
        MimeAppsCase{"NewFile", nullptr, {"image/jpeg", "image/png"}, false, false,
                     "[Default Applications]\nimage/jpeg=lumrixviewer.desktop;\nimage/png=lumrixviewer.desktop;\n\n"
                     "[Added Associations]\nimage/jpeg=lumrixviewer.desktop;lumrixviewer-edit.desktop;\n"
                     "image/png=lumrixviewer.desktop;lumrixviewer-edit.desktop;\n", false},
        MimeAppsCase{"FormerHandlerKeptBehind",
                     "# user's choices\n[Default Applications]\nimage/jpeg=other.desktop;\ntext/plain=editor.desktop;\n\n"
                     "[Added Associations]\nimage/jpeg=other.desktop;\n",
                     {"image/jpeg", "image/tiff"}, false, false,
                     "# user's choices\n[Default Applications]\nimage/jpeg=lumrixviewer.desktop;other.desktop;\n"
                     "text/plain=editor.desktop;\nimage/tiff=lumrixviewer.desktop;\n\n"
                     "[Added Associations]\nimage/jpeg=lumrixviewer.desktop;lumrixviewer-edit.desktop;other.desktop;\n"
                     "image/tiff=lumrixviewer.desktop;lumrixviewer-edit.desktop;\n", true},
        MimeAppsCase{"BrowseVerbsAreOfferedNotDefault", "[Default Applications]\ninode/directory=files.desktop;\n",
                     {}, true, true,
                     "[Default Applications]\ninode/directory=files.desktop;\n\n[Added Associations]\n"
                     "inode/directory=lumrixviewer-browse.desktop;\ninode/mount-point=lumrixviewer-browse.desktop;\n", false},
        MimeAppsCase{"RemovedByUserTakenOnAgain",
                     "[Removed Associations]\nimage/png=lumrixviewer.desktop;other.desktop;\n", {"image/png"}, false, false,
                     "[Removed Associations]\nimage/png=other.desktop;\n\n[Default Applications]\n"
                     "image/png=lumrixviewer.desktop;\n\n[Added Associations]\n"
                     "image/png=lumrixviewer.desktop;lumrixviewer-edit.desktop;\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The program path contains a space, quotes, a dollar sign, a backslash and a percent sign. The
// test checks that each of these is escaped in the entries' Exec lines.
TEST(DesktopAssocTest, EntriesRunTheProgramWhateverItsPath)
{
    ClearApplications();
    DesktopAssocState state = State({"image/jpeg", "image/gif"}, true, false);
    state.exePath = QStringLiteral("/opt/my \"pics\" $HOME\\100%/lumrixviewer");
    ASSERT_TRUE(CDesktopAssoc::Write(state));

    const QString quoted = QStringLiteral("\"/opt/my \\\"pics\\\" \\$HOME\\\\100%%/lumrixviewer\"");
    EXPECT_EQ(CDesktopAssoc::QuoteExecArgument(state.exePath), quoted);
    // A path with none of these characters stays unquoted.
    EXPECT_EQ(CDesktopAssoc::QuoteExecArgument("/opt/lumrix-2.0/lumrix_viewer"), "/opt/lumrix-2.0/lumrix_viewer");
    // A percent sign is still doubled when the path needs no quotes.
    EXPECT_EQ(CDesktopAssoc::QuoteExecArgument("/opt/100%/lumrixviewer"), "/opt/100%%/lumrixviewer");
    // In the file the string value's own escaping doubles each backslash once more.
    QString inFile = quoted;
    inFile.replace(QLatin1String("\\"), QLatin1String("\\\\"));

    const QString open = ReadText(CDesktopAssoc::ApplicationsFolder() + "/" + CDesktopAssoc::kOpenDesktopId);
    // The open entry passes the file as %f after the path. The edit entry below puts /ed before
    // %f.
    EXPECT_TRUE(open.contains("\nExec=" + inFile + " %f\n")) << open.toStdString();
    EXPECT_TRUE(open.contains("\nMimeType=image/jpeg;image/gif;\n"));
    EXPECT_TRUE(open.contains("\nName=使用Lumrix Viewer打开\n"));
    EXPECT_TRUE(open.contains("\nIcon=lumrixviewer\n"));
    // Editing is an application of its own, so that file managers list it for the types.
    const QString edit = ReadText(CDesktopAssoc::ApplicationsFolder() + "/" + CDesktopAssoc::kEditDesktopId);
    EXPECT_TRUE(edit.contains("\nExec=" + inFile + " /ed %f\n")) << edit.toStdString();
    EXPECT_TRUE(edit.contains("\nMimeType=image/jpeg;image/gif;\n"));
    EXPECT_TRUE(edit.contains("\nName=使用Lumrix Viewer编辑\n"));
    EXPECT_TRUE(edit.contains("\nNoDisplay=true\n"));
    const QString browse = ReadText(CDesktopAssoc::ApplicationsFolder() + "/" + CDesktopAssoc::kBrowseDesktopId);
    // The drive verb is off in this state, so the browse entry offers only inode/directory.
    EXPECT_TRUE(browse.contains("\nMimeType=inode/directory;\n")) << browse.toStdString();
    EXPECT_TRUE(browse.contains("\nName=使用Lumrix Viewer浏览\n"));
    ClearApplications();
}

// The icons go into the user's hicolor theme while any entry is there, and leave with the
// last one.
TEST(DesktopAssocTest, IconsFollowTheEntries)
{
    ClearApplications();
    lxtest::TempDir dir;
    lxtest::WriteFile(dir / "program.svg", "<svg/>");
    DesktopAssocState state = State({}, true, false);
    // Each icon is given as a context, a name and a source file. An svg is expected under
    // scalable/apps.
    state.icons = {{"apps", "lumrixviewer", QString::fromStdString((dir / "program.svg").string())}};
    const QString installed = DataHome() + "/icons/hicolor/scalable/apps/lumrixviewer.svg";
    EXPECT_EQ(CDesktopAssoc::IconPath(state.icons.first()), installed);

    ASSERT_TRUE(CDesktopAssoc::Write(state));
    EXPECT_EQ(ReadText(installed), "<svg/>");
    // With no types and the folder verb now off, no entry remains, so the icon is removed along
    // with the last one.
    state.folderVerb = false;
    ASSERT_TRUE(CDesktopAssoc::Write(state));
    EXPECT_FALSE(QFile::exists(installed));
}

// Older versions wrote to the deprecated copy in the applications folder; our lines leave it,
// the user's stay.
TEST(DesktopAssocTest, DeprecatedCopyLosesOurLines)
{
    ClearApplications();
    WriteText(CDesktopAssoc::LegacyMimeAppsListPath(),
              "[Default Applications]\nimage/png=lumrixviewer.desktop;other.desktop;\ntext/plain=editor.desktop;\n");
    ASSERT_TRUE(CDesktopAssoc::Write(State({"image/png"})));
    // Only our id leaves the legacy file; other.desktop and the text/plain line stay as they were.
    EXPECT_EQ(ReadText(CDesktopAssoc::LegacyMimeAppsListPath()),
              "[Default Applications]\nimage/png=other.desktop;\ntext/plain=editor.desktop;\n");
    // Our lines are written to the current mimeapps.list instead.
    EXPECT_TRUE(ReadText(CDesktopAssoc::MimeAppsListPath()).contains("image/png=lumrixviewer.desktop;\n"));
    ClearApplications();
}

TEST(DesktopAssocTest, ExtensionsMapToTheirPictureTypes)
{
    const struct {
        const char* extension;
        const char* type;
    } cases[] = {{".jpg", "image/jpeg"}, {".JPEG", "image/jpeg"}, {".png", "image/png"}, {".bmp", "image/bmp"},
                 {".tif", "image/tiff"}, {".gif", "image/gif"}, {".nosuchpictureformat", ""}};
    // The lookup ignores case, since .JPEG maps like .jpg. An unknown extension gives an empty
    // type.
    for (const auto& c : cases)
        EXPECT_EQ(CDesktopAssoc::MimeTypeForExtension(c.extension), c.type) << c.extension;
}

} // namespace

/*
 * Tests check how the viewer hooks into the shell: the registry items it writes for file types and
 * for folder and drive browse verbs, the desktop entries and mimeapps list kept beside them, the
 * error box of the registry string writer, and setting the wallpaper. Both fixtures delete the two
 * hive files and the applications folder before and after each test, so every test starts from
 * empty stores. Registry values are read back through Str, and desktop-side effects are checked by
 * reading the files written. Wallpaper tests fake a GNOME session and swap in a runner that only
 * records the arguments it is given.
 */
#include "app/ShellIntegration.h"

#include "app/ViewerApp.h"
#include "platform/kit/CxImage.h"
#include "platform/shell/DesktopAssoc.h"
#include "platform/shell/DesktopWallpaper.h"
#include "platform/shell/ShellInfo.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

namespace {

// Per-user FileExts prefix; an extension is appended directly, e.g. kFileExts + ".jpg".
const QString kFileExts = QStringLiteral("Software\\Microsoft\\windows\\CurrentVersion\\Explorer\\FileExts\\");

// Yields std::nullopt when the value is missing, so EXPECT_FALSE(Str(...)) checks absence; an
// empty name reads the key's default value.
std::optional<QString> Str(RegHive hive, const QString& key, const QString& name = QString())
{
    const std::optional<RegValue> value = RegistryStore::QueryValue(hive, key, name);
    return value ? value->ToString() : std::nullopt;
}

// A failed ASSERT here only leaves this helper, so the calling test records the failure but keeps
// running.
void SetStr(RegHive hive, const QString& key, const QString& name, const QString& text)
{
    ASSERT_TRUE(RegistryStore::SetValue(hive, key, name, RegValue::FromString(text)));
}

// Each hive is kept in one file at RegistryStore::FilePath, so deleting that file empties the
// hive.
void ClearAll()
{
    for (RegHive hive : {RegHive::ClassesRoot, RegHive::CurrentUser})
        QFile::remove(RegistryStore::FilePath(hive));
    QDir(CDesktopAssoc::ApplicationsFolder()).removeRecursively();
}

// Returns an empty string when the file cannot be opened, so a missing file reads as containing
// nothing.
QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Expected icon and command values use the running test binary's path, since that is the program
// being registered.
QString Exe()
{
    return QCoreApplication::applicationFilePath();
}

class ShellIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override { ClearAll(); }
    void TearDown() override { ClearAll(); }
};

class FileAssocRowTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { ClearAll(); }
    void TearDown() override { ClearAll(); }
};

// Every row writes the program's items for each of its extensions, shows as registered, is
// mirrored on the desktop, and unregistering takes it all back.
TEST_P(FileAssocRowTest, RegistersAndUnregisters)
{
    const int row = GetParam();
    // Must run before nIconIndex is read; row r is expected to get icon 14 + r, e.g. row 5 gets
    // 19, the index the JPEG tests pass by hand.
    FindFileAssocIconIndexes();
    const FileAssocEntry& entry = g_fileAssocEntries[row];
    EXPECT_EQ(entry.nIconIndex, 14 + row);
    const QStringList extensions = FileAssocEntryExtensions(row);
    ASSERT_FALSE(extensions.isEmpty());

    ApplyFileAssocEntry(row, TRUE);
    EXPECT_TRUE(IsFileAssocEntryRegistered(row));
    const QString mimeApps = ReadText(CDesktopAssoc::MimeAppsListPath());
    for (const QString& ext : extensions) {
        // ProgID is the fixed prefix followed by the extension, e.g. "LumrixViewer 2.0.jpg".
        const QString progId = "LumrixViewer 2.0" + ext;
        EXPECT_EQ(Str(RegHive::ClassesRoot, ext), progId);
        EXPECT_EQ(Str(RegHive::CurrentUser, kFileExts + ext), progId);
        EXPECT_EQ(Str(RegHive::ClassesRoot, progId), QString::fromLatin1(entry.szDescription));
        // Icon value has the form "path,index".
        EXPECT_EQ(Str(RegHive::ClassesRoot, progId + "\\DefaultIcon"), QStringLiteral("%1,%2").arg(Exe()).arg(14 + row));
        EXPECT_EQ(Str(RegHive::ClassesRoot, progId + "\\shell\\open"), QStringLiteral("使用Lumrix Viewer打开"));
        // Both the program and the %1 placeholder are quoted so paths with spaces survive; the
        // edit verb below adds /ed between them.
        EXPECT_EQ(Str(RegHive::ClassesRoot, progId + "\\shell\\open\\command"), "\"" + Exe() + "\" \"%1\"");
        EXPECT_EQ(Str(RegHive::ClassesRoot, progId + "\\shell\\LumrixViewerOpen"), QStringLiteral("使用Lumrix Viewer编辑"));
        EXPECT_EQ(Str(RegHive::ClassesRoot, progId + "\\shell\\LumrixViewerOpen\\command"),
                  "\"" + Exe() + "\" /ed \"%1\"");
        const QString type = CDesktopAssoc::MimeTypeForExtension(ext);
        // Extensions with no known MIME type have no mimeapps line to check.
        if (!type.isEmpty()) {
            EXPECT_TRUE(mimeApps.contains(type + "=lumrixviewer.desktop;")) << type.toStdString();
        }
    }

    ApplyFileAssocEntry(row, FALSE);
    EXPECT_FALSE(IsFileAssocEntryRegistered(row));
    for (const QString& ext : extensions) {
        // An empty optional never equals a QString, so this expects the default value to still
        // exist as an empty string.
        EXPECT_EQ(Str(RegHive::ClassesRoot, ext), QString());
        EXPECT_EQ(Str(RegHive::CurrentUser, kFileExts + ext), QString());
    }
    EXPECT_FALSE(ReadText(CDesktopAssoc::MimeAppsListPath()).contains("lumrixviewer"));
    // The shared desktop entry is removed once this row's extensions are unregistered.
    EXPECT_FALSE(QFile::exists(CDesktopAssoc::ApplicationsFolder() + "/lumrixviewer.desktop"));
}

// One test per row from 0 to kFileAssocEntryCount - 1, named after the row's szName, so names must
// be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Rows, FileAssocRowTest, ::testing::Range(0, kFileAssocEntryCount),
                         [](const auto& info) { return std::string(g_fileAssocEntries[info.param].szName); });

// The former handlers are kept while the program holds the type and come back afterwards,
// also after registering twice.
TEST_F(ShellIntegrationTest, FormerHandlersComeBack)
{
    // Seeds earlier handlers in both hives, including a Progid value under FileExts.
    SetStr(RegHive::ClassesRoot, ".jpg", "", "jpegfile");
    SetStr(RegHive::CurrentUser, kFileExts + ".jpg", "", "ACDSee.jpg");
    SetStr(RegHive::CurrentUser, kFileExts + ".jpg", "Progid", "Photos.jpg");

    // Registering twice must not overwrite the saved Previous Class with the program's own ProgID.
    for (int i = 0; i < 2; ++i)
        theApp.RegisterFileType(".jpg", "JPEG", 19);
    EXPECT_EQ(Str(RegHive::ClassesRoot, ".jpg", "Previous Class"), "jpegfile");
    EXPECT_EQ(Str(RegHive::CurrentUser, kFileExts + ".jpg", "Previous Class"), "ACDSee.jpg");
    EXPECT_EQ(Str(RegHive::CurrentUser, kFileExts + ".jpg", "prev_progid"), "Photos.jpg");
    // While registered the Progid value is moved aside into prev_progid.
    EXPECT_FALSE(Str(RegHive::CurrentUser, kFileExts + ".jpg", "Progid"));

    // FALSE restores the earlier handlers but leaves the ProgID key in place, as checked below.
    theApp.UnregisterFileType(".jpg", "JPEG", FALSE);
    EXPECT_EQ(Str(RegHive::ClassesRoot, ".jpg"), "jpegfile");
    EXPECT_FALSE(Str(RegHive::ClassesRoot, ".jpg", "Previous Class"));
    EXPECT_TRUE(RegistryStore::KeyExists(RegHive::ClassesRoot, "LumrixViewer 2.0.jpg"));
    EXPECT_EQ(Str(RegHive::CurrentUser, kFileExts + ".jpg"), "ACDSee.jpg");
    EXPECT_EQ(Str(RegHive::CurrentUser, kFileExts + ".jpg", "Progid"), "Photos.jpg");
    EXPECT_FALSE(Str(RegHive::CurrentUser, kFileExts + ".jpg", "prev_progid"));
    EXPECT_FALSE(Str(RegHive::CurrentUser, kFileExts + ".jpg", "Previous Class"));

    // With the delete flag the ProgID goes too.
    theApp.RegisterFileType(".jpg", "JPEG", 19);
    theApp.UnregisterFileType(".jpg", "JPEG", TRUE);
    EXPECT_FALSE(RegistryStore::KeyExists(RegHive::ClassesRoot, "LumrixViewer 2.0.jpg"));
}

TEST_F(ShellIntegrationTest, OtherProgramsTypesAreLeftAlone)
{
    SetStr(RegHive::ClassesRoot, ".png", "", "pngfile");
    SetStr(RegHive::CurrentUser, kFileExts + ".png", "", "Viewer.png");
    // A FileExts key without a default only gets the ProgID as its default.
    SetStr(RegHive::CurrentUser, kFileExts + ".gif", "Progid", "Photos.gif");

    theApp.RegisterFileType(".gif", "CompuServe GIF", 15);
    EXPECT_EQ(Str(RegHive::CurrentUser, kFileExts + ".gif"), "LumrixViewer 2.0.gif");
    // With no default on the key, Progid stays where it is and no prev_progid is made.
    EXPECT_EQ(Str(RegHive::CurrentUser, kFileExts + ".gif", "Progid"), "Photos.gif");
    EXPECT_FALSE(Str(RegHive::CurrentUser, kFileExts + ".gif", "prev_progid"));

    // .png was never registered by the program, so its handlers must survive unregistering every
    // row.
    UnregisterAllFileTypes();
    EXPECT_EQ(Str(RegHive::ClassesRoot, ".png"), "pngfile");
    EXPECT_EQ(Str(RegHive::CurrentUser, kFileExts + ".png"), "Viewer.png");
    EXPECT_EQ(Str(RegHive::ClassesRoot, ".gif"), QString());
    for (int row = 0; row < kFileAssocEntryCount; ++row)
        EXPECT_FALSE(IsFileAssocEntryRegistered(row));
}

// A row counts as registered only when all of its extensions are.
TEST_F(ShellIntegrationTest, RowNeedsEveryExtension)
{
    // Row 5 is the JPEG row with the five extensions listed below.
    const int jpegRow = 5;
    const QStringList extensions = FileAssocEntryExtensions(jpegRow);
    EXPECT_EQ(extensions, (QStringList{".jpg", ".jpeg", ".jpe", ".jif", ".jfif"}));
    // Registers only the first four, leaving ".jfif" out.
    for (const QString& ext : extensions.mid(0, 4))
        theApp.RegisterFileType(ext, "JPEG", 19);
    EXPECT_FALSE(IsFileAssocEntryRegistered(jpegRow));
    // Upper-case ".JFIF" completes the row, so extensions are matched without regard to case.
    theApp.RegisterFileType(".JFIF", "JPEG", 19);
    EXPECT_TRUE(IsFileAssocEntryRegistered(jpegRow));
}

TEST_F(ShellIntegrationTest, BrowseVerbsOnFoldersAndDrives)
{
    // TRUE selects the Directory key and inode/directory, FALSE the Drive key and
    // inode/mount-point.
    const struct {
        BOOL folder;
        const char* key;
        const char* type;
    } cases[] = {{TRUE, "Directory\\shell\\LumrixViewerBrowse", "inode/directory"},
                 {FALSE, "Drive\\shell\\LumrixViewerBrowse", "inode/mount-point"}};
    // Both verbs share one desktop entry; each case turns its verb off again, so the file is
    // expected gone after each.
    const QString browseEntry = CDesktopAssoc::ApplicationsFolder() + "/lumrixviewer-browse.desktop";
    for (const auto& c : cases) {
        EXPECT_FALSE(theApp.HasBrowseWithVerb(c.folder));
        theApp.SetBrowseWithVerb(c.folder, TRUE);
        EXPECT_TRUE(theApp.HasBrowseWithVerb(c.folder));
        // Turning one verb on must not make the other report as present.
        EXPECT_FALSE(theApp.HasBrowseWithVerb(!c.folder));
        EXPECT_EQ(Str(RegHive::ClassesRoot, c.key), QStringLiteral("使用Lumrix Viewer浏览"));
        EXPECT_EQ(Str(RegHive::ClassesRoot, QString(c.key) + "\\command"), "\"" + Exe() + "\" \"%1\"");
        EXPECT_TRUE(ReadText(browseEntry).contains(QString("MimeType=") + c.type + ";"));

        theApp.SetBrowseWithVerb(c.folder, FALSE);
        EXPECT_FALSE(theApp.HasBrowseWithVerb(c.folder));
        EXPECT_FALSE(RegistryStore::KeyExists(RegHive::ClassesRoot, c.key));
        EXPECT_FALSE(QFile::exists(browseEntry));
    }
}

// Clicks the registry error box away and keeps its caption.
QString CatchErrorBox(const std::function<void()>& action)
{
    QString caption;
    // A zero timer fires once an event loop runs, here the loop of the modal box that action
    // opens; if no QMessageBox is active then, nothing is clicked and the caption stays empty.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            caption = box->windowTitle();
            box->button(QMessageBox::Ok)->click();
        }
    });
    action();
    return caption;
}

// The writer stores the text without its NUL; a failure is shown even when the store left no
// system error behind.
TEST_F(ShellIntegrationTest, WriteRegStringStoresAndReports)
{
    ASSERT_TRUE(WriteRegString(RegHive::CurrentUser, "Control Panel\\Desktop", "TileWallpaper", "1"));
    const std::optional<RegValue> value = RegistryStore::QueryValue(RegHive::CurrentUser, "Control Panel\\Desktop", "TileWallpaper");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, REG_SZ);
    // The REG_SZ data is expected as two bytes: '1' followed by a zero byte.
    EXPECT_EQ(value->data, QByteArray("1\0", 2));

    bool ok = true;
    // A newline in the key name makes the store fail; the caption carries EIO as the error number.
    const QString caption = CatchErrorBox([&] { ok = WriteRegString(RegHive::CurrentUser, "Bad\nKey", "v", "x"); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(caption, QStringLiteral("Utility Class Error in SetRegString (%1)").arg(EIO));
}

// Runs `action` as if on GNOME, with a runner that records each program's arguments and
// succeeds.
QList<QStringList> RunOnFakeGnome(const std::function<void()>& action)
{
    // The desktop variable is restored afterwards so later tests see the real session.
    const QByteArray saved = qgetenv("XDG_CURRENT_DESKTOP");
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    QList<QStringList> started;
    // The program name is ignored; returning true makes every launch count as a success.
    CDesktopWallpaper::SetRunner([&](const QString&, const QStringList& arguments) {
        started << arguments;
        return true;
    });
    action();
    // An empty function resets the runner after action.
    CDesktopWallpaper::SetRunner({});
    qputenv("XDG_CURRENT_DESKTOP", saved);
    return started;
}

struct WallpaperCase {
    const char* label;
    const char* source;   // file name written in the source folder
    DWORD format;         // the kit's format it is written in; 0: not a picture
    int style;
    const char* tile;
    const char* wallpaperStyle;
    const char* options;  // the GNOME picture-options asked for
};

// Makes gtest print the label instead of the struct's raw bytes.
void PrintTo(const WallpaperCase& c, std::ostream* os)
{
    *os << c.label;
}

class WallpaperTest : public ShellIntegrationTest, public ::testing::WithParamInterface<WallpaperCase> {};

// The picture becomes "lx_paper.bmp" in the program's data folder, the style goes to the
// registry, and the desktop is handed the stored file.
TEST_P(WallpaperTest, StoresPictureStyleAndTellsTheDesktop)
{
    const WallpaperCase& c = GetParam();
    // Only cases with a real picture expect SetWallpaper to succeed.
    const BOOL result = c.format != 0 ? TRUE : FALSE;
    const QString target = QDir(GetSpecialFolderPath(CSIDL_WINDOWS)).filePath("lx_paper.bmp");
    QFile::remove(target);
    // Clears any stale target and makes sure the data folder exists before writing.
    QDir().mkpath(GetSpecialFolderPath(CSIDL_WINDOWS));
    lxtest::TempDir dir;
    const std::filesystem::path source = dir / c.source;
    if (c.format != 0) {
        CxImage picture;
        ASSERT_TRUE(picture.Create(12, 7, 24));
        ASSERT_TRUE(picture.Save(source, c.format));
    } else {
        lxtest::WriteFile(source, "not a picture");
        // A former wallpaper is seeded so the test can see that a failed load leaves it untouched.
        lxtest::WriteFile(target.toStdString(), "BM former wallpaper");
    }

    const QList<QStringList> started = RunOnFakeGnome(
        [&] { EXPECT_EQ(theApp.SetWallpaper(QString::fromStdString(source.string()), c.style, FALSE), result); });

    if (c.format != 0) {
        CxImage stored;
        // Every source format is expected back as a 12 by 7 BMP.
        ASSERT_TRUE(stored.Load(target.toStdString(), CXIMAGE_FORMAT_BMP));
        EXPECT_EQ(stored.GetWidth(), 12u);
        EXPECT_EQ(stored.GetHeight(), 7u);
    } else {
        EXPECT_EQ(lxtest::ReadFile(target.toStdString()), "BM former wallpaper");
    }
    // The style values are expected even when the picture could not be read.
    EXPECT_EQ(Str(RegHive::CurrentUser, "Control Panel\\Desktop", "TileWallpaper"), c.tile);
    EXPECT_EQ(Str(RegHive::CurrentUser, "Control Panel\\Desktop", "WallpaperStyle"), c.wallpaperStyle);
    // Three launches are expected in every case, the failed one included; only the first two are
    // inspected.
    ASSERT_EQ(started.size(), 3);
    EXPECT_EQ(started[0].last(), c.options);
    EXPECT_EQ(started[1].last(), QUrl::fromLocalFile(target).toString(QUrl::FullyEncoded));
}

// Style 0 gives tile "1", style "1" and "wallpaper"; 1 gives "0", "1", "centered"; 2 gives "0",
// "2", "stretched"; an unknown 9 falls back to stretched.
INSTANTIATE_TEST_SUITE_P(
    Styles, WallpaperTest,
    ::testing::Values(WallpaperCase{"JpegCentred", "photo.jpg", CXIMAGE_FORMAT_JPG, 1, "0", "1", "centered"},
                      WallpaperCase{"BmpTiled", "plain.bmp", CXIMAGE_FORMAT_BMP, 0, "1", "1", "wallpaper"},
                      WallpaperCase{"PngStretched", "image.png", CXIMAGE_FORMAT_PNG, 2, "0", "2", "stretched"},
                      WallpaperCase{"UnknownStyleStretches", "unknown style.png", CXIMAGE_FORMAT_PNG, 9, "0", "2",
                                    "stretched"},
                      WallpaperCase{"UnreadableKeepsFormerFile", "broken.jpg", 0, 1, "0", "1", "centered"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ShellIntegrationTest, RestoreGoesBackToTheDesktopDefault)
{
    // With TRUE the path is never read, so a missing file still succeeds; an empty path with FALSE
    // also resets.
    const QList<QStringList> started = RunOnFakeGnome([] {
        EXPECT_TRUE(theApp.SetWallpaper("/no/such/picture.jpg", 1, TRUE));
        EXPECT_TRUE(theApp.SetWallpaper(QString(), 0, FALSE));
    });
    // Three launches per call, six in all, and each must be a reset.
    ASSERT_EQ(started.size(), 6);
    for (const QStringList& arguments : started)
        EXPECT_EQ(arguments.value(0), "reset");
    // Restoring removes the whole Desktop key rather than only its values.
    EXPECT_FALSE(RegistryStore::KeyExists(RegHive::CurrentUser, "Control Panel\\Desktop"));
}

} // namespace

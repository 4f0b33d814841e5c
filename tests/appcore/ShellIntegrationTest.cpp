/*
 * Checks shell integration against a registry store kept in files and against the desktop's own
 * files: the mimeapps list, the .desktop entries and the themed icons. File-association rows
 * register and unregister each of their extensions, keep and restore the handlers that were there
 * before, and leave other programs' types alone. Browse verbs for folders and drives, and
 * WriteRegString with its error box, are checked too. Wallpaper setting and restoring run with the
 * desktop's settings programs faked, checking the stored bitmap, the registry styles and the exact
 * program calls for GNOME and Plasma. The fixtures wipe all of these stores before and after each
 * test, so every test starts from nothing.
 */
#include "appcore/ShellIntegration.h"

#include "appcore/ViewerApp.h"
#include "platform/framework/core/Profile.h"
#include "platform/kit/CxImage.h"
#include "platform/shell/DesktopAssoc.h"
#include "platform/shell/DesktopWallpaper.h"
#include "platform/shell/ShellInfo.h"
#include "support/FakeDesktopPrograms.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace {

// Per-user extension key prefix; it ends in a backslash so an extension such as ".jpg" can be
// appended directly.
const QString kFileExts = QStringLiteral("Software\\Microsoft\\windows\\CurrentVersion\\Explorer\\FileExts\\");

// Returns nullopt when the value is absent, so a missing value can be told apart from an empty
// one; an empty name reads the key's default value.
std::optional<QString> Str(RegHive hive, const QString& key, const QString& name = QString())
{
    const std::optional<RegValue> value = RegistryStore::QueryValue(hive, key, name);
    return value ? value->ToString() : std::nullopt;
}

void SetStr(RegHive hive, const QString& key, const QString& name, const QString& text)
{
    // An ASSERT inside a void helper returns only from the helper, not from the calling test.
    ASSERT_TRUE(RegistryStore::SetValue(hive, key, name, RegValue::FromString(text)));
}

void ClearAll()
{
    // Removes both hive files, the .desktop entries, the mimeapps list and the user icon folder,
    // everything registration can write.
    for (RegHive hive : {RegHive::ClassesRoot, RegHive::CurrentUser})
        QFile::remove(RegistryStore::FilePath(hive));
    QDir(CDesktopAssoc::ApplicationsFolder()).removeRecursively();
    QFile::remove(CDesktopAssoc::MimeAppsListPath());
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/icons").removeRecursively();
}

QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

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
    // Fills each row's icon index; the next check expects row n to use icon 14 + n.
    FindFileAssocIconIndexes();
    const FileAssocEntry& entry = g_fileAssocEntries[row];
    EXPECT_EQ(entry.nIconIndex, 14 + row);
    // The index the registry store keeps names the row's themed icon, which is installed.
    const DesktopIcon icon{"mimetypes", FileTypeIconNameAt(entry.nIconIndex), {}};
    EXPECT_EQ(icon.name, "lumrixviewer-" + QString(entry.szName).toLower());
    EXPECT_FALSE(FileTypeIcon(entry.nIconIndex).isNull());
    const QStringList extensions = FileAssocEntryExtensions(row);
    ASSERT_FALSE(extensions.isEmpty());

    ApplyFileAssocEntry(row, TRUE);
    EXPECT_TRUE(IsFileAssocEntryRegistered(row));
    // A row whose types the desktop does not know has nothing on the desktop to show them by.
    const bool onDesktop = !CDesktopAssoc::MimeTypeForExtension(extensions.first()).isEmpty();
    EXPECT_EQ(QFile::exists(CDesktopAssoc::IconPath(icon)), onDesktop);
    EXPECT_EQ(QFile::exists(CDesktopAssoc::IconPath({"apps", "lumrixviewer", {}})), onDesktop);
    const QString mimeApps = ReadText(CDesktopAssoc::MimeAppsListPath());
    for (const QString& ext : extensions) {
        // The ProgID is the fixed prefix plus the extension, e.g. ".png" becomes "LumrixViewer
        // 2.0.png".
        const QString progId = "LumrixViewer 2.0" + ext;
        EXPECT_EQ(Str(RegHive::ClassesRoot, ext), progId);
        EXPECT_EQ(Str(RegHive::CurrentUser, kFileExts + ext), progId);
        EXPECT_EQ(Str(RegHive::ClassesRoot, progId), QString::fromLatin1(entry.szDescription));
        // The icon is given as "program path,index" with the row's index.
        EXPECT_EQ(Str(RegHive::ClassesRoot, progId + "\\DefaultIcon"), QStringLiteral("%1,%2").arg(Exe()).arg(14 + row));
        EXPECT_EQ(Str(RegHive::ClassesRoot, progId + "\\shell\\open"), QStringLiteral("使用Lumrix Viewer打开"));
        EXPECT_EQ(Str(RegHive::ClassesRoot, progId + "\\shell\\open\\command"), "\"" + Exe() + "\" \"%1\"");
        EXPECT_EQ(Str(RegHive::ClassesRoot, progId + "\\shell\\LumrixViewerOpen"), QStringLiteral("使用Lumrix Viewer编辑"));
        // The edit verb runs the same program with /ed before the quoted file.
        EXPECT_EQ(Str(RegHive::ClassesRoot, progId + "\\shell\\LumrixViewerOpen\\command"),
                  "\"" + Exe() + "\" /ed \"%1\"");
        const QString type = CDesktopAssoc::MimeTypeForExtension(ext);
        // Only extensions with a known MIME type get a mimeapps line naming the program's .desktop
        // entry.
        if (!type.isEmpty()) {
            EXPECT_TRUE(mimeApps.contains(type + "=lumrixviewer.desktop;")) << type.toStdString();
        }
    }

    ApplyFileAssocEntry(row, FALSE);
    EXPECT_FALSE(IsFileAssocEntryRegistered(row));
    for (const QString& ext : extensions) {
        // Comparing an optional with QString() passes only when the value exists and is empty, so
        // unregistering leaves an empty default rather than deleting it.
        EXPECT_EQ(Str(RegHive::ClassesRoot, ext), QString());
        EXPECT_EQ(Str(RegHive::CurrentUser, kFileExts + ext), QString());
    }
    EXPECT_FALSE(ReadText(CDesktopAssoc::MimeAppsListPath()).contains("lumrixviewer"));
    EXPECT_FALSE(QFile::exists(CDesktopAssoc::ApplicationsFolder() + "/lumrixviewer.desktop"));
    EXPECT_FALSE(QFile::exists(CDesktopAssoc::IconPath(icon)));
}

// One test per row, named after the row's szName.
INSTANTIATE_TEST_SUITE_P(Rows, FileAssocRowTest, ::testing::Range(0, kFileAssocEntryCount),
                         [](const auto& info) { return std::string(g_fileAssocEntries[info.param].szName); });

// The former handlers are kept while the program holds the type and come back afterwards,
// also after registering twice.
TEST_F(ShellIntegrationTest, FormerHandlersComeBack)
{
    // Former handlers: the class default, the user's FileExts default and the user's Progid value.
    SetStr(RegHive::ClassesRoot, ".jpg", "", "jpegfile");
    SetStr(RegHive::CurrentUser, kFileExts + ".jpg", "", "ACDSee.jpg");
    SetStr(RegHive::CurrentUser, kFileExts + ".jpg", "Progid", "Photos.jpg");

    // Registering twice must not overwrite the saved former values with the program's own ProgID;
    // all three still hold the originals.
    for (int i = 0; i < 2; ++i)
        theApp.RegisterFileType(".jpg", "JPEG", 19);
    EXPECT_EQ(Str(RegHive::ClassesRoot, ".jpg", "Previous Class"), "jpegfile");
    EXPECT_EQ(Str(RegHive::CurrentUser, kFileExts + ".jpg", "Previous Class"), "ACDSee.jpg");
    EXPECT_EQ(Str(RegHive::CurrentUser, kFileExts + ".jpg", "prev_progid"), "Photos.jpg");
    // While the program holds the type, the user's Progid is moved to prev_progid and the value
    // itself removed.
    EXPECT_FALSE(Str(RegHive::CurrentUser, kFileExts + ".jpg", "Progid"));

    // FALSE keeps the ProgID key; only the extension keys get their former values back and lose
    // the saved copies.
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

    // Registering .gif sets the FileExts default to the ProgID but keeps the existing Progid, with
    // nothing moved to prev_progid.
    theApp.RegisterFileType(".gif", "CompuServe GIF", 15);
    EXPECT_EQ(Str(RegHive::CurrentUser, kFileExts + ".gif"), "LumrixViewer 2.0.gif");
    EXPECT_EQ(Str(RegHive::CurrentUser, kFileExts + ".gif", "Progid"), "Photos.gif");
    EXPECT_FALSE(Str(RegHive::CurrentUser, kFileExts + ".gif", "prev_progid"));

    // .png was never registered here, so its foreign handlers stay; .gif ends with an empty
    // default, and no row reports as registered.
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
    // Row 5 is the JPEG row with five extensions; registering the first four is not enough.
    const int jpegRow = 5;
    const QStringList extensions = FileAssocEntryExtensions(jpegRow);
    EXPECT_EQ(extensions, (QStringList{".jpg", ".jpeg", ".jpe", ".jif", ".jfif"}));
    for (const QString& ext : extensions.mid(0, 4))
        theApp.RegisterFileType(ext, "JPEG", 19);
    EXPECT_FALSE(IsFileAssocEntryRegistered(jpegRow));
    // The upper-case ".JFIF" completes the row, so extensions match regardless of case.
    theApp.RegisterFileType(".JFIF", "JPEG", 19);
    EXPECT_TRUE(IsFileAssocEntryRegistered(jpegRow));
}

TEST_F(ShellIntegrationTest, BrowseVerbsOnFoldersAndDrives)
{
    const struct {
        BOOL folder;
        const char* key;
        const char* type;
    } cases[] = {{TRUE, "Directory\\shell\\LumrixViewerBrowse", "inode/directory"},
                 {FALSE, "Drive\\shell\\LumrixViewerBrowse", "inode/mount-point"}};
    const QString browseEntry = CDesktopAssoc::ApplicationsFolder() + "/lumrixviewer-browse.desktop";
    // Each case turns the verb on and then off again, so the shared browse entry holds only that
    // case's type when checked.
    for (const auto& c : cases) {
        EXPECT_FALSE(theApp.HasBrowseWithVerb(c.folder));
        theApp.SetBrowseWithVerb(c.folder, TRUE);
        EXPECT_TRUE(theApp.HasBrowseWithVerb(c.folder));
        // Enabling one verb does not make the other report as present.
        EXPECT_FALSE(theApp.HasBrowseWithVerb(!c.folder));
        EXPECT_EQ(Str(RegHive::ClassesRoot, c.key), QStringLiteral("使用Lumrix Viewer浏览"));
        EXPECT_EQ(Str(RegHive::ClassesRoot, QString(c.key) + "\\command"), "\"" + Exe() + "\" \"%1\"");
        EXPECT_TRUE(ReadText(browseEntry).contains(QString("MimeType=") + c.type + ";"));

        theApp.SetBrowseWithVerb(c.folder, FALSE);
        EXPECT_FALSE(theApp.HasBrowseWithVerb(c.folder));
        EXPECT_FALSE(RegistryStore::KeyExists(RegHive::ClassesRoot, c.key));
        // Turning the verb off removes both the registry key and the browse .desktop entry.
        EXPECT_FALSE(QFile::exists(browseEntry));
    }
}

// Clicks the next message box away and keeps its caption and text.
struct CaughtBox {
    QString caption;
    QString text;
};

CaughtBox CatchBox(const std::function<void()>& action)
{
    CaughtBox caught;
    // The zero timer fires once the action's modal box runs its event loop; it records the active
    // box and presses Ok. Without a box, caught stays empty.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            caught = {box->windowTitle(), box->text()};
            box->button(QMessageBox::Ok)->click();
        }
    });
    action();
    return caught;
}

// The writer stores the text without its NUL; a failure is shown even when the store left no
// system error behind.
TEST_F(ShellIntegrationTest, WriteRegStringStoresAndReports)
{
    ASSERT_TRUE(WriteRegString(RegHive::CurrentUser, "Control Panel\\Desktop", "TileWallpaper", "1"));
    const std::optional<RegValue> value = RegistryStore::QueryValue(RegHive::CurrentUser, "Control Panel\\Desktop", "TileWallpaper");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, REG_SZ);
    // The stored data is the byte '1' followed by one zero byte, two bytes in all.
    EXPECT_EQ(value->data, QByteArray("1\0", 2));

    bool ok = true;
    // A newline in the key name makes the store refuse the write; the caption carries EIO even
    // without a system error.
    const QString caption = CatchBox([&] { ok = WriteRegString(RegHive::CurrentUser, "Bad\nKey", "v", "x"); }).caption;
    EXPECT_FALSE(ok);
    EXPECT_EQ(caption, QStringLiteral("Utility Class Error in SetRegString (%1)").arg(EIO));
}

// Runs `action` as if on the desktop, with its settings programs faked; the programs' calls.
QStringList RunOnFakeDesktop(const char* desktop, const std::function<void()>& action)
{
    // The fake programs record every call as "program|arg|..." for as long as this object lives,
    // which covers the whole action.
    lxtest::FakeDesktopPrograms programs;
    const QByteArray saved = qgetenv("XDG_CURRENT_DESKTOP");
    // The desktop is chosen from XDG_CURRENT_DESKTOP; the former value is put back afterwards.
    qputenv("XDG_CURRENT_DESKTOP", desktop);
    action();
    qputenv("XDG_CURRENT_DESKTOP", saved);
    return programs.Calls();
}

struct WallpaperCase {
    const char* label;
    const char* source;   // file name written in the source folder
    DWORD format;         // the kit's format it is written in; 0: not a picture
    bool formerFile;      // whether an "lx_paper.bmp" is there already
    // Style number passed to SetWallpaper. 1 stores TileWallpaper "0" with WallpaperStyle "1", 0
    // stores "1" and "1", 2 stores "0" and "2", and any other number is stored like 2.
    int style;
    const char* tile;     // stored styles; null: none stored
    const char* wallpaperStyle;
    const char* options;  // the GNOME picture-options asked for; null: the desktop is not told
};

// Lets gtest print a case by its label.
void PrintTo(const WallpaperCase& c, std::ostream* os)
{
    *os << c.label;
}

class WallpaperTest : public ShellIntegrationTest, public ::testing::WithParamInterface<WallpaperCase> {};

// The picture becomes "lx_paper.bmp" in the program's data folder, the style goes to the
// registry, and the desktop is handed the stored file. A picture that cannot be read changes
// nothing, so the desktop is never pointed at a missing or stale file, and the reason is shown.
TEST_P(WallpaperTest, StoresPictureStyleAndTellsTheDesktop)
{
    const WallpaperCase& c = GetParam();
    const bool readable = c.format != 0;
    const QString target = QDir(GetSpecialFolderPath(CSIDL_WINDOWS)).filePath("lx_paper.bmp");
    QFile::remove(target);
    // The data folder may not exist yet in a fresh environment, and the stored bitmap is written
    // there.
    QDir().mkpath(GetSpecialFolderPath(CSIDL_WINDOWS));
    if (c.formerFile)
        lxtest::WriteFile(target.toStdString(), "BM former wallpaper");
    lxtest::TempDir dir;
    const std::filesystem::path source = dir / c.source;
    if (readable) {
        CxImage picture;
        ASSERT_TRUE(picture.Create(12, 7, 24));
        ASSERT_TRUE(picture.Save(source, c.format));
    } else {
        lxtest::WriteFile(source, "not a picture");
    }

    const QString path = QString::fromStdString(source.string());
    QString shown;
    const QStringList calls = RunOnFakeDesktop("GNOME", [&] {
        // The third argument is FALSE, so this sets a picture rather than restoring.
        EXPECT_EQ(theApp.SetWallpaper(path, c.style, FALSE), readable ? TRUE : FALSE);
        if (!readable)
            shown = CatchBox([] { theApp.ShowWallpaperError(nullptr); }).text;
    });

    if (readable) {
        CxImage stored;
        ASSERT_TRUE(stored.Load(target.toStdString(), CXIMAGE_FORMAT_BMP));
        EXPECT_EQ(stored.GetWidth(), 12u);
        EXPECT_EQ(stored.GetHeight(), 7u);
        // Three calls are made; the first sets the picture options and the second points the
        // picture URI at the stored file as an encoded file URL.
        ASSERT_EQ(calls.size(), 3);
        EXPECT_EQ(calls[0], QStringLiteral("gsettings|set|org.gnome.desktop.background|picture-options|") + c.options);
        EXPECT_EQ(calls[1], "gsettings|set|org.gnome.desktop.background|picture-uri|"
                                + QUrl::fromLocalFile(target).toString(QUrl::FullyEncoded));
    } else {
        // An unreadable picture leaves a former file byte for byte, creates none where there was
        // none, calls no program, and the message names the path.
        EXPECT_EQ(QFile::exists(target), c.formerFile);
        if (c.formerFile) {
            EXPECT_EQ(lxtest::ReadFile(target.toStdString()), "BM former wallpaper");
        }
        EXPECT_TRUE(calls.isEmpty()) << calls.join('\n').toStdString();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("无法读取图片 ") + path + QStringLiteral("：")))
            << shown.toStdString();
    }
    // Styles are stored only when the picture was readable; otherwise neither value exists.
    EXPECT_EQ(Str(RegHive::CurrentUser, "Control Panel\\Desktop", "TileWallpaper"),
              c.tile ? std::optional<QString>(c.tile) : std::nullopt);
    EXPECT_EQ(Str(RegHive::CurrentUser, "Control Panel\\Desktop", "WallpaperStyle"),
              c.wallpaperStyle ? std::optional<QString>(c.wallpaperStyle) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, WallpaperTest,
    ::testing::Values(
        WallpaperCase{"JpegCentred", "photo.jpg", CXIMAGE_FORMAT_JPG, false, 1, "0", "1", "centered"},
        WallpaperCase{"BmpTiled", "plain.bmp", CXIMAGE_FORMAT_BMP, false, 0, "1", "1", "wallpaper"},
        WallpaperCase{"PngStretchedOverFormer", "image.png", CXIMAGE_FORMAT_PNG, true, 2, "0", "2", "stretched"},
        WallpaperCase{"UnknownStyleStretches", "unknown style.png", CXIMAGE_FORMAT_PNG, false, 9, "0", "2", "stretched"},
        WallpaperCase{"UnreadableKeepsFormerFile", "broken.jpg", 0, true, 1, nullptr, nullptr, nullptr},
        WallpaperCase{"UnreadableWithoutFormerFile", "broken.png", 0, false, 1, nullptr, nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ShellIntegrationTest, RestoreGoesBackToTheDesktopDefault)
{
    const QStringList calls = RunOnFakeDesktop("GNOME", [] {
        // With the restore flag TRUE, the missing picture path does not matter and the call
        // succeeds. Together with the empty-path call that follows, it makes six calls, every one
        // a gsettings reset.
        EXPECT_TRUE(theApp.SetWallpaper("/no/such/picture.jpg", 1, TRUE));
        EXPECT_TRUE(theApp.SetWallpaper(QString(), 0, FALSE));
    });
    ASSERT_EQ(calls.size(), 6);
    for (const QString& call : calls)
        EXPECT_TRUE(call.startsWith("gsettings|reset|")) << call.toStdString();
    // Restoring also removes the whole desktop settings key from the registry.
    EXPECT_FALSE(RegistryStore::KeyExists(RegHive::CurrentUser, "Control Panel\\Desktop"));
}

// Plasma has no default to go back to: the picture it showed before the program's first one
// is kept and brought back by restoring, once.
TEST_F(ShellIntegrationTest, PlasmaRestoresThePictureItShowedBefore)
{
    const std::string appletsrc = (QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                                   + "/plasma-org.kde.plasma.desktop-appletsrc")
                                      .toStdString();
    // The former Plasma picture is a folder shown with FillMode=1; the restore call later
    // re-applies it with preserveAspectFit.
    lxtest::WriteFile(appletsrc, "[Containments][1][Wallpaper][org.kde.image][General]\nFillMode=1\n"
                                 "Image=file:///usr/share/wallpapers/Flow/\n");
    lxtest::TempDir dir;
    CxImage picture;
    ASSERT_TRUE(picture.Create(4, 4, 24));
    ASSERT_TRUE(picture.Save(dir / "a.png", CXIMAGE_FORMAT_PNG));
    const QString path = QString::fromStdString((dir / "a.png").string());
    const QString target = QDir(GetSpecialFolderPath(CSIDL_WINDOWS)).filePath("lx_paper.bmp");

    QString shown;
    const QStringList calls = RunOnFakeDesktop("KDE", [&] {
        // WALLPAPER_TILE maps to Plasma's "tile" and WALLPAPER_CENTER to "pad", both applied to
        // the stored bitmap.
        EXPECT_TRUE(theApp.SetWallpaper(path, WALLPAPER_TILE, FALSE));
        // Plasma now shows ours; a second picture keeps the first former one.
        lxtest::WriteFile(appletsrc, "[Containments][1][Wallpaper][org.kde.image][General]\nImage=file://"
                                         + target.toStdString() + "\n");
        EXPECT_TRUE(theApp.SetWallpaper(path, WALLPAPER_CENTER, FALSE));
        EXPECT_TRUE(theApp.SetWallpaper(QString(), 0, TRUE));
        // A second restore fails because the former picture was brought back once already, and the
        // error box then says there is nothing to restore.
        EXPECT_FALSE(theApp.SetWallpaper(QString(), 0, TRUE));
        shown = CatchBox([] { theApp.ShowWallpaperError(nullptr); }).text;
    });
    EXPECT_EQ(calls, (QStringList{"plasma-apply-wallpaperimage|--fill-mode|tile|" + target,
                                  "plasma-apply-wallpaperimage|--fill-mode|pad|" + target,
                                  "plasma-apply-wallpaperimage|--fill-mode|preserveAspectFit|/usr/share/wallpapers/Flow/"}));
    EXPECT_EQ(shown, QStringLiteral("没有可以还原的墙纸设置。"));
    // The config file lies outside what ClearAll removes, so the test deletes it itself.
    std::filesystem::remove(appletsrc);
}

// A desktop the program cannot drive, or one that refuses, is a failure the user is told
// about, with the program that refused.
TEST_F(ShellIntegrationTest, WallpaperFailuresAreShown)
{
    lxtest::TempDir dir;
    lxtest::WriteFile(dir / "a.bmp", "BM whatever bytes");
    const QString path = QString::fromStdString((dir / "a.bmp").string());
    const struct {
        const char* desktop;
        const char* failWhen;
        const char* text;
    } cases[] = {{"LXQt", "", "这个桌面环境不能由本程序设置墙纸，请在桌面的设置中更换墙纸。"},
                 {"GNOME", "picture-options", "桌面没有接受墙纸设置。gsettings set org.gnome.desktop.background "
                                              "picture-options wallpaper 失败：refused"}};
    for (const auto& c : cases) {
        // Each case gets fresh fake programs; for GNOME the call whose arguments contain
        // "picture-options" fails with "refused".
        lxtest::FakeDesktopPrograms programs;
        programs.FailWhen(c.failWhen);
        const QByteArray saved = qgetenv("XDG_CURRENT_DESKTOP");
        qputenv("XDG_CURRENT_DESKTOP", c.desktop);
        EXPECT_FALSE(theApp.SetWallpaper(path, WALLPAPER_TILE, FALSE)) << c.desktop;
        qputenv("XDG_CURRENT_DESKTOP", saved);
        // The box shows, for GNOME, the full refused command and the program's answer; for LXQt,
        // that this desktop cannot be driven.
        EXPECT_EQ(CatchBox([] { theApp.ShowWallpaperError(nullptr); }).text, QString::fromUtf8(c.text)) << c.desktop;
    }
}

} // namespace

/*
 * Drives the browser's file list pane through a whole main frame. Files and folders that change on
 * disk show up in the list and the status bar, the folder watch follows the shown folder, changed
 * pictures are read again, and a full watch limit or an unmounted disk puts a notice in status
 * pane 0. Further tests drive the view-mode commands, the View/Edit viewer launch, double-click
 * navigation, the status panes for a selection, and the pane layout. Most tests build a
 * BrowserFixture, list a temporary folder with Show, change the disk or send a command, then pump
 * events with ProcessEventsUntil until the expected state shows or the wait times out.
 */
#include "browser/FileListPane.h"

#include "FileListTestSupport.h"
#include "appcore/Launchers.h"
#include "browser/FileListToolBar.h"
#include "browser/BrowserPanes.h"
#include "browser/PreviewBar.h"
#include "controls/FlatSliderCtrl.h"
#include "controls/ImagePreviewWnd.h"
#include "support/OwnNamespaces.h"
#include "platform/gdi/GdiColor.h"
#include "platform/shell/ShellInfo.h"

#include <QMenuBar>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstring>
#include <functional>

using lxtest::Q;
using namespace std::chrono_literals;

namespace {

TEST(FileListPaneTest, FilesAppearingAndGoingInTheShownFolderFollowInTheList)
{
    lxtest::TempDir tmp;
    // dir is the shown and watched folder; other is where copies come from and where moves out go,
    // so only dir's own changes should reach the list.
    const auto dir = tmp / "pics", other = tmp / "other";
    std::filesystem::create_directories(dir);
    std::filesystem::create_directories(other);
    ASSERT_TRUE(lxtest::WritePicture(dir / "a.png", 8, 8, RGBQUAD{0, 0, 0, 0}));
    ASSERT_TRUE(lxtest::WritePicture(dir / "b.jpg", 8, 8, RGBQUAD{0, 0, 0, 0}));
    ASSERT_TRUE(lxtest::WritePicture(other / "x.png", 8, 8, RGBQUAD{0, 0, 0, 0}));
    lxtest::BrowserFixture f;
    ASSERT_TRUE(f.Show(Q(dir)));
    // Listing a folder also starts watching it, before any change is made.
    EXPECT_EQ(f.pane->WatchedFolder(), Q(dir));

    // One disk change, and every name the list should hold once the change has been reported.
    struct Step {
        const char* title;
        std::function<void()> act;
        QStringList names;
    };
    // The steps build on one another: after the copy the list holds a, b and c; deleting a leaves
    // b and c; renaming b to d gives c and d; the new folder sub is listed like a file; moving c
    // out leaves d and sub.
    const Step steps[] = {
        {"picture copied in", [&] { std::filesystem::copy_file(other / "x.png", dir / "c.png"); }, {"a.png", "b.jpg", "c.png"}},
        {"picture deleted", [&] { std::filesystem::remove(dir / "a.png"); }, {"b.jpg", "c.png"}},
        {"picture renamed", [&] { std::filesystem::rename(dir / "b.jpg", dir / "d.jpg"); }, {"c.png", "d.jpg"}},
        {"folder made", [&] { std::filesystem::create_directory(dir / "sub"); }, {"c.png", "d.jpg", "sub"}},
        {"picture moved out", [&] { std::filesystem::rename(dir / "c.png", other / "c.png"); }, {"d.jpg", "sub"}},
    };
    for (const Step& step : steps) {
        // Labels any failure below with the step that was running.
        SCOPED_TRACE(step.title);
        step.act();
        // Names are compared sorted because the list's own order depends on its sort; on a timeout
        // the names actually listed are printed.
        EXPECT_TRUE(lxtest::ProcessEventsUntil([&] { return f.SortedNames() == step.names; }, 20s))
            << f.SortedNames().join(' ').toStdString();
        // Status pane 1 carries the item count, built from the expected size: 3 after the copy, 2
        // after the delete.
        EXPECT_EQ(f.StatusPane(1), QStringLiteral("%1 项").arg(step.names.size()));
    }

    // Another folder shown: the watch moves with it, changes of the old folder stay out.
    ASSERT_TRUE(f.Show(Q(other)));
    // Showing another folder moves the single watch there.
    EXPECT_EQ(f.pane->WatchedFolder(), Q(other));
    // late.png goes into the old folder and must stay out of the list; y.png goes into the newly
    // shown one and must come in.
    std::filesystem::copy_file(other / "x.png", dir / "late.png");
    std::filesystem::copy_file(other / "x.png", other / "y.png");
    // other now holds x.png, c.png moved in by the last step, and y.png.
    EXPECT_TRUE(lxtest::ProcessEventsUntil([&] { return f.SortedNames() == QStringList{"c.png", "x.png", "y.png"}; }, 20s))
        << f.SortedNames().join(' ').toStdString();
}

TEST(FileListPaneTest, FoldersChosenInTheBrowsePaneAreListedAndWatched)
{
    lxtest::TempDir tmp;
    // b is nested in a, so listing a shows the folder b next to one.png.
    const auto a = tmp / "a", b = tmp / "a" / "b";
    std::filesystem::create_directories(b);
    ASSERT_TRUE(lxtest::WritePicture(a / "one.png", 8, 8, RGBQUAD{0, 0, 0, 0}));
    ASSERT_TRUE(lxtest::WritePicture(b / "two.png", 8, 8, RGBQUAD{0, 0, 0, 0}));
    lxtest::BrowserFixture f;
    // The navigator is the frame's folder tree; choosing a folder there must refill the list and
    // move the watch.
    IFolderNavigator* navigator = f.frame->FolderNavigator();
    ASSERT_NE(navigator, nullptr);
    const struct {
        std::function<void()> act;
        std::filesystem::path shown;
        QStringList names;
    } steps[] = {
        {[&] { navigator->SelectFolder(Q(a), true); }, a, {"b", "one.png"}},
        {[&] { navigator->SelectFolder(Q(b), true); }, b, {"two.png"}},
        {[&] { navigator->GoBack(); }, a, {"b", "one.png"}},
    };
    // GoBack returns to a because the two earlier selections were made with the second argument
    // true.
    for (const auto& step : steps) {
        step.act();
        // The list's folder changes before its entries arrive, so this waits for the folder first.
        ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return f.list->GetFolder() == Q(step.shown); }, 20s));
        // The folder is named at once; its entries come from the lister.
        EXPECT_TRUE(lxtest::ProcessEventsUntil([&] { return f.SortedNames() == step.names; }, 20s))
            << f.SortedNames().join(' ').toStdString();
        EXPECT_EQ(f.pane->WatchedFolder(), Q(step.shown));
    }
    // A folder made in the shown folder is listed; the tree keeps the shown folder.
    std::filesystem::create_directory(a / "c");
    // A folder made in the shown folder arrives through the watch.
    EXPECT_TRUE(lxtest::ProcessEventsUntil([&] { return f.Names().contains("c"); }, 20s));
    // A new subfolder does not change the tree's selection or the listed folder.
    EXPECT_EQ(navigator->GetSelectedPath(), Q(a));
    EXPECT_EQ(f.list->GetFolder(), Q(a));
}

TEST(FileListPaneTest, ModifiedPicturesWaitOnceForTheRefresh)
{
    lxtest::TempDir dir;
    ASSERT_TRUE(lxtest::WritePicture(dir / "a.png", 8, 8, RGBQUAD{0, 0, 0, 0}));
    lxtest::BrowserFixture f;
    ASSERT_TRUE(f.Show(Q(dir.path())));
    const QString a = Q(dir / "a.png");
    // a is queued twice, notes.txt does not exist, and A.png differs from a.png only in case, so
    // only one queued path names a listed file.
    for (const QString& path : {a, a, Q(dir / "notes.txt"), Q(dir / "A.png")})
        f.pane->QueueModified(path);
    // The picture is rewritten after queuing, so only the refresh can pick up its new 80 by 60
    // size.
    ASSERT_TRUE(lxtest::WritePicture(dir / "a.png", 80, 60, RGBQUAD{0, 0, 0, 0}));
    // Handles every queued path at once.
    f.pane->RefreshModifiedFiles();
    // a.png is the only file in the folder, so record 0 is it, and its width becomes 80 once it
    // has been read again.
    EXPECT_TRUE(lxtest::ProcessEventsUntil([&] { return f.list->GetRecord(0)->m_nWidth == 80; }, 20s));
    // The refresh empties the queue, including paths that match no listed file.
    EXPECT_TRUE(f.pane->TakeModifiedFiles().isEmpty());
    f.pane->QueueModified(a);
    f.pane->QueueModified(Q(dir / "A.png"));
    // Paths queued after the refresh wait for the next one and come back in queue order; a and
    // A.png stay two entries, so paths compare case-sensitively.
    EXPECT_EQ(f.pane->TakeModifiedFiles(), (QStringList{a, Q(dir / "A.png")}));
}

// The colour at the middle of the picture drawn in the item's thumbnail cell.
QColor CellPictureColour(const lxtest::BrowserFixture& f, int item)
{
    RECT icon{};
    // An invalid QColor comes back when the item has no icon rectangle.
    if (!f.list->GetItemRect(item, &icon, LVIR_ICON))
        return {};
    const QImage shot = f.list->viewport()->grab().toImage();
    // The caption band of THUMB_CAPTION pixels at the foot of the cell is left out of the vertical
    // middle; for an icon 0 to 100 high and a caption of 20, y is 40.
    return shot.pixelColor((icon.left + icon.right) / 2, icon.top + (icon.bottom - icon.top - THUMB_CAPTION) / 2);
}

// The colour just inside the top left corner of the item's thumbnail cell, where a selected
// item shows the selection colour.
QColor CellCornerColour(const lxtest::BrowserFixture& f, int item)
{
    RECT icon{};
    if (!f.list->GetItemRect(item, &icon, LVIR_ICON))
        return {};
    // The thumbnail frame is g_nThumbWidth + 12 wide and centred in the icon rectangle; with an
    // icon 0 to 200 wide and g_nThumbWidth of 160, left is 14 and the pixel is taken at x 17.
    const int left = icon.left + (icon.right - icon.left - (g_nThumbWidth + 12)) / 2;
    return f.list->viewport()->grab().toImage().pixelColor(left + 3, icon.top + 3);
}

// Another window takes the focus; `change` alters the shown folder meanwhile and `whileAway`
// looks at the list once the change has been reported; then the browser is active again.
void ChangeWhileAway(const lxtest::BrowserFixture& f, const std::filesystem::path& dir,
                     const std::function<void()>& change, const std::function<void()>& whileAway)
{
    QWidget other;
    other.show();
    other.activateWindow();
    // The change must happen while the browser is inactive, so this waits until the other window
    // really has the focus.
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return other.isActiveWindow(); }, 20s)) << "another window active";
    // The change is made only once the other window is active.
    change();
    // Changes arrive in order: once a file made after the change has come and gone in the
    // list, the change has been reported too.
    lxtest::WriteFile(dir / "later.txt", "");
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return f.Names().contains("later.txt"); }, 20s)) << "later.txt listed";
    std::filesystem::remove(dir / "later.txt");
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return !f.Names().contains("later.txt"); }, 20s)) << "later.txt gone";
    // Runs before the browser is activated, so it sees what the list shows while the focus is
    // still elsewhere.
    whileAway();
    f.frame->activateWindow();
    // Returning the focus is what lets a rewrite in place be read again.
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return f.frame->isActiveWindow(); }, 20s)) << "browser active again";
}

// Another program saves a picture into the shown folder, the way editors do or by rewriting the
// file. The list shows what was saved - size, type, resolution and thumbnail - without a
// refresh by the user: at once for a temporary file renamed onto the picture's name, when the
// browser regains the focus for a rewrite in place.
TEST(FileListPaneTest, APictureSavedByAnotherProgramShowsWhatWasSaved)
{
    namespace fs = std::filesystem;
    // Two saves go through a temporary file renamed onto the target; the third writes the target's
    // bytes directly.
    enum class Save { RenameOntoANewName, RenameOverAListedPicture, RewriteInPlace };
    const struct {
        const char* title;
        Save save;
        const char* name;   // of the picture saved
        int items;          // listed afterwards
    } cases[] = {
        {"temporary file renamed onto a new name", Save::RenameOntoANewName, "new.png", 3},
        {"temporary file renamed over a listed picture", Save::RenameOverAListedPicture, "a.png", 2},
        {"rewrite in place, then the window regains the focus", Save::RewriteInPlace, "a.png", 2},
    };
    // RGBQUAD holds blue, green, red, reserved, so blue is {255,0,0} and red is {0,0,255}.
    const RGBQUAD blue{255, 0, 0, 0}, red{0, 0, 255, 0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        lxtest::TempDir tmp;
        const fs::path dir = tmp / "pics", target = dir / c.name;
        fs::create_directories(dir);
        for (const char* name : {"a.png", "b.png"})
            ASSERT_TRUE(lxtest::WritePicture(dir / name, 8, 8, blue));
        // The saved picture is made outside the shown folder, so making it is never seen; only its
        // bytes are copied in later.
        ASSERT_TRUE(lxtest::WritePicture(tmp / "saved.png", 80, 60, red));
        const std::string saved = lxtest::ReadFile(tmp / "saved.png");
        lxtest::BrowserFixture f;
        f.frame->show();
        ASSERT_TRUE(f.Show(Q(dir)));
        // For new.png nothing is listed yet, so place is negative and the keep-its-place check
        // below is skipped.
        const int place = f.pane->FindFile(Q(target));

        if (c.save == Save::RewriteInPlace) {
            ChangeWhileAway(f, dir, [&] { lxtest::WriteFile(target, saved); }, [&] {
                // A rewrite in place is not read while the browser is inactive, so the old 8 x 8
                // resolution must still show.
                EXPECT_EQ(f.list->GetItemText(place, COL_RESOLUTION).toStdString(), "8 x 8 x 24")
                    << "read again before the focus came back";
            });
        } else {
            // The temporary name is the target's name plus ".part", so it is listed as its own
            // entry first.
            const fs::path temp = dir / (std::string(c.name) + ".part");
            lxtest::WriteFile(temp, "");
            // The empty file is listed and read before the other program writes it.
            ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return f.pane->FindFile(Q(temp)) >= 0 && !f.list->IsReading(); }, 20s))
                << "the empty temporary file listed and read";
            // Filled only after the empty file was listed and read, so the rename must replace an
            // entry whose data is already stale.
            lxtest::WriteFile(temp, saved);
            fs::rename(temp, target);
        }

        // Looked up on each call because the rename can drop the temporary entry and shift rows.
        const auto row = [&] { return f.pane->FindFile(Q(target)); };
        EXPECT_TRUE(lxtest::ProcessEventsUntil([&] {
            return row() >= 0 && f.list->GetItemText(row(), COL_RESOLUTION) == "80 x 60 x 24";
        }, 20s)) << "the saved picture's resolution shown";
        ASSERT_GE(row(), 0);
        if (place >= 0) {
            EXPECT_EQ(row(), place) << "the picture keeps its place";
        }
        // Three items for a new name (a, b, new) and two otherwise: the .part entry is gone and no
        // duplicate of the target remains.
        EXPECT_EQ(f.list->GetItemCount(), c.items) << f.Names().join(' ').toStdString();
        // The size column formats with "MBs"; the status bar below uses "MB".
        EXPECT_EQ(f.list->GetItemText(row(), COL_SIZE).toStdString(),
                  FileSizeText(std::int64_t(saved.size()), "MBs").toStdString());
        EXPECT_EQ(f.list->GetItemText(row(), COL_TYPE).toStdString(), GetShellTypeName(Q(target)).toStdString());
        // The red saved picture must be the one drawn, not the old blue 8 by 8 thumbnail.
        EXPECT_TRUE(lxtest::ProcessEventsUntil([&] { return CellPictureColour(f, row()) == QColor(255, 0, 0); }, 20s))
            << "the saved picture's thumbnail drawn, not " << CellPictureColour(f, row()).name().toStdString();
    }
}

// The selected picture changes on disk: replaced by a temporary file renamed over it, or
// damaged in place while another window has the focus. The entry becomes what a fresh listing
// makes of the file - the new picture, or a broken entry without a thumbnail - and stays
// selected, and the preview and the status bar follow it.
TEST(FileListPaneTest, TheSelectedPictureChangedOnDiskShowsInThePreviewAndTheStatusBar)
{
    namespace fs = std::filesystem;
    // Two replacements by rename, one of them with the temporary file listed first, and a
    // truncation in place.
    enum class Change { ReplacedByRename, ReplacedByListedRename, TruncatedInPlace };
    const struct {
        const char* title;
        Change change;
        std::intmax_t keep;       // bytes the truncation leaves; -n: all but the last n
        const char* resolution;   // column text afterwards
        const char* typeText;     // status pane 3 afterwards
        bool previewed;           // the preview shows a picture afterwards
    } cases[] = {
        {"replaced by a temporary file renamed over it", Change::ReplacedByRename, 0, "80 x 60 x 24", "80x60x24 png", true},
        {"replaced by a temporary file listed before it is renamed over it", Change::ReplacedByListedRename, 0,
         "80 x 60 x 24", "80x60x24 png", true},
        {"truncated inside its header, then the focus comes back", Change::TruncatedInPlace, 20, "", "png", false},
        {"truncated inside its pixels, then the focus comes back", Change::TruncatedInPlace, -20, "80 x 60 x 24",
         "80x60x24 png", false},
    };
    const RGBQUAD blue{255, 0, 0, 0}, red{0, 0, 255, 0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        lxtest::TempDir tmp;
        const fs::path dir = tmp / "pics", target = dir / "a.png";
        fs::create_directories(dir);
        ASSERT_TRUE(lxtest::WritePicture(dir / "b.png", 8, 8, blue));
        // For truncation the target starts as 80 by 60, so the surviving header keeps that size;
        // for the replacements it starts at 8 by 8, so the new size is visible.
        ASSERT_TRUE(lxtest::WritePicture(target, c.change == Change::TruncatedInPlace ? 80 : 8,
                                         c.change == Change::TruncatedInPlace ? 60 : 8, red));
        ASSERT_TRUE(lxtest::WritePicture(tmp / "saved.png", 80, 60, red));
        lxtest::BrowserFixture f;
        f.frame->show();
        ASSERT_TRUE(f.Show(Q(dir)));
        const int place = f.pane->FindFile(Q(target));
        // Every item is deselected first, so the target ends up the only selection.
        for (int i = 0; i < f.list->GetItemCount(); ++i)
            f.list->SetItemState(i, 0, LVIS_SELECTED | LVIS_FOCUSED);
        f.list->SetItemState(place, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        CImagePreviewWnd* preview = f.frame->PreviewPane()->PreviewWnd();
        // The preview must show a.png before the change, so clearing or replacing it afterwards
        // means something.
        ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return preview->GetDisplayedImage() != nullptr; }, 20s))
            << "a.png previewed";

        // Changed while another program has the focus, as a user changes it.
        ChangeWhileAway(f, dir, [&] {
            if (c.change == Change::TruncatedInPlace) {
                // As truncate(1) does it, through the file opened for writing.
                const int fd = ::open(target.c_str(), O_WRONLY);
                ASSERT_GE(fd, 0);
                const std::intmax_t whole = std::intmax_t(fs::file_size(target));
                // A negative keep counts back from the end: a 300-byte file with keep -20 is cut
                // to 280 bytes.
                EXPECT_EQ(::ftruncate(fd, off_t(c.keep < 0 ? whole + c.keep : c.keep)), 0);
                ::close(fd);
                return;
            }
            const fs::path temp = dir / "a.png.part";
            // In the listed variant the empty temporary file must be listed and read before it is
            // filled and renamed.
            if (c.change == Change::ReplacedByListedRename) {
                lxtest::WriteFile(temp, "");
                ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return f.pane->FindFile(Q(temp)) >= 0 && !f.list->IsReading(); }, 20s))
                    << "the temporary file listed";
            }
            // overwrite_existing is needed because the listed variant has already made the
            // temporary file.
            fs::copy_file(tmp / "saved.png", temp, fs::copy_options::overwrite_existing);
            fs::rename(temp, target);
        }, [] {});
        const std::uintmax_t size = fs::file_size(target);
        // The record's size matching the file on disk, with no read running, marks the entry as
        // read again.
        ASSERT_TRUE(lxtest::ProcessEventsUntil([&] {
            return std::uintmax_t(f.list->GetRecord(place)->m_nSize) == size && !f.list->IsReading();
        }, 20s)) << "the changed file read again";

        EXPECT_EQ(f.pane->FindFile(Q(target)), place) << "the picture keeps its place";
        EXPECT_EQ(f.list->GetItemText(place, COL_RESOLUTION).toStdString(), c.resolution);
        // Only a picture that still decodes gets a valid thumbnail.
        EXPECT_EQ(f.list->GetRecord(place)->m_thumb.IsValid(), c.previewed) << "a thumbnail only of a picture";
        EXPECT_EQ(f.list->GetSelectedCount(), 1u);
        EXPECT_TRUE(f.list->GetItemState(place, LVIS_SELECTED)) << "the picture stays selected";
        // Being in the selection is not enough; the cell must also be drawn with the selection
        // band colour.
        EXPECT_EQ(CellCornerColour(f, place), ToQColor(SelectionBandColor())) << "and is drawn selected";
        EXPECT_EQ(f.StatusPane(2), FileSizeText(std::int64_t(size), "MB"));
        EXPECT_EQ(f.StatusPane(3).toStdString(), c.typeText);
        // Only a decodable picture may stay in the preview; a broken one must clear it.
        if (c.previewed) {
            EXPECT_TRUE(lxtest::ProcessEventsUntil([&] {
                const CxImage* shown = preview->GetDisplayedImage();
                return shown && shown->GetWidth() == 80 && shown->GetHeight() == 60;
            }, 20s)) << "the new picture previewed";
        } else {
            EXPECT_TRUE(lxtest::ProcessEventsUntil([&] { return preview->GetDisplayedImage() == nullptr; }, 20s))
                << "the preview cleared";
        }
    }
}

// The entry of the View menu with the given text.
QAction* ViewMenuEntry(CMainFrame& frame, const QString& text)
{
    // Looks for the top-level View entry with a submenu, then for an entry with exactly the given
    // text, accelerator included; nullptr when either is missing.
    for (QAction* top : frame.menuBar()->actions())
        if (top->text() == QStringLiteral("查看(&V)") && top->menu())
            for (QAction* entry : top->menu()->actions())
                if (entry->text() == text)
                    return entry;
    return nullptr;
}

TEST(FileListPaneTest, AFolderBeyondTheWatchLimitSaysSoAndRefreshReadsItAgain)
{
    LXTEST_RUN_IN_OWN_NAMESPACES();
    lxtest::TempDir tmp;
    const auto dir = tmp / "pics";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(lxtest::WritePicture(dir / "a.png", 8, 8, RGBQUAD{0, 0, 0, 0}));
    lxtest::BrowserFixture f;
    QAction* refresh = ViewMenuEntry(*f.frame, QStringLiteral("刷新(&R)\tF5"));
    ASSERT_NE(refresh, nullptr);
    // Lowers the user's watch limit to 64 so that WatchHog can fill it.
    ASSERT_TRUE(lxtest::SetUserLimit("max_inotify_watches", 64));
    // Holds watches under hogs until none are left; Full confirms this before the folder is shown.
    auto hog = std::make_unique<lxtest::WatchHog>(tmp / "hogs");
    ASSERT_TRUE(hog->Full());

    // Listing still works without a watch, but status pane 0 carries the notice.
    ASSERT_TRUE(f.Show(Q(dir)));
    const QString notice = QStringLiteral("已达到系统允许的文件夹监视数量上限，此文件夹中的变化不会自动显示。按 F5 刷新。");
    EXPECT_EQ(f.StatusPane(0), notice);
    ASSERT_TRUE(lxtest::WritePicture(dir / "b.png", 8, 8, RGBQUAD{0, 0, 0, 0}));
    // Expected to time out: without a watch, b.png is not picked up within 500 ms.
    EXPECT_FALSE(lxtest::ProcessEventsUntil([&] { return f.Names().size() == 2; }, 500ms));

    // A refresh reads the folder again but still cannot watch it, so the notice stays.
    refresh->trigger();
    EXPECT_TRUE(lxtest::ProcessEventsUntil([&] { return f.Names().size() == 2; }, 20s));
    EXPECT_EQ(f.StatusPane(0), notice);

    // With watches to spare again, a refresh watches the folder and the notice goes.
    hog.reset();
    // Once the hog has released its watches, a refresh can watch the folder again, which clears
    // the notice and lets c.png arrive by itself.
    refresh->trigger();
    EXPECT_TRUE(lxtest::ProcessEventsUntil([&] { return f.StatusPane(0).isEmpty(); }, 20s));
    ASSERT_TRUE(lxtest::WritePicture(dir / "c.png", 8, 8, RGBQUAD{0, 0, 0, 0}));
    EXPECT_TRUE(lxtest::ProcessEventsUntil([&] { return f.Names().size() == 3; }, 20s));
}

TEST(FileListPaneTest, AnUnmountedFolderSaysSo)
{
    LXTEST_RUN_IN_OWN_NAMESPACES();
    lxtest::TempDir tmp;
    // A small tmpfs over the temporary folder, so unmounting it takes the shown folder's disk
    // away.
    ASSERT_EQ(mount("lumrix-test", tmp.path().c_str(), "tmpfs", 0, "size=1m"), 0) << strerror(errno);
    ASSERT_TRUE(lxtest::WritePicture(tmp / "a.png", 8, 8, RGBQUAD{0, 0, 0, 0}));
    lxtest::BrowserFixture f;
    ASSERT_TRUE(f.Show(Q(tmp.path())));
    EXPECT_EQ(f.StatusPane(0), QString());
    ASSERT_EQ(umount2(tmp.path().c_str(), 0), 0) << strerror(errno);
    // The unmount is reported through the list's watch and fills status pane 0.
    EXPECT_TRUE(lxtest::ProcessEventsUntil([&] { return !f.StatusPane(0).isEmpty(); }, 20s));
    EXPECT_EQ(f.StatusPane(0), QStringLiteral("此文件夹所在的磁盘已卸载，其中的变化不会自动显示。按 F5 刷新。"));
}

TEST(FileListPaneTest, ViewStyleCommandsSetTheModeAndTheSlider)
{
    lxtest::BrowserFixture f;
    f.frame->show();
    const struct {
        UINT command;
        int mode;
        bool slider;
    } cases[] = {
        {ID_VIEW_DETAILS, VIEW_DETAILS, false},
        {ID_VIEW_DETAILS_THUMBS, VIEW_DETAILS_THUMBNAILS, true},
        {ID_VIEW_ICONS, VIEW_ICONS, false},
        {ID_VIEW_LIST, VIEW_LIST, false},
        {ID_VIEW_THUMBNAILS, VIEW_THUMBNAILS, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(ExecuteCommand(f.frame.get(), c.command));
        EXPECT_EQ(f.list->GetViewMode(), c.mode);
        // The size slider shows only in the two thumbnail modes.
        EXPECT_EQ(f.pane->ToolBar()->Slider()->isVisible(), c.slider);
        // Exactly one view command is checked, the one just run.
        for (const auto& other : cases)
            EXPECT_EQ(UpdateCmdUI(f.frame.get(), other.command).m_check, other.command == c.command ? 1 : 0);
    }
}

// The viewer factory's arguments, kept by the stand-in factory.
QStringList g_viewerPaths;
// -1 until the factory is called.
int g_viewerCurrent = -1;
QWidget* g_viewer = nullptr;

// Records the factory's arguments and returns g_viewer, which may be null.
QWidget* FakeViewer(const QStringList& paths, int current)
{
    g_viewerPaths = paths;
    g_viewerCurrent = current;
    return g_viewer;
}

TEST(FileListPaneTest, ViewEditHandsEveryFileToTheViewerFromTheFirstSelectedFile)
{
    lxtest::TempDir dir;
    std::filesystem::create_directory(dir / "album");
    for (const char* name : {"a.png", "b.png", "c.png"})
        ASSERT_TRUE(lxtest::WritePicture(dir / name, 8, 8, RGBQUAD{0, 0, 0, 0}));
    lxtest::BrowserFixture f;
    ASSERT_TRUE(f.Show(Q(dir.path())));
    f.pane->OnSort(ID_SORT_BY_NAME);
    // Sorting by name puts the folder album between a.png and b.png.
    ASSERT_EQ(f.Names(), (QStringList{"a.png", "album", "b.png", "c.png"}));

    // The launchers are global, so they are restored at the end of the test.
    const Launchers saved = g_launchers;
    g_launchers.createViewer = nullptr;
    // value_or(true) makes a missing enabled state fail the check; with no viewer factory the
    // command must be disabled.
    EXPECT_FALSE(UpdateCmdUI(f.frame.get(), ID_VIEW_EDIT).m_enabled.value_or(true));

    g_launchers.createViewer = &FakeViewer;
    EXPECT_TRUE(UpdateCmdUI(f.frame.get(), ID_VIEW_EDIT).m_enabled.value_or(false));
    const QStringList files{Q(dir / "a.png"), Q(dir / "b.png"), Q(dir / "c.png")};
    const struct {
        std::vector<int> selected;
        int current;
    } cases[] = {{{2}, 1}, {{1}, 0}, {{}, 0}, {{1, 3}, 2}, {{3, 0}, 0}};
    QWidget viewer;
    for (const auto& c : cases) {
        for (int i = 0; i < f.list->GetItemCount(); ++i)
            f.list->SetItemState(i, 0, LVIS_SELECTED);
        for (int i : c.selected)
            f.list->SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
        g_viewer = &viewer;
        g_viewerCurrent = -1;
        ASSERT_TRUE(ExecuteCommand(f.frame.get(), ID_VIEW_EDIT));
        EXPECT_EQ(g_viewerPaths, files);
        EXPECT_EQ(g_viewerCurrent, c.current);
    }

    // A viewer that cannot be made leaves the browser as it was.
    f.frame->show();
    // A factory that returns null must leave the browser shown.
    g_viewer = nullptr;
    ASSERT_TRUE(ExecuteCommand(f.frame.get(), ID_VIEW_EDIT));
    EXPECT_FALSE(f.frame->isHidden());
    g_launchers = saved;
}

// Records each SelectFolder call as the path plus " +" or " -" by its second argument; every other
// member does nothing.
class RecordingNavigator : public IFolderNavigator {
public:
    void SelectFolder(const QString& path, bool push) override { calls << path + (push ? " +" : " -"); }
    QString GetSelectedPath() const override { return {}; }
    bool CanGoBack() const override { return false; }
    bool CanGoForward() const override { return false; }
    bool CanGoUp() const override { return false; }
    void GoBack() override {}
    void GoForward() override {}
    void GoUp() override {}
    QStringList calls;
};

TEST(FileListPaneTest, DoubleClickOpensAFolderThroughTheNavigator)
{
    lxtest::TempDir dir;
    std::filesystem::create_directory(dir / "sub");
    ASSERT_TRUE(lxtest::WritePicture(dir / "a.png", 8, 8, RGBQUAD{0, 0, 0, 0}));
    lxtest::BrowserFixture f;
    RecordingNavigator navigator;
    f.frame->SetFolderNavigator(&navigator);
    ASSERT_TRUE(f.Show(Q(dir.path())));
    // Sorted by name, a.png is row 0 and sub is row 1.
    f.pane->OnSort(ID_SORT_BY_NAME);
    NMITEMACTIVATE nm;
    nm.hdr.idFrom = IDC_FILE_LIST;
    nm.hdr.code = NM_DBLCLK;
    const struct {
        int item;
        LRESULT result;
        QStringList calls;
    } cases[] = {{-1, 0, {}}, {1, 1, {Q(dir / "sub") + " +"}}, {5, 0, {Q(dir / "sub") + " +"}}};
    for (const auto& c : cases) {
        nm.iItem = c.item;
        // The notification goes straight to the pane, as the list control would send it.
        EXPECT_EQ(SendMessage(f.pane, WM_NOTIFY, IDC_FILE_LIST, reinterpret_cast<LPARAM>(&nm)), c.result) << c.item;
        EXPECT_EQ(navigator.calls, c.calls) << c.item;
    }
    // Unset before the local navigator goes out of scope, so the frame keeps no dangling pointer.
    f.frame->SetFolderNavigator(nullptr);
}

TEST(FileListPaneTest, SelectionFillsTheStatusPanes)
{
    lxtest::TempDir dir;
    std::filesystem::create_directory(dir / "sub");
    // The upper-case extension checks that status pane 3 shows the type in lower case.
    ASSERT_TRUE(lxtest::WritePicture(dir / "a.PNG", 30, 20, RGBQUAD{0, 0, 0, 0}));
    lxtest::BrowserFixture f;
    ASSERT_TRUE(f.Show(Q(dir.path())));
    f.pane->OnSort(ID_SORT_BY_NAME);
    // Row 0 is a.PNG after the sort; it is cleared first and then selected and focused.
    f.list->SetItemState(0, 0, LVIS_SELECTED);
    f.list->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    const CFileItem* file = f.list->GetRecord(0);
    EXPECT_EQ(f.StatusPane(3), "30x20x24 png");
    EXPECT_EQ(f.StatusPane(2), FileSizeText(file->m_nSize, "MB"));
    EXPECT_EQ(f.StatusPane(4), file->m_strCreated);

    // Two selected: the panes keep their texts.
    f.list->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    // With two items selected, the panes keep the texts from the single selection.
    EXPECT_EQ(f.StatusPane(3), "30x20x24 png");
    f.list->SetItemState(0, 0, LVIS_SELECTED);
    f.list->SetItemState(1, 0, LVIS_SELECTED);
    f.list->SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // With only the folder sub selected, pane 3 shows its type and the size and creation panes are
    // empty.
    EXPECT_EQ(f.StatusPane(3), f.list->GetRecord(1)->m_strType);
    EXPECT_EQ(f.StatusPane(2), "");
    EXPECT_EQ(f.StatusPane(4), "");

    const struct {
        std::int64_t size;
        const char* path;
        const char* sizeText;
        const char* typeText;
    } cases[] = {
        {1048576, "/p/x.Tar.JPEG", "1.00 MB", "jpeg"},
        {1023, "/p.q/noextension", "1023 Bytes", ""},
        {1024, "/p/.png", "1.00 KB", "png"},
        {2000000, "/p/a.gif", "1.91 MB", "gif"},
    };
    // The type is the lower-cased text after the last dot of the file name only (a dot in the
    // folder name counts for nothing); sizes run 1023 Bytes, then 1.00 KB at 1024, and 2000000 /
    // 1048576 rounds to 1.91 MB.
    for (const auto& c : cases) {
        CFileItem item;
        item.m_nSize = c.size;
        item.m_strPath = c.path;
        EXPECT_EQ(StatusTextsOf(item).size, c.sizeText) << c.path;
        EXPECT_EQ(StatusTextsOf(item).type, c.typeText) << c.path;
    }
}

TEST(FileListPaneTest, AddressBarToolbarAndListStackUp)
{
    lxtest::BrowserFixture f;
    f.frame->show();
    for (const QSize size : {QSize(700, 500), QSize(1000, 640)}) {
        f.frame->resize(size);
        QApplication::processEvents();
        // Checked at two frame sizes so the layout is shown to follow resizing.
        const int w = f.pane->width(), h = f.pane->ToolBar()->height();
        EXPECT_GT(h, 0);
        // The toolbar sits at y 30, below a 30-pixel address bar, and spans the full width.
        EXPECT_EQ(f.pane->ToolBar()->geometry(), QRect(0, 30, w, h));
        // The list fills everything below the toolbar.
        EXPECT_EQ(f.list->geometry(), QRect(0, 30 + h, w, f.pane->height() - 30 - h));
    }
    EXPECT_EQ(f.pane->minimumSizeHint(), QSize(300, 100));
}

} // namespace

/*
 * Tests of the viewer's frame window, driven through its commands, keys, mouse events and window
 * calls: stepping through a file list, automatic play, the zoom box, files that do not load, full
 * screen, handing a file over from another process, start-up and closing. Each test starts with
 * the global launchers reset and no main window, and TearDown destroys the viewer frame so the
 * next test opens its own. Pictures are small PNGs written to temporary folders. The hand-over
 * tests at the end start the built program itself as a second process.
 */
#include "viewer/EditFrameWnd.h"

#include "ViewerTestSupport.h"

#include "app/OptionSheet.h"
#include "appcore/FilePropertiesDlg.h"
#include "appcore/HandOverChannel.h"
#include "appcore/Launchers.h"
#include "appcore/ViewerApp.h"
#include "platform/docking/KitStatusBar.h"
#include "platform/docking/KitToolBar.h"
#include "platform/docking/Workspace.h"
#include "platform/framework/CommandActions.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/core/Profile.h"
#include "res/FrameResources.h"
#include "support/LargeFiles.h"
#include "support/Sanitizers.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "viewer/ImageEditWnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QMenuBar>
#include <QScreen>
#include <QThread>

#include <atomic>
#include <functional>
#include <thread>

using namespace std::chrono_literals;

namespace {

using viewertest::Choose;

QString PathOf(const std::filesystem::path& p)
{
    // fromStdString reads the path's narrow form as UTF-8.
    return QString::fromStdString(p.string());
}

// Small pictures named p0.png, p1.png, ...; a name in `missing` is listed but never written,
// so it does not load.
QStringList MakePictures(const lxtest::TempDir& dir, int count, int missing = -1)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = PathOf(dir / ("p" + std::to_string(i) + ".png"));
        // The missing entry is still added to the list, so the count and the indices match the
        // table even though the file is never written.
        if (i != missing) {
            // Picture i is 8 + i pixels wide and 6 high, with a red of 20·i, so no two are alike.
            // p0 is 8 x 6, which the hand-over test relies on when it checks the turned save.
            QImage image(8 + i, 6, QImage::Format_RGB32);
            image.fill(QColor(20 * i, 40, 60));
            // EXPECT rather than ASSERT, because gtest's ASSERT macros return and so cannot be
            // used in a function that returns a list.
            EXPECT_TRUE(image.save(path));
        }
        paths.append(path);
    }
    return paths;
}

QWidget* FakeBrowser(const QString& folder);

// Log of the browser launcher's calls, reset in SetUp; Closing reads how many browsers were asked
// for and for which folder.
struct BrowserLog {
    int opened = 0;
    QString folder;
} g_browsers;

// Stands in for the browser launcher: it counts the call, keeps the folder and returns a bare
// widget, which Closing stores in m_browser so that TearDown deletes it.
QWidget* FakeBrowser(const QString& folder)
{
    ++g_browsers.opened;
    g_browsers.folder = folder;
    return new QWidget;
}

class EditFrameWndTest : public ::testing::Test {
protected:
    // Frame resources are set up once per suite, before any frame is made.
    static void SetUpTestSuite() { InitFrameResources(); }

    void SetUp() override
    {
        // Each test starts with no browser calls logged, the fake browser, the real viewer and
        // options launchers, no main window, and a 2-second play interval that some tests lower.
        g_browsers = {};
        g_launchers.createBrowser = &FakeBrowser;
        g_launchers.createViewer = &CreateViewerFrame;
        g_launchers.showOptions = &COptionSheet::Run;
        theApp.SetMainWindow(nullptr);
        theApp.m_env.m_nAutoBrowseSeconds = 2;
    }

    void TearDown() override
    {
        // The viewer frame goes first, then the main window is cleared and the browser deleted, so
        // no frame outlives the test that opened it.
        theApp.DestroyViewerFrame();
        theApp.SetMainWindow(nullptr);
        // m_browser stays null unless a test set it, and deleting null does nothing.
        delete m_browser;
    }

    CEditFrameWnd* Open(const QStringList& paths, int current) { return viewertest::OpenViewer(paths, current); }

    static QString PositionPane(CEditFrameWnd* frame)
    {
        // The tests expect this pane as index+1/count, for example "2/4" for the second of four.
        return frame->StatusBar()->PaneText(kPanePosition);
    }

    static bool Enabled(CEditFrameWnd* frame, UINT id)
    {
        // An update handler that leaves the enabled state unset counts as disabled.
        return UpdateCmdUI(frame, id).m_enabled.value_or(false);
    }

    QWidget* m_browser = nullptr;
};

// ---------------------------------------------------------------------------------------------

struct NavigationCase {
    // Becomes the instance's test name, so it must be letters and digits only.
    const char* name;
    UINT command;
    // Number of pictures in the list, and the index the viewer opens at.
    int count;
    int start;
    int missing;      // entry that does not load, -1 for none
    bool enabled;     // the command's state at the start
    int expected;     // index after the command
};

// Each row steps once from start. A row at either end expects the command disabled and the index
// unchanged, which shows there is no wrap-around. The unloadable rows expect the step to land on
// the failing file rather than skip it.
const NavigationCase kNavigationCases[] = {
    {"FirstFromThird", ID_VIEWER_FIRST_IMAGE, 4, 2, -1, true, 0},
    {"FirstAtFirst", ID_VIEWER_FIRST_IMAGE, 4, 0, -1, false, 0},
    {"PreviousFromThird", ID_VIEWER_PREV_IMAGE, 4, 2, -1, true, 1},
    {"PreviousAtFirstDoesNotWrap", ID_VIEWER_PREV_IMAGE, 4, 0, -1, false, 0},
    {"NextFromSecond", ID_VIEWER_NEXT_IMAGE, 4, 1, -1, true, 2},
    {"NextAtLastDoesNotWrap", ID_VIEWER_NEXT_IMAGE, 4, 3, -1, false, 3},
    {"LastFromFirst", ID_VIEWER_LAST_IMAGE, 4, 0, -1, true, 3},
    {"LastAtLast", ID_VIEWER_LAST_IMAGE, 4, 3, -1, false, 3},
    {"NextOntoUnloadableStopsThere", ID_VIEWER_NEXT_IMAGE, 4, 1, 2, true, 2},
    {"LastOntoUnloadableStopsThere", ID_VIEWER_LAST_IMAGE, 4, 0, 3, true, 3},
    {"SingleEntryNextDoesNothing", ID_VIEWER_NEXT_IMAGE, 1, 0, -1, false, 0},
};

// Takes the frame fixture's set-up and one NavigationCase row per instance.
class Navigation : public EditFrameWndTest, public ::testing::WithParamInterface<NavigationCase> {};

TEST_P(Navigation, StepsWithoutWrapAroundAndStopsOnAnEntryThatFails)
{
    const NavigationCase& c = GetParam();
    lxtest::TempDir dir;
    const QStringList paths = MakePictures(dir, c.count, c.missing);
    CEditFrameWnd* frame = Open(paths, c.start);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->GetCurrentIndex(), c.start);

    EXPECT_EQ(Enabled(frame, c.command), c.enabled);
    // The handler itself must refuse a step off the list, whatever the menu state said.
    switch (c.command) {
    case ID_VIEWER_FIRST_IMAGE: frame->OnFirstImage(); break;
    case ID_VIEWER_PREV_IMAGE: frame->OnPrevImage(); break;
    case ID_VIEWER_NEXT_IMAGE: frame->OnNextImage(); break;
    // The only other command in the table is ID_VIEWER_LAST_IMAGE.
    default: frame->OnLastImage(); break;
    }
    // Index, view path and pane must agree. For example, NextOntoUnloadableStopsThere ends at
    // index 2, on p2.png's path, with the pane showing "3/4".
    EXPECT_EQ(frame->GetCurrentIndex(), c.expected);
    EXPECT_EQ(frame->View()->GetPath(), paths[c.expected]);
    EXPECT_EQ(PositionPane(frame), QStringLiteral("%1/%2").arg(c.expected + 1).arg(c.count));
}

// Each instance is named after its row, for example
// Table/Navigation.StepsWithoutWrapAroundAndStopsOnAnEntryThatFails/FirstFromThird.
INSTANTIATE_TEST_SUITE_P(Table, Navigation, ::testing::ValuesIn(kNavigationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

struct AutoPlayCase {
    const char* name;
    int count;
    int start;
    // Index of a listed file that is never written, or -1 for none.
    int missing;
    bool dialogFirst;   // a modal dialog is open when the play starts
};

// Every row must end at the last index. A failing file on the way is passed over, and a row that
// starts at the last entry ends play at once.
const AutoPlayCase kAutoPlayCases[] = {
    {"RunsToTheEnd", 4, 0, -1, false},
    {"PassesOverAPictureThatDoesNotLoad", 4, 0, 2, false},
    {"AtTheLastEntryStopsAtOnce", 3, 2, -1, false},
    {"WaitsWhileADialogIsOpen", 3, 0, -1, true},
};

class AutoPlay : public EditFrameWndTest, public ::testing::WithParamInterface<AutoPlayCase> {};

TEST_P(AutoPlay, StepsToTheLastPictureAndStops)
{
    const AutoPlayCase& c = GetParam();
    // A zero interval keeps the whole run inside the 5-second wait below.
    theApp.m_env.m_nAutoBrowseSeconds = 0;
    lxtest::TempDir dir;
    const QStringList paths = MakePictures(dir, c.count, c.missing);
    CEditFrameWnd* frame = Open(paths, c.start);
    ASSERT_NE(frame, nullptr);

    // The dialog is made in every case but shown only for dialogFirst. As a child on the stack, it
    // is destroyed when the test body ends, before TearDown destroys the frame.
    QDialog dialog(frame);
    if (c.dialogFirst) {
        dialog.setModal(true);
        dialog.show();
        // Waits until Qt reports the dialog as the active modal widget, so play starts while a
        // dialog is truly modal.
        ASSERT_TRUE(lxtest::ProcessEventsUntil([] { return QApplication::activeModalWidget() != nullptr; }, 5s));
    }
    ASSERT_TRUE(frame->Commands()->SendCommand(ID_VIEWER_AUTO_PLAY));
    // While a step is still left, play must be on, its command checked, and all four manual steps
    // disabled.
    if (c.start < c.count - 1) {
        EXPECT_TRUE(frame->IsAutoPlaying());
        EXPECT_EQ(UpdateCmdUI(frame, ID_VIEWER_AUTO_PLAY).m_check.value_or(0), 1);
        for (UINT id : {ID_VIEWER_FIRST_IMAGE, ID_VIEWER_PREV_IMAGE, ID_VIEWER_NEXT_IMAGE, ID_VIEWER_LAST_IMAGE})
            EXPECT_FALSE(Enabled(frame, id)) << id;
    }
    if (c.dialogFirst) {
        // Even at zero interval, 200 ms of events with the dialog up must leave the index alone;
        // hiding the dialog then lets play go on.
        lxtest::ProcessEventsFor(200ms);
        EXPECT_EQ(frame->GetCurrentIndex(), c.start) << "the picture changed under a dialog";
        dialog.hide();
    }

    // Play ends by itself at the last entry.
    ASSERT_TRUE(lxtest::ProcessEventsUntil([frame] { return !frame->IsAutoPlaying(); }, 5s));
    EXPECT_EQ(frame->GetCurrentIndex(), c.count - 1);
    EXPECT_EQ(PositionPane(frame), QStringLiteral("%1/%1").arg(c.count));
    EXPECT_EQ(UpdateCmdUI(frame, ID_VIEWER_AUTO_PLAY).m_check.value_or(1), 0);
    // No row of the table misses the last entry, so this check runs in every case.
    if (c.missing != c.count - 1) {
        EXPECT_EQ(frame->View()->GetPath(), paths.last());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AutoPlay, ::testing::ValuesIn(kAutoPlayCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditFrameWndTest, AutoPlayTurnedOffStopsTheSteps)
{
    theApp.m_env.m_nAutoBrowseSeconds = 1;
    lxtest::TempDir dir;
    CEditFrameWnd* frame = Open(MakePictures(dir, 3), 0);
    ASSERT_NE(frame, nullptr);
    // Turned on and at once off again: after 1.3 s, past the 1-second interval, the index must
    // still be 0.
    frame->Commands()->SendCommand(ID_VIEWER_AUTO_PLAY);
    frame->Commands()->SendCommand(ID_VIEWER_AUTO_PLAY);
    EXPECT_FALSE(frame->IsAutoPlaying());
    lxtest::ProcessEventsFor(1300ms);
    EXPECT_EQ(frame->GetCurrentIndex(), 0);
}

// Unsaved changes when the play would step on: Cancel ends the play on the changed picture,
// with index, pane and picture in step, and nothing is asked again.
TEST_F(EditFrameWndTest, AutoPlayCancelledAtTheSaveQuestionStops)
{
    theApp.m_env.m_nAutoBrowseSeconds = 0;
    lxtest::TempDir dir;
    const QStringList paths = MakePictures(dir, 4);
    CEditFrameWnd* frame = Open(paths, 1);
    ASSERT_NE(frame, nullptr);
    // Waits for p1 to load before mirroring, so the edit is made on p1.
    ASSERT_TRUE(viewertest::WaitForPicture(frame, 1));
    viewertest::Choose(frame, ID_IMAGE_MIRROR);
    // The mirror marks the picture modified, so play asks about saving when it would step on to
    // index 2.
    ASSERT_TRUE(lxtest::ProcessEventsUntil([frame] { return !frame->View()->IsBusy(); }, 5s));
    // Clicks Cancel on the save question and counts how many boxes were shown.
    viewertest::MessageBoxAnswerer cancel(QMessageBox::Cancel);
    viewertest::Choose(frame, ID_VIEWER_AUTO_PLAY);
    ASSERT_TRUE(lxtest::ProcessEventsUntil([frame] { return !frame->IsAutoPlaying(); }, 5s));
    // 100 ms more of events, so a second question, if one came, would be counted.
    lxtest::ProcessEventsFor(100ms);
    EXPECT_EQ(cancel.shown, 1);
    EXPECT_EQ(frame->GetCurrentIndex(), 1);
    EXPECT_EQ(PositionPane(frame), QStringLiteral("2/4"));
    EXPECT_EQ(frame->View()->GetPath(), paths[1]);
    EXPECT_TRUE(frame->View()->IsModified());
    EXPECT_EQ(UpdateCmdUI(frame, ID_VIEWER_AUTO_PLAY).m_check.value_or(1), 0);
    // With play off, Next is enabled again from index 1.
    EXPECT_TRUE(Enabled(frame, ID_VIEWER_NEXT_IMAGE));
}

// What the zoom box shows: its row, or the text it shows while no row is selected.
QString ZoomBoxText(const QComboBox* box)
{
    // With no row selected, the box shows a percentage such as "12.5 %" as its placeholder text.
    return box->currentIndex() >= 0 ? box->currentText() : box->placeholderText();
}

// A press and release at the viewport's centre, the click a zoom tool acts on.
void ClickViewCentre(CEditFrameWnd* frame)
{
    QWidget* port = frame->View()->viewport();
    const QPoint centre = port->rect().center();
    viewertest::Mouse(port, QEvent::MouseButtonPress, centre, Qt::LeftButton);
    viewertest::Mouse(port, QEvent::MouseButtonRelease, centre, Qt::NoButton);
}

void WheelAwayWithCtrl(CEditFrameWnd* frame)
{
    QWidget* port = frame->View()->viewport();
    const QPointF at = port->rect().center();
    // An angle delta of (0, 120) is one notch of the wheel away from the user. The steps below
    // expect each such notch under Ctrl to halve the zoom, for example from 25 % to 12.5 %.
    QWheelEvent wheel(at, port->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(port, &wheel);
}

// Every change of zoom shows in the zoom box, whichever way the user made it: a zoom no row
// holds is shown as its percentage with no row selected, one a row holds selects that row,
// and a zoom mode selects its row again whenever it sets the zoom.
TEST_F(EditFrameWndTest, ZoomBoxFollowsEveryChangeOfZoom)
{
    lxtest::TempDir dir;
    CEditFrameWnd* frame = Open(MakePictures(dir, 1), 0);
    ASSERT_NE(frame, nullptr);
    QComboBox* box = frame->ZoomCombo();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(lxtest::ProcessEventsUntil([frame] { return frame->View()->HasImage(); }, 5s)) << "the picture never loaded";
    // Every step's expectation builds on this starting row, so a wrong start stops the test here.
    ASSERT_EQ(ZoomBoxText(box), QStringLiteral("适应窗口大小"));
    // A percentage no row holds reads like a row, not greyed like a hint.
    EXPECT_EQ(box->palette().color(QPalette::PlaceholderText), box->palette().color(QPalette::ButtonText));

    // One user action, the text the box must show after it, and whether a row is then selected.
    struct Step {
        const char* name;
        std::function<void()> act;
        const char* shows;
        bool rowSelected;
    };
    // Steps run in order, each from the zoom the last one left. The zoom-out tool gives 50 %,
    // which a row holds, then 25 % and 12.5 %, which no row holds. After the 200 % row, a zoom-in
    // click gives 300 %, which no row holds either.
    const Step steps[] = {
        {"ZoomOutToolClick", [frame] { Choose(frame, ID_TOOL_ZOOM_OUT); ClickViewCentre(frame); }, "50 %", true},
        {"ZoomOutToolClickAgain", [frame] { ClickViewCentre(frame); }, "25 %", false},
        {"CtrlWheelAway", [frame] { WheelAwayWithCtrl(frame); }, "12.5 %", false},
        {"ZoomInToolClick", [frame] { Choose(frame, ID_TOOL_ZOOM_IN); ClickViewCentre(frame); }, "25 %", false},
        {"ActualSizeCommand", [frame] { Choose(frame, ID_ZOOM_ACTUAL_SIZE); }, "图像大小", true},
        {"CtrlWheelFromActualSize", [frame] { WheelAwayWithCtrl(frame); }, "50 %", true},
        {"ResizeReappliesTheMode",
         [frame] {
             const QSize before = frame->View()->size();
             // Grows the frame by 40 x 30, so the view's size changes and the wait can see it.
             frame->resize(frame->width() + 40, frame->height() + 30);
             ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return frame->View()->size() != before; }, 5s)) << "the view never resized";
         },
         "图像大小", true},
        {"PercentRowOfTheBox",
         [box] {
             // setCurrentIndex alone does not emit activated, the signal of a user's choice, so
             // the signal is emitted by hand.
             const int row = box->findText(QStringLiteral("200 %"));
             box->setCurrentIndex(row);
             emit box->activated(row);
         },
         "200 %", true},
        {"ZoomInToolAfterTheRow", [frame] { ClickViewCentre(frame); }, "300 %", false},
    };
    for (const Step& step : steps) {
        // Names the step in any failure message.
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(ZoomBoxText(box), QString::fromUtf8(step.shows));
        EXPECT_EQ(box->currentIndex() >= 0, step.rowSelected);
    }
}

// The viewer opens at fit-window zoom, so a large photograph is first shown from a reduced
// decode while the full picture follows.
TEST_F(EditFrameWndTest, FirstOpenShowsALargeJpegReducedFirst)
{
    lxtest::TempDir dir;
    const QString path = PathOf(dir / "photo.jpg");
    QImage photo(3000, 2000, QImage::Format_RGB32);
    photo.fill(QColor(90, 120, 150));
    ASSERT_TRUE(photo.save(path, "JPEG"));
    CEditFrameWnd* frame = Open({path}, 0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->View()->GetZoomPreset(), ZoomFitWindow);
    bool reducedShown = false;
    // Runs just before the full picture replaces the reduced one, and records whether the document
    // then held a picture while the view had no full image yet.
    const viewertest::BeforeFullPicture watch(*frame->View(), [&] {
        reducedShown = frame->View()->Document().HasPicture() && !frame->View()->HasImage();
    });
    ASSERT_TRUE(viewertest::WaitForPicture(frame, 0));
    EXPECT_TRUE(reducedShown);
    // The image finally held has the full width of 3000 pixels, not the reduced one.
    EXPECT_EQ(frame->View()->GetImage()->GetWidth(), 3000u);
}

// Files that do not load, between pictures that do: Next and Previous step onto each and on
// past it; the view shows the kit's reason and the name, the panes say nothing about it, and
// every entry stays in the list.
TEST_F(EditFrameWndTest, FilesThatDoNotLoadAreShownAndSteppedPast)
{
    lxtest::TempDir dir;
    QImage picture(16, 12, QImage::Format_RGB32);
    picture.fill(QColor(200, 100, 50));
    ASSERT_TRUE(picture.save(PathOf(dir / "a.png")));
    ASSERT_TRUE(picture.save(PathOf(dir / "b.jpg"), "JPEG"));
    // Cuts the JPEG to its first 200 bytes, which still start like a JPEG.
    std::filesystem::resize_file(dir / "b.jpg", 200);
    lxtest::WriteFile(dir / "c.png", "just some text, named as a picture");
    // An empty file is the one entry whose failure text gives no reason line.
    lxtest::WriteFile(dir / "d.png", "");
    ASSERT_TRUE(picture.save(PathOf(dir / "e.png")));
    // For each entry: whether it loads, and whether its failure text has a reason line before the
    // file name.
    const struct {
        const char* name;
        bool loads;
        bool reasonGiven;
    } entries[] = {{"a.png", true, true}, {"b.jpg", false, true}, {"c.png", false, true}, {"d.png", false, false}, {"e.png", true, true}};
    const int count = static_cast<int>(std::size(entries));
    QStringList paths;
    for (const auto& e : entries)
        paths << PathOf(dir / e.name);
    CEditFrameWnd* frame = Open(paths, 0);
    ASSERT_NE(frame, nullptr);
    // A visible 500 x 400 frame, so the viewport grab below has pixels to count.
    frame->resize(500, 400);
    frame->show();
    CImageEditWnd* view = frame->View();
    // Checks entry i once it is shown: pane, path, load state and window title. For a failure it
    // also checks that the text ends in the name, that the four info panes are empty, and that
    // more than 20 pixels differ from the corner colour.
    const auto check = [&](int i) {
        SCOPED_TRACE(entries[i].name);
        ASSERT_TRUE(viewertest::WaitForPicture(frame, i));
        EXPECT_EQ(PositionPane(frame), QStringLiteral("%1/%2").arg(i + 1).arg(count));
        EXPECT_EQ(view->GetPath(), paths[i]);
        EXPECT_EQ(view->HasImage(), entries[i].loads);
        EXPECT_TRUE(frame->windowTitle().endsWith(QString::fromUtf8(entries[i].name)));
        if (entries[i].loads) {
            EXPECT_TRUE(view->GetLoadFailure().isEmpty());
            return;
        }
        const QString failure = view->GetLoadFailure();
        EXPECT_TRUE(failure.endsWith(QString::fromUtf8(entries[i].name)));
        if (entries[i].reasonGiven) {
            EXPECT_TRUE(failure.contains(u'\n')) << failure.toStdString();
        }
        for (int pane : {kPaneFileSize, kPaneImageInfo, kPaneFileDate, kPaneZoom})
            EXPECT_EQ(frame->StatusBar()->PaneText(pane), QString()) << pane;
        // The text stands on the background.
        const QImage shot = view->viewport()->grab().toImage();
        // The top-left pixel is taken as the background colour.
        const QRgb background = shot.pixel(0, 0);
        int written = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                written += shot.pixel(x, y) != background;
        EXPECT_GT(written, 20);
    };
    check(0);
    // Next runs to the end and then Previous back to the start, so each failing file is reached
    // from both sides.
    for (int i = 1; i < count; ++i) {
        viewertest::Choose(frame, ID_VIEWER_NEXT_IMAGE);
        check(i);
    }
    for (int i = count - 2; i >= 0; --i) {
        viewertest::Choose(frame, ID_VIEWER_PREV_IMAGE);
        check(i);
    }
    // No file was dropped from the list for failing to load.
    EXPECT_EQ(frame->GetCount(), count);
}

// Gigabyte files that are no pictures, named like a TIFF and a JPEG, after a picture: the
// next-picture key steps onto each; the interface thread reads none of it, the process reads a
// bounded prefix and takes no memory of the file's size, and the view gives the reason and the
// file's name.
TEST_F(EditFrameWndTest, LargeFilesThatAreNoPicturesAreReadOffTheInterfaceThread)
{
    lxtest::TempDir dir;
    QImage picture(16, 12, QImage::Format_RGB32);
    picture.fill(QColor(200, 100, 50));
    ASSERT_TRUE(picture.save(PathOf(dir / "a.png")));
    const char* const names[] = {"a.png", "big.tif", "big.jpg"};
    QStringList paths;
    for (const char* name : names) {
        // Each name after the picture becomes an empty file grown to 1 GiB (1 << 30 bytes) of
        // zeros.
        if (paths.size() > 0) {
            lxtest::WriteFile(dir / name, "");
            std::filesystem::resize_file(dir / name, std::uint64_t(1) << 30);
        }
        paths << PathOf(dir / name);
    }
    CEditFrameWnd* frame = Open(paths, 0);
    ASSERT_NE(frame, nullptr);
    frame->resize(500, 400);
    frame->show();
    // The frame is made the active window, and waited for, before keys are sent to its view.
    QApplication::setActiveWindow(frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame)) << "the viewer never became the active window";
    ASSERT_TRUE(viewertest::WaitForPicture(frame, 0));
    for (int i = 1; i < paths.size(); ++i) {
        SCOPED_TRACE(names[i]);
        // Peak memory, total bytes read and this thread's bytes read are sampled just before the
        // key, so each difference covers one step only.
        lxtest::ResetPeakMemory();
        const std::uint64_t memory = lxtest::MemoryKb();
        const std::uint64_t read = lxtest::BytesRead();
        const std::uint64_t readHere = lxtest::ThreadBytesRead();
        QTest::keyClick(frame->View(), Qt::Key_Right);
        ASSERT_TRUE(viewertest::WaitForPicture(frame, i));
        // The kit reads a prefix of 1 MiB to recognise a file; the interface thread none of it.
        EXPECT_LT(lxtest::ThreadBytesRead() - readHere, std::uint64_t(64) << 10) << "bytes read on the interface thread";
        // The whole process may read up to 8 MiB for the step, far below the file's 1 GiB.
        EXPECT_LT(lxtest::BytesRead() - read, std::uint64_t(8) << 20);
        // The peak may grow by less than the bound MemoryBoundKb gives for 32 MiB, far below the
        // file's size.
        EXPECT_LT(lxtest::PeakMemoryKb() - memory, lxtest::MemoryBoundKb(32u * 1024)) << "kB more at the peak";
        const QString failure = frame->View()->GetLoadFailure();
        EXPECT_TRUE(failure.endsWith(QString::fromUtf8(names[i]))) << failure.toStdString();
        EXPECT_TRUE(failure.contains(u'\n')) << failure.toStdString();
    }
}

// ---------------------------------------------------------------------------------------------

struct FullScreenCase {
    const char* name;
    bool toolBarShown;   // before full screen
    // true means leaving by Escape pressed in the view; false means sending the command again.
    bool leaveByEscape;
};

// One row for each way out, and one where the toolbar was hidden before and must stay hidden
// after.
const FullScreenCase kFullScreenCases[] = {
    {"LeftByCommand", true, false},
    {"LeftByEscape", true, true},
    {"HiddenToolbarStaysHidden", false, true},
};

class FullScreen : public EditFrameWndTest, public ::testing::WithParamInterface<FullScreenCase> {};

TEST_P(FullScreen, CoversTheScreenAndGivesBackThePlacementAndBars)
{
    const FullScreenCase& c = GetParam();
    lxtest::TempDir dir;
    CEditFrameWnd* frame = Open(MakePictures(dir, 2), 0);
    ASSERT_NE(frame, nullptr);
    // A known placement, waited for because the test compares the frame with it again after
    // leaving full screen.
    const QRect placement(40, 50, 960, 640);
    frame->setGeometry(placement);
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return frame->geometry() == placement; }, 5s))
        << frame->geometry().x() << "," << frame->geometry().y() << " " << frame->geometry().width() << "x" << frame->geometry().height();
    // Sent once here, the toolbar command hides the edit toolbar, as the assert below checks.
    if (!c.toolBarShown)
        frame->Commands()->SendCommand(ID_VIEWER_TOOLBAR);
    CKitToolBar* toolBar = frame->ToolBar(IDW_EDIT_TOOLBAR);
    ASSERT_NE(toolBar, nullptr);
    ASSERT_EQ(toolBar->isVisible(), c.toolBarShown);

    // Escape outside full screen is not the frame's.
    QKeyEvent early(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(frame->View(), &early);
    EXPECT_FALSE(frame->IsFullScreen());

    // Full screen must hide the menu bar, toolbar and status bar, check its command, and take the
    // screen's whole geometry.
    ASSERT_TRUE(frame->Commands()->SendCommand(ID_VIEWER_FULL_SCREEN));
    EXPECT_TRUE(frame->IsFullScreen());
    EXPECT_EQ(UpdateCmdUI(frame, ID_VIEWER_FULL_SCREEN).m_check.value_or(0), 1);
    EXPECT_FALSE(frame->menuBar()->isVisible());
    EXPECT_FALSE(toolBar->isVisible());
    EXPECT_FALSE(frame->StatusBar()->isVisible());
    const QRect screen = frame->screen()->geometry();
    EXPECT_TRUE(lxtest::ProcessEventsUntil([&] { return frame->geometry() == screen; }, 5s))
        << frame->geometry().x() << "," << frame->geometry().y() << " " << frame->geometry().width();

    if (c.leaveByEscape) {
        // Pressed in the view, which leaves the key to its frame.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(frame->View(), &escape);
    } else {
        frame->Commands()->SendCommand(ID_VIEWER_FULL_SCREEN);
    }
    // Leaving must restore the placement and the bars, and the toolbar only if it was shown
    // before.
    EXPECT_FALSE(frame->IsFullScreen());
    EXPECT_TRUE(lxtest::ProcessEventsUntil([&] { return frame->geometry() == placement; }, 5s))
        << frame->geometry().x() << "," << frame->geometry().y() << " " << frame->geometry().width();
    EXPECT_FALSE(frame->windowState() & Qt::WindowFullScreen);
    EXPECT_TRUE(frame->menuBar()->isVisible());
    EXPECT_TRUE(frame->StatusBar()->isVisible());
    EXPECT_EQ(toolBar->isVisible(), c.toolBarShown);
}

INSTANTIATE_TEST_SUITE_P(Table, FullScreen, ::testing::ValuesIn(kFullScreenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

struct HandOverCase {
    const char* name;
    // A modal dialog is open when the file is handed over.
    bool dialogOpen;
    bool handedLoads;   // the handed-over file is a picture that loads
    bool earlierPath;   // another path was handed over just before
};

// In the newest-of-two row, p2 and then p1 arrive while the dialog waits, and only p1, the later
// one, may end up shown.
const HandOverCase kHandOverCases[] = {
    {"AppliedAtOnce", false, true, false},
    {"WaitsForTheDialog", true, true, false},
    {"NewestOfTwoWaitingWins", true, true, true},
    {"UnloadableIsShownInItsFolder", false, false, false},
};

class HandOver : public EditFrameWndTest, public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(HandOver, ListAndShownPictureChangeTogether)
{
    const HandOverCase& c = GetParam();
    lxtest::TempDir first;
    lxtest::TempDir second;
    const QStringList shown = MakePictures(first, 2);
    const QStringList other = MakePictures(second, 3);
    // A file of the second folder that is no picture at all, though its name says PNG.
    const QString broken = PathOf(second / "p9.png");
    lxtest::WriteFile(second / "p9.png", "not a picture");
    // The handed file is either p1 of the second folder, index 1 once sorted, or the broken
    // p9.png, index 3.
    const QString handed = c.handedLoads ? other[1] : broken;

    CEditFrameWnd* frame = Open(shown, 1);
    ASSERT_NE(frame, nullptr);
    // The open viewer must hold the shared slot before another sender can reach it.
    ASSERT_TRUE(theApp.IsFramePublished(SLOT_VIEWER));

    QDialog dialog(frame);
    if (c.dialogOpen) {
        dialog.setModal(true);
        dialog.show();
        ASSERT_TRUE(lxtest::ProcessEventsUntil([] { return QApplication::activeModalWidget() != nullptr; }, 5s));
    }
    std::atomic<bool> answered{false};
    std::atomic<bool> sent{false};
    // The sender runs on its own thread because SendToSharedSlot waits up to 5000 ms for an
    // answer, and the frame answers on this thread only while it turns events.
    std::thread sender([&] {
        bool ok = !c.earlierPath || SendToSharedSlot(SLOT_VIEWER, kUpdateImageFileMessage, other[2], 5000);
        // The earlier send must succeed too; ok starts true when there is no earlier path.
        ok = SendToSharedSlot(SLOT_VIEWER, kUpdateImageFileMessage, handed, 5000) && ok;
        sent = ok;
        answered = true;
    });
    // This thread turns events until the sender is done, then joins it before any assert, so no
    // thread is left running on a failure.
    const bool gotAnswer = lxtest::ProcessEventsUntil([&] { return answered.load(); }, 5s);
    sender.join();
    ASSERT_TRUE(gotAnswer);
    EXPECT_TRUE(sent);
    // The frame takes the messages once the sender has its answers.
    QApplication::processEvents();

    if (c.dialogOpen) {
        // The second process had its answer; the picture waits for the dialog.
        lxtest::ProcessEventsFor(150ms);
        // While the dialog is up, the hand-over is held: the list still has the first folder's two
        // files, and the view still shows its second picture.
        EXPECT_TRUE(frame->HasPendingHandOver());
        EXPECT_EQ(frame->GetCount(), 2);
        EXPECT_EQ(frame->View()->GetPath(), shown[1]);
        dialog.hide();
        ASSERT_TRUE(lxtest::ProcessEventsUntil([frame] { return !frame->HasPendingHandOver(); }, 5s));
    }

    // The handed file's folder: three pictures and the broken one, sorted by name; a broken
    // file is shown by the reason it does not load.
    const int at = c.handedLoads ? 1 : 3;
    // After the hand-over the list is the second folder: p0, p1, p2 and p9.png.
    EXPECT_EQ(frame->GetCount(), 4);
    ASSERT_TRUE(viewertest::WaitForPicture(frame, at));
    EXPECT_EQ(frame->PathAt(at), handed);
    EXPECT_EQ(frame->View()->GetPath(), handed);
    EXPECT_EQ(frame->View()->HasImage(), c.handedLoads);
    EXPECT_EQ(frame->View()->GetLoadFailure().isEmpty(), c.handedLoads);
    EXPECT_EQ(PositionPane(frame), QStringLiteral("%1/4").arg(at + 1));
}

INSTANTIATE_TEST_SUITE_P(Table, HandOver, ::testing::ValuesIn(kHandOverCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

TEST_F(EditFrameWndTest, StartUpWithAFileOpensTheViewerOnItsFolder)
{
    lxtest::TempDir dir;
    const QStringList paths = MakePictures(dir, 3);
    lxtest::WriteFile(dir / "notes.txt", "text");
    // This profile value keeps start-up from stopping at the reminder dialog.
    WriteProfileInt(QStringLiteral("App Settings"), QStringLiteral("Donate Dialog"), 0);

    // Started with one file, the program opens the viewer on that file's folder: the three
    // pictures, without notes.txt, at the given one.
    ASSERT_TRUE(theApp.InitInstance({paths[2]}));
    auto* frame = qobject_cast<CEditFrameWnd*>(theApp.m_pViewerFrame.data());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(theApp.MainWindow(), frame);
    EXPECT_EQ(frame->m_pPrevMainWnd, frame);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->GetCount(), 3);
    EXPECT_EQ(frame->GetCurrentIndex(), 2);
    EXPECT_EQ(frame->View()->GetPath(), paths[2]);
    EXPECT_EQ(PositionPane(frame), QStringLiteral("3/3"));
    // While the viewer is the main window, the workspace's registry base is the editor's; Closing
    // expects the browser's base once the frame is gone.
    EXPECT_EQ(CWorkspace::Instance().RegistryBase(), QStringLiteral("Editor_chs"));
    EXPECT_EQ(frame->ZoomCombo()->currentText(), QStringLiteral("适应窗口大小"));
    EXPECT_TRUE(lxtest::ProcessEventsUntil([frame] { return frame->View()->GetZoomPreset() == ZoomFitWindow; }, 5s));
    // Turns delete-on-close off, leaving the frame's end to TearDown.
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
}

TEST_F(EditFrameWndTest, ASecondOpeningReusesTheOneViewer)
{
    lxtest::TempDir first;
    lxtest::TempDir second;
    const QStringList before = MakePictures(first, 2);
    const QStringList after = MakePictures(second, 3);
    CEditFrameWnd* frame = Open(before, 0);
    ASSERT_NE(frame, nullptr);
    // A second call with a new list returns the same frame, now holding the three new paths at
    // index 2.
    EXPECT_EQ(CreateViewerFrame(after, 2), frame);
    EXPECT_EQ(theApp.m_pViewerFrame, frame);
    EXPECT_EQ(frame->GetCount(), 3);
    EXPECT_EQ(frame->GetCurrentIndex(), 2);
    EXPECT_EQ(frame->View()->GetPath(), after[2]);
    EXPECT_EQ(PositionPane(frame), QStringLiteral("3/3"));
}

struct CloseCase {
    const char* name;
    bool fromBrowser;   // opened by the browser, else the first window of the program
    // Stored in m_bCloseQuits; false stands for the Browse way out, which goes back to the browser
    // or opens one.
    bool closeQuits;
    bool cancelSave;    // the picture has unsaved changes and the user cancels the question
    // A browser launcher call is expected when the frame closes.
    bool opensBrowser;
};

// A first window closed by Browse opens a browser on the pictures' folder, and one closed outright
// ends with no browser. A frame opened from the browser goes back to it either way.
const CloseCase kCloseCases[] = {
    {"FromTheBrowserGoesBackToIt", true, true, false, false},
    {"FromTheBrowserBrowseGoesBackToIt", true, false, false, false},
    {"FirstWindowBrowseOpensTheBrowser", false, false, false, true},
    {"FirstWindowCloseEndsWithoutBrowser", false, true, false, false},
    {"CancelledSaveQuestionKeepsTheViewer", true, false, true, false},
    {"CancelledSaveQuestionKeepsTheFirstWindow", false, false, true, false},
};

// Answers the next question box with Cancel once it is shown.
void CancelNextQuestion()
{
    // Tries again every 20 ms until a message box is the active modal widget, so the question is
    // answered from within its own event loop.
    QTimer::singleShot(20, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Cancel)->click();
        else
            CancelNextQuestion();
    });
}

class Closing : public EditFrameWndTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(Closing, ReturnsToTheBrowserOrEnds)
{
    const CloseCase& c = GetParam();
    lxtest::TempDir dir;
    const QStringList paths = MakePictures(dir, 2);
    if (c.fromBrowser) {
        m_browser = new QWidget;
        theApp.SetMainWindow(m_browser);
        m_browser->show();
    }
    CEditFrameWnd* frame = Open(paths, 1);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(theApp.MainWindow(), frame);
    if (c.fromBrowser) {
        EXPECT_FALSE(m_browser->isVisible()) << "the browser hides behind the viewer";
    }

    frame->m_bCloseQuits = c.closeQuits;
    if (c.cancelSave) {
        // Marked modified so that closing asks about saving; the Cancel answer makes close()
        // return false.
        frame->View()->SetModified(true);
        CancelNextQuestion();
        EXPECT_FALSE(frame->close());
        EXPECT_TRUE(frame->isVisible());
        EXPECT_TRUE(frame->m_bCloseQuits) << "a cancelled close forgets the Browse request";
        EXPECT_EQ(theApp.MainWindow(), frame);
        EXPECT_EQ(g_browsers.opened, 0);
        EXPECT_EQ(CWorkspace::Instance().RegistryBase(), QStringLiteral("Editor_chs"));
        if (c.fromBrowser) {
            EXPECT_FALSE(m_browser->isVisible());
        }
        return;
    }
    // With no unsaved changes, close() goes through.
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(g_browsers.opened, c.opensBrowser ? 1 : 0);
    if (c.opensBrowser) {
        EXPECT_EQ(g_browsers.folder, PathOf(dir.path()));
        EXPECT_NE(theApp.MainWindow(), frame);
        EXPECT_FALSE(frame->isVisible());
    }
    if (c.fromBrowser) {
        EXPECT_EQ(theApp.MainWindow(), m_browser);
    }
    if (!c.fromBrowser && !c.opensBrowser) {
        EXPECT_EQ(theApp.MainWindow(), frame) << "closing the main window ends the program";
    }

    // Kept before the frame is deleted, since the main window may now be the new browser widget.
    QWidget* main = theApp.MainWindow();
    // Deleting the frame clears the app's guarded pointer, switches the registry base back to the
    // browser's, and shows a hidden browser again.
    delete frame;
    EXPECT_TRUE(theApp.m_pViewerFrame.isNull());
    EXPECT_EQ(CWorkspace::Instance().RegistryBase(), QStringLiteral("Browser_chs"));
    if (c.fromBrowser) {
        EXPECT_TRUE(m_browser->isVisible());
    }
    if (c.opensBrowser) {
        EXPECT_TRUE(main->isVisible());
        // Handed to m_browser so that TearDown deletes the browser the close made.
        m_browser = main;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Closing, ::testing::ValuesIn(kCloseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The status-bar prompt and the tool tip of commands on the viewer's toolbar.
TEST_F(EditFrameWndTest, CommandPromptsAndTips)
{
    lxtest::TempDir dir;
    CEditFrameWnd* frame = Open(MakePictures(dir, 1), 0);
    ASSERT_NE(frame, nullptr);
    // Command ids with the status prompt and tool tip each must have, compared as UTF-8 text.
    const struct {
        UINT id;
        const char* prompt;
        const char* tip;
    } cases[] = {{57643, "恢复操作.", "恢复"}, {57644, "重做操作.", "重做"}, {32881, "放大", "放大"}, {32882, "缩小", "缩小"}};
    for (const auto& c : cases) {
        const QAction* action = frame->Commands()->Action(c.id);
        EXPECT_EQ(action->statusTip(), QString::fromUtf8(c.prompt)) << c.id;
        EXPECT_EQ(action->toolTip(), QString::fromUtf8(c.tip)) << c.id;
    }
}

// The options, file-type and automatic-play settings commands open the options sheet at their
// page; properties opens the current file's properties.
TEST_F(EditFrameWndTest, OptionAndPropertiesDialogs)
{
    lxtest::TempDir dir;
    const QStringList paths = MakePictures(dir, 2);
    CEditFrameWnd* frame = Open(paths, 1);
    ASSERT_NE(frame, nullptr);
    const struct {
        UINT command;
        const char* dialog;
        int page;   // -1: not a sheet
    } cases[] = {{ID_VIEWER_OPTIONS, "COptionSheet", COptionSheet::PAGE_VIEWER},
                 {ID_AUTO_PLAY_SETTINGS, "COptionSheet", COptionSheet::PAGE_VIEWER},
                 {ID_VIEWER_FILE_ASSOCIATIONS, "COptionSheet", COptionSheet::PAGE_FILE_TYPES},
                 {ID_VIEWER_PROPERTIES, "dialog-220", -1}};
    // For each command, a zero-delay timer fires inside the dialog's modal loop. It notes which
    // widget is modal, its page or file-name field, and rejects it so that SendCommand returns.
    for (const auto& c : cases) {
        EXPECT_TRUE(Enabled(frame, c.command)) << c.command;
        QString seen;
        // -2 marks that no sheet was seen.
        int page = -2;
        QString name;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            seen = modal->objectName();
            if (auto* sheet = qobject_cast<COptionSheet*>(modal))
                page = sheet->GetActiveIndex();
            else if (auto* edit = FindDlgItem<QLineEdit>(modal, CFilePropertiesDlg::IDC_NAME))
                name = edit->text();
            static_cast<QDialog*>(modal)->reject();
        });
        ASSERT_TRUE(frame->Commands()->SendCommand(c.command));
        EXPECT_EQ(seen, c.dialog) << c.command;
        if (c.page >= 0) {
            EXPECT_EQ(page, c.page) << c.command;
        } else {
            // The properties dialog must name the current file, the second picture.
            EXPECT_EQ(name, "p1.png");
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The hand-over between two processes of the program: this test process is one viewer, the
// program itself, started as a user would, is the other.

QString ProgramPath()
{
    // The program built with the tests, run as a separate process.
    return QStringLiteral(LUMRIX_BINARY_DIR "/app/lumrixviewer");
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    // An empty array when the file cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Starts the program on `args` and answers the save question it makes this viewer ask: the
// box is left open `openMs`, then `answer` is clicked. Returns when the box was answered and
// the program ended; `programEndedWhileAsking` tells whether it ended while the box was open.
struct HandOverRun {
    bool asked = false;
    bool programEndedWhileAsking = false;
    // -1 until the run is over, then QProcess's exit code.
    int exitCode = -1;
};

HandOverRun HandOverWithQuestion(const QStringList& args, int openMs, QMessageBox::StandardButton answer)
{
    HandOverRun run;
    QProcess program;
    QElapsedTimer open;
    QTimer watch;
    // Every 20 ms the timer looks for a message box. The first sighting starts the clock, and once
    // openMs have passed it records whether the program has already ended and clicks the answer.
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (!run.asked) {
            run.asked = true;
            open.start();
        }
        if (open.elapsed() < openMs)
            return;
        run.programEndedWhileAsking = program.state() == QProcess::NotRunning;
        box->button(answer)->click();
    });
    watch.start();
    program.start(ProgramPath(), args);
    EXPECT_TRUE(program.waitForStarted(5000));
    // Done once the question was asked and closed and the program has ended; the wait allows
    // openMs plus 20 s.
    EXPECT_TRUE(lxtest::ProcessEventsUntil([&] { return run.asked && !QApplication::activeModalWidget() && program.state() == QProcess::NotRunning; },
                          std::chrono::milliseconds(openMs) + 20s));
    run.exitCode = program.exitCode();
    return run;
}

class HandOverBetweenProcesses : public EditFrameWndTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, so the launchers and app state are reset before the pictures
        // are made.
        EditFrameWndTest::SetUp();
        // The program must not stop at the donation reminder.
        WriteProfileInt(QStringLiteral("App Settings"), QStringLiteral("Donate Dialog"), 0);
        pictures = MakePictures(dir, 3);
    }
    lxtest::TempDir dir;
    QStringList pictures;
};

TEST_F(HandOverBetweenProcesses, UnsavedEditIsSavedOnlyWhenTheUserSaysSo)
{
    CEditFrameWnd* frame = Open(pictures, 0);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(viewertest::WaitForPicture(frame, 0));
    // Turning p0 right leaves unsaved changes, so a hand-over makes the viewer ask about saving.
    viewertest::Choose(frame, ID_IMAGE_ROTATE_RIGHT);
    ASSERT_TRUE(lxtest::ProcessEventsUntil([frame] { return !frame->View()->IsBusy(); }, 5s));
    ASSERT_TRUE(frame->View()->IsModified());
    // The bytes on disk before the question, to show that Cancel writes nothing.
    const QByteArray original = FileBytes(pictures[0]);

    // The question stays open longer than the second program would wait for an answer.
    const HandOverRun cancelled = HandOverWithQuestion({QStringLiteral("/ed"), pictures[1]}, 10000, QMessageBox::Cancel);
    EXPECT_TRUE(cancelled.asked);
    EXPECT_TRUE(cancelled.programEndedWhileAsking) << "the second program opened a viewer of its own";
    EXPECT_EQ(cancelled.exitCode, 0);
    EXPECT_EQ(frame->View()->GetPath(), pictures[0]);
    EXPECT_EQ(frame->GetCurrentIndex(), 0);
    EXPECT_TRUE(frame->View()->IsModified());
    EXPECT_EQ(FileBytes(pictures[0]), original);

    // Answered at once with Yes: the edit is saved, and the viewer then moves to p1.
    const HandOverRun saved = HandOverWithQuestion({QStringLiteral("/ed"), pictures[1]}, 0, QMessageBox::Yes);
    EXPECT_TRUE(saved.asked);
    EXPECT_EQ(saved.exitCode, 0);
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return frame->View()->GetPath() == pictures[1]; }, 5s));
    EXPECT_EQ(frame->GetCurrentIndex(), 1);
    EXPECT_FALSE(frame->View()->IsModified());
    CImageEx stored;
    ASSERT_TRUE(stored.Load(pictures[0].toStdString(), CXIMAGE_FORMAT_PNG));
    // p0 was 8 x 6 and is saved turned.
    EXPECT_EQ(stored.GetWidth(), 6u);
    EXPECT_EQ(stored.GetHeight(), 8u);
    // The viewer still holds the slot after both hand-overs.
    EXPECT_TRUE(theApp.IsFramePublished(SLOT_VIEWER));
}

TEST_F(HandOverBetweenProcesses, ANewerViewerKeepsTheSlotWhenTheOlderEnds)
{
    QProcess older;
    older.start(ProgramPath(), {QStringLiteral("/ed"), pictures[0]});
    ASSERT_TRUE(older.waitForStarted(5000));
    // Waits until the older program holds the shared viewer slot, probing with a 200 ms limit.
    ASSERT_TRUE(lxtest::ProcessEventsUntil([] { return IsSharedSlotOccupied(SLOT_VIEWER, 200); }, 20s));

    CEditFrameWnd* newer = Open(pictures, 1);
    ASSERT_NE(newer, nullptr);
    // The viewer in this process publishes to the slot while the older program still runs.
    ASSERT_TRUE(theApp.IsFramePublished(SLOT_VIEWER));
    // terminate sends SIGTERM; once the older program has ended, the slot must still lead to the
    // newer viewer.
    older.terminate();
    ASSERT_TRUE(older.waitForFinished(10000));

    QProcess third;
    third.start(ProgramPath(), {QStringLiteral("/ed"), pictures[2]});
    ASSERT_TRUE(third.waitForStarted(5000));
    // A third program hands p2 over and must exit with 0, its file taken by the newer viewer.
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return third.state() == QProcess::NotRunning; }, 20s));
    EXPECT_EQ(third.exitCode(), 0);
    EXPECT_TRUE(lxtest::ProcessEventsUntil([&] { return newer->View()->GetPath() == pictures[2]; }, 5s));
    EXPECT_EQ(newer->GetCurrentIndex(), 2);
}

} // namespace

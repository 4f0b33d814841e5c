#include "ViewerTestSupport.h"

#include "appcore/EnvManager.h"
#include "platform/docking/MenuResource.h"
#include "support/EventLoopWait.h"
#include "support/KitPictures.h"
#include "support/TempDir.h"
#include "viewer/core/EffectParams.h"
#include "viewer/ViewerCommands.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QApplication>
#include <QMessageBox>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {

using kittest::Colours;
using kittest::Grid;
using namespace viewertest;

class ImageEditWndTest : public ViewFixture {
protected:
    Grid Shown() const { return Colours(*frame.view.GetImage()); }
};

struct FitCase {
    const char* name;
    int imageW, imageH, clientW, clientH, preset;
    ZoomRatio zoom;
    int left, top;   // -1: not checked
    const char* pane;
};

class ImageEditWndFitTest : public ImageEditWndTest, public testing::WithParamInterface<FitCase> {};

TEST_P(ImageEditWndFitTest, ZoomAndPlace)
{
    const FitCase& c = GetParam();
    CImageEx img;
    img.Create(c.imageW, c.imageH, 24);
    frame.SetClientSize(c.clientW, c.clientH);
    Load(img);
    // Through the zoom box, as the user picks a row.
    frame.zoomRow = FindZoomPreset(c.preset);
    frame.view.OnZoomCombo();
    if (c.left >= 0) {
        // The scroll bars the picture had at its size go once the zoom mode fits it.
        ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return frame.view.viewport()->size() == QSize(c.clientW, c.clientH); }, 5s))
            << "the scroll bars never went";
    }
    EXPECT_EQ(frame.view.GetZoomPreset(), c.preset);
    EXPECT_EQ(frame.view.GetZoom(), c.zoom);
    EXPECT_EQ(frame.panes[kPaneZoom], QString::fromLatin1(c.pane));
    if (c.left >= 0) {
        const CRect r = frame.view.GetImageRect();
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.top, c.top);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fit, ImageEditWndFitTest,
    testing::Values(
        FitCase{"FitWindowHalves", 2000, 1000, 1010, 510, ZoomFitWindow, ZoomRatio::Raw(500, 1000), 5, 5, "50.00%"},
        FitCase{"FitWindowNeverEnlarges", 100, 100, 400, 300, ZoomFitWindow, g_zoomActualSize, 150, 100, "100.00%"},
        FitCase{"FitWidthRaisedToMinimum", 5000, 10, 50, 300, ZoomFitWidth, g_zoomMinimum, -1, -1, "1.00%"},
        FitCase{"FitWidthAtMinimumKept", 5000, 10, 60, 300, ZoomFitWidth, ZoomRatio::Raw(50, 5000), -1, -1, "1.00%"},
        FitCase{"FitHeight", 300, 1000, 400, 510, ZoomFitHeight, ZoomRatio::Raw(500, 1000), 125, 5, "50.00%"},
        FitCase{"ActualSize", 300, 200, 400, 300, ZoomActualSize, ZoomRatio::Raw(80, 80), 50, 50, "100.00%"},
        FitCase{"Percentage", 30, 20, 400, 300, 1600, ZoomRatio::Raw(1600, 100), -1, -1, "1600.00%"}),
    [](const testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

// Every pixel of the picture reaches the screen at 100 %, the last row and column included,
// and the background surrounds it.
TEST_F(ImageEditWndTest, ActualSizeDrawsPixelForPixel)
{
    const CImageEx img = Pattern(101, 77);
    Load(img);
    frame.view.ApplyZoomMode(ZoomActualSize);
    const QImage shot = frame.view.viewport()->grab().toImage();
    const CRect r = frame.view.GetImageRect();
    ASSERT_EQ(r.left, (400 - 101) / 2);
    ASSERT_EQ(r.top, (300 - 77) / 2);
    const Grid want = Colours(img);
    int wrong = 0;
    for (int y = 0; y < 77; ++y)
        for (int x = 0; x < 101; ++x)
            wrong += (shot.pixel(r.left + x, r.top + y) & 0xFFFFFF) != want[y][x];
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(shot.pixel(r.left + 101, r.top + 76) & 0xFFFFFF, 0x010203u);
    EXPECT_EQ(shot.pixel(r.left + 100, r.top + 77) & 0xFFFFFF, 0x010203u);
    EXPECT_EQ(shot.pixel(r.left - 1, r.top) & 0xFFFFFF, 0x010203u);
}

// Ctrl+wheel from 100 %: away from the user zooms out, towards the user zooms in; pane 6
// follows each step and both ends hold.
TEST_F(ImageEditWndTest, WheelZoomStepsBothWays)
{
    Load(Pattern(40, 30));
    struct Case {
        int delta;
        std::vector<const char*> panes;
    } cases[] = {
        {120, {"50.00%", "25.00%", "12.50%", "6.20%", "3.10%", "1.50%", "1.20%", "1.20%"}},
        {-120, {"200.00%", "300.00%", "400.00%", "500.00%"}},
    };
    for (const Case& c : cases) {
        frame.view.ApplyZoomMode(ZoomActualSize);
        for (const char* want : c.panes) {
            const QPointF at(200, 150);
            QWheelEvent wheel(at, frame.view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, c.delta), Qt::NoButton,
                              Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(frame.view.viewport(), &wheel);
            EXPECT_EQ(frame.panes[kPaneZoom], QString::fromLatin1(want)) << "delta " << c.delta;
        }
    }
    for (int i = 0; i < 40; ++i) {
        const QPointF at(200, 150);
        QWheelEvent wheel(at, at, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(frame.view.viewport(), &wheel);
    }
    EXPECT_EQ(frame.panes[kPaneZoom], QStringLiteral("3200.00%"));
    EXPECT_EQ(frame.view.GetZoom(), ZoomRatio::Raw(160, 5));
}

// A picture that is not the same after a quarter turn, so each turn is visible.
Grid Turned(Grid g)
{
    Grid out(g[0].size(), std::vector<std::uint32_t>(g.size()));
    for (std::size_t t = 0; t < g.size(); ++t)
        for (std::size_t x = 0; x < g[t].size(); ++x)
            out[x][g.size() - 1 - t] = g[t][x];
    return out;
}

// The pan tool keeps the grabbed pixel under the pointer; a zoom-tool click (or a drag too
// thin to be a rectangle) steps the zoom and brings the clicked pixel to the centre.
TEST_F(ImageEditWndTest, PanAndZoomTools)
{
    struct Case {
        const char* name;
        UINT tool;
        QPoint from, to;
        ZoomRatio zoom;       // after the gesture
        bool pointToCentre;   // else: the pixel under `from` ends under `to`
    } cases[] = {
        {"PanKeepsThePixel", ID_TOOL_PAN, {100, 100}, {160, 60}, ZoomRatio::Raw(3, 1), false},
        {"ZoomInClick", ID_TOOL_ZOOM_IN, {120, 90}, {120, 90}, ZoomRatio::Raw(20, 5), true},
        {"ThinDragIsAClick", ID_TOOL_ZOOM_IN, {120, 90}, {121, 140}, ZoomRatio::Raw(20, 5), true},
        {"ZoomOutClick", ID_TOOL_ZOOM_OUT, {250, 200}, {250, 200}, ZoomRatio::Raw(10, 5), true},
    };
    Load(Pattern(400, 300));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame.view.SetZoom(3, 1);
        frame.view.ScrollToImagePoint(200, 150);
        ASSERT_TRUE(ExecuteCommand(&frame, c.tool));
        QWidget* port = frame.view.viewport();
        // A click zooms about the middle of what the button went down and up on.
        const QPoint pick = c.pointToCentre ? QRect(c.from, c.to).normalized().center() : c.from;
        const CPoint grabbed = frame.view.ClientToImage(pick.x(), pick.y());
        Drag(port, c.from, c.to);
        EXPECT_EQ(frame.view.GetZoom(), c.zoom);
        const QPoint where = c.pointToCentre ? QPoint(port->width() / 2, port->height() / 2) : c.to;
        const CPoint now = frame.view.ClientToImage(where.x(), where.y());
        EXPECT_NEAR(now.x, grabbed.x, 1);
        EXPECT_NEAR(now.y, grabbed.y, 1);
    }
}

// Seventeen turns overflow the sixteen steps: undoing all that is left ends at the picture
// after the first turn, undo is off, and since the saved picture fell off the ring the view
// still counts as changed.
TEST_F(ImageEditWndTest, SeventeenTurnsThenSixteenUndos)
{
    const CImageEx img = Pattern(5, 3);
    Load(img);
    for (int i = 0; i < 17; ++i)
        Run(ID_IMAGE_ROTATE_RIGHT);
    EXPECT_EQ(frame.view.GetUndoIndex(), 16);
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(ExecuteCommand(&frame, ID_EDIT_UNDO)) << i;
    EXPECT_EQ(Shown(), Turned(Colours(img)));
    EXPECT_FALSE(UpdateCmdUI(&frame, ID_EDIT_UNDO).m_enabled.value());
    EXPECT_TRUE(UpdateCmdUI(&frame, ID_EDIT_REDO).m_enabled.value());
    EXPECT_TRUE(frame.view.IsModified());
    MessageBoxAnswerer answer(QMessageBox::No);
    EXPECT_TRUE(frame.view.QuerySaveChanges());
    EXPECT_EQ(answer.shown, 1);
}

// The question comes exactly when the picture shown is not the one on disk.
TEST_F(ImageEditWndTest, ModifiedFollowsTheSavedPicture)
{
    struct Case {
        const char* name;
        std::vector<UINT> steps;   // 0 stands for Save
        bool asks;
    } cases[] = {
        {"op", {ID_IMAGE_MIRROR}, true},
        {"op,undo", {ID_IMAGE_MIRROR, ID_EDIT_UNDO}, false},
        {"op,save", {ID_IMAGE_MIRROR, 0}, false},
        {"op,save,undo", {ID_IMAGE_MIRROR, 0, ID_EDIT_UNDO}, true},
        {"op,save,undo,redo", {ID_IMAGE_MIRROR, 0, ID_EDIT_UNDO, ID_EDIT_REDO}, false},
        {"op,undo,redo", {ID_IMAGE_MIRROR, ID_EDIT_UNDO, ID_EDIT_REDO}, true},
        {"op,op,undo,undo", {ID_IMAGE_MIRROR, ID_IMAGE_FLIP, ID_EDIT_UNDO, ID_EDIT_UNDO}, false},
    };
    for (const Case& c : cases) {
        Load(Pattern(6, 4));
        for (UINT step : c.steps) {
            if (step == 0)
                ASSERT_TRUE(frame.view.Save()) << c.name;
            else
                Run(step);
        }
        EXPECT_EQ(frame.view.IsModified(), c.asks) << c.name;
        MessageBoxAnswerer answer(QMessageBox::No);
        EXPECT_TRUE(frame.view.QuerySaveChanges()) << c.name;
        EXPECT_EQ(answer.shown, c.asks ? 1 : 0) << c.name;
    }
}

// Escape while an operation runs: the picture is as before, no step was added, nothing
// counts as changed, and the run's late reports change nothing.
TEST_F(ImageEditWndTest, EscapeDuringALongOperationTakesItBack)
{
    const CImageEx img = Pattern(1200, 900);
    Load(img);
    Run(ID_IMAGE_MIRROR);
    const Grid before = Shown();
    EffectParams.p[0] = 600;   // a wide blur: long enough to be stopped
    frame.view.StartOperation(ID_IMAGE_GAUSSIAN_BLUR, true, false);
    ASSERT_TRUE(frame.view.IsBusy());
    EXPECT_EQ(frame.view.GetUndoIndex(), 2);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&frame.view, &escape);
    EXPECT_FALSE(frame.view.IsBusy());
    lxtest::ProcessEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(Shown(), before);
    EXPECT_EQ(frame.view.GetUndoIndex(), 1);
    EXPECT_TRUE(frame.view.IsModified());
    ExecuteCommand(&frame, ID_EDIT_UNDO);
    EXPECT_EQ(Shown(), Colours(img));
    EXPECT_FALSE(frame.view.IsModified());
}

// The undo history as pictures, oldest first, redo steps included, and the index into it; the
// view is left as it was.
struct History {
    std::vector<std::size_t> pictures;
    int index = 0;
    bool operator==(const History&) const = default;
};

std::size_t Fingerprint(const CImageEx& image)
{
    const Grid grid = Colours(image);
    std::size_t h = grid.size();
    for (const auto& row : grid)
        for (COLORREF c : row)
            h = h * 1000003u ^ c;
    return h ^ (image.GetWidth() << 16) ^ image.GetHeight();
}

History ReadHistory(CImageEditWnd& view)
{
    History h;
    h.index = view.GetUndoIndex();
    while (view.CanUndo())
        view.OnEditUndo();
    h.pictures.push_back(Fingerprint(*view.GetImage()));
    while (view.CanRedo()) {
        view.OnEditRedo();
        h.pictures.push_back(Fingerprint(*view.GetImage()));
    }
    while (view.GetUndoIndex() > h.index)
        view.OnEditUndo();
    return h;
}

// A run stopped by Escape, or by a crop committed with Enter while it runs, leaves no trace in
// the undo history: all sixteen steps and the redo steps stay, the crop adds just its own.
TEST_F(ImageEditWndTest, StoppedRunLeavesTheUndoHistoryAsItWas)
{
    struct Case {
        const char* name;
        int turns, undos;
        bool crop;
    } cases[] = {
        {"EscapeWithAllSixteenStepsInUse", 17, 0, false},
        {"EscapeWithRedoSteps", 3, 2, false},
        {"CropWithAllSixteenStepsInUse", 17, 0, true},
        {"CropWithRedoSteps", 3, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(Pattern(1200, 900));
        for (int i = 0; i < c.turns; ++i)
            Run(ID_IMAGE_ROTATE_RIGHT);
        for (int i = 0; i < c.undos; ++i)
            Run(ID_EDIT_UNDO);
        const History before = ReadHistory(frame.view);
        const std::size_t shown = Fingerprint(*frame.view.GetImage());
        if (c.crop) {
            Run(ID_TOOL_CROP);
            Drag(frame.view.viewport(), {20, 20}, {120, 100});
        }
        EffectParams.p[0] = 600;   // a wide blur: long enough to be stopped
        frame.view.StartOperation(ID_IMAGE_GAUSSIAN_BLUR, true, false);
        ASSERT_TRUE(frame.view.IsBusy());
        QKeyEvent key(QEvent::KeyPress, c.crop ? Qt::Key_Return : Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&frame.view, &key);
        ASSERT_TRUE(lxtest::ProcessEventsUntil([this] { return !frame.view.IsBusy(); }, 5s));
        const History after = ReadHistory(frame.view);
        if (!c.crop) {
            EXPECT_EQ(after, before);
            EXPECT_EQ(Fingerprint(*frame.view.GetImage()), shown);
            continue;
        }
        // The crop is the one new step, made from the picture shown before the blur.
        EXPECT_EQ(after.index, std::min(before.index + 1, 16));
        const int kept = before.index == 16 ? 1 : 0;
        EXPECT_TRUE(std::equal(before.pictures.begin() + kept, before.pictures.begin() + before.index + 1, after.pictures.begin()));
        EXPECT_EQ(after.pictures.size(), static_cast<std::size_t>(after.index) + 1);
        EXPECT_EQ(frame.view.GetImage()->GetWidth(), 100u);
        EXPECT_EQ(frame.view.GetImage()->GetHeight(), 80u);
        Run(ID_TOOL_PAN);
    }
}

// A click on a scroll bar beside its thumb moves a tenth of the displayed picture.
TEST_F(ImageEditWndTest, PageClickScrollsATenthOfTheDisplay)
{
    struct Case {
        const char* name;
        Qt::Orientation bar;
        double at;   // where on the bar, as a share of its length
        int moved;
    } cases[] = {
        {"Down", Qt::Vertical, 0.85, 90},
        {"Up", Qt::Vertical, 0.15, -90},
        {"Right", Qt::Horizontal, 0.85, 120},
        {"Left", Qt::Horizontal, 0.15, -120},
    };
    Load(Pattern(1200, 900));
    // The bars take their places.
    lxtest::ProcessEventsFor(50ms);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QScrollBar* bar = c.bar == Qt::Vertical ? frame.view.verticalScrollBar() : frame.view.horizontalScrollBar();
        const int before = bar->value();
        const QPoint at = c.bar == Qt::Vertical ? QPoint(bar->width() / 2, int(bar->height() * c.at))
                                                : QPoint(int(bar->width() * c.at), bar->height() / 2);
        Mouse(bar, QEvent::MouseButtonPress, at, Qt::LeftButton);
        Mouse(bar, QEvent::MouseButtonRelease, at, Qt::NoButton);
        EXPECT_EQ(bar->value() - before, c.moved);
    }
}

// The zoom tools show a magnifying glass, with a plus for zooming in and a minus for out.
TEST_F(ImageEditWndTest, ZoomToolsShowMagnifiers)
{
    Load(Pattern(60, 40));
    const auto dark = [](const QImage& glass, int x, int y) {
        const QRgb p = glass.pixel(x, y);
        return qAlpha(p) > 128 && qGray(p) < 100;
    };
    for (const auto& [tool, plus] : {std::pair{ID_TOOL_ZOOM_IN, true}, std::pair{ID_TOOL_ZOOM_OUT, false}}) {
        Run(tool);
        const QCursor cursor = frame.view.viewport()->cursor();
        ASSERT_EQ(cursor.shape(), Qt::BitmapCursor) << tool;
        const QImage glass = cursor.pixmap().toImage();
        const QPoint lens = cursor.hotSpot();
        EXPECT_TRUE(dark(glass, lens.x() + 3, lens.y())) << tool << ": the sign's bar";
        EXPECT_EQ(dark(glass, lens.x(), lens.y() - 3), plus) << tool << ": the plus's upright";
        EXPECT_TRUE(dark(glass, lens.x() + 8, lens.y() + 8) || dark(glass, lens.x() + 9, lens.y() + 9)) << tool << ": the handle";
    }
    Run(ID_TOOL_SELECT);
    EXPECT_EQ(frame.view.viewport()->cursor().shape(), Qt::CrossCursor);
}

// With the option on, pane 5 shows rising percentages at most about thirty times a second
// and goes away at the end; with it off nothing is reported until the picture changes.
TEST_F(ImageEditWndTest, ProgressPaneFollowsTheOption)
{
    for (BOOL show : {1, 0}) {
        env.m_bShowProgress = show;
        Load(Pattern(1200, 900));
        frame.progress.clear();
        EffectParams.p[0] = 100;
        const auto start = std::chrono::steady_clock::now();
        frame.view.StartOperation(ID_IMAGE_GAUSSIAN_BLUR, true, false);
        ASSERT_TRUE(lxtest::ProcessEventsUntil([this] { return !frame.view.IsBusy(); }, 5s));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_FALSE(frame.progressShown) << show;
        EXPECT_EQ(frame.view.GetUndoIndex(), 1) << show;
        if (!show) {
            EXPECT_TRUE(frame.progress.empty());
            continue;
        }
        ASSERT_FALSE(frame.progress.empty());
        EXPECT_LE(frame.progress.size(), 2 + static_cast<std::size_t>(seconds * 31));
        int last = 0;
        for (const auto& [pane, percent] : frame.progress) {
            EXPECT_EQ(pane, kPaneProgress);
            EXPECT_GE(percent, last);
            EXPECT_LT(percent, 100);
            last = percent;
        }
    }
}

// A report of all rows but the last arrives while the worker still writes: it rounds to
// 100 % but does not end the operation; only the worker's closing report does, and the
// picture is then the finished one. The report is slipped in after the worker's first.
TEST_F(ImageEditWndTest, OnlyTheWorkersClosingReportEndsAnOperation)
{
    Load(Pattern(1200, 2000));
    struct NearEnd : QObject {
        CImageEditWnd* view = nullptr;
        bool slipped = false;
        std::optional<bool> busyAtClose;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() != CWndMessageEvent::Type())
                return false;
            const auto* m = static_cast<CWndMessageEvent*>(e);
            if (m->message != WM_OPERATION_PROGRESS)
                return false;
            const int total = static_cast<int>(m->lParam);
            if (ProgressDone(m->wParam) >= total) {
                busyAtClose = view->IsBusy();
            } else if (!slipped) {
                slipped = true;
                PostMessage(view, WM_OPERATION_PROGRESS, MakeProgressWParam(ProgressRun(m->wParam), total - 1), total);
            }
            return false;
        }
    } nearEnd;
    nearEnd.view = &frame.view;
    frame.view.installEventFilter(&nearEnd);
    EffectParams.p[0] = 100;
    frame.view.StartOperation(ID_IMAGE_GAUSSIAN_BLUR, true, false);
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return nearEnd.busyAtClose.has_value(); }, 30s)) << "the closing report";
    frame.view.removeEventFilter(&nearEnd);
    EXPECT_TRUE(*nearEnd.busyAtClose) << "a report before the worker's last ended the operation";
    EXPECT_FALSE(frame.view.IsBusy());
    EXPECT_EQ(frame.view.GetUndoIndex(), 1);
    for (const auto& [pane, percent] : frame.progress)
        EXPECT_LT(percent, 100);
}

// A stopped preview takes back nothing: the step of the last committed change stays.
TEST_F(ImageEditWndTest, CancellingAPreviewKeepsEarlierSteps)
{
    Load(Pattern(1200, 900));
    Run(ID_IMAGE_FLIP);
    frame.view.SaveBackup();
    EffectParams.p[0] = 600;
    frame.view.StartOperation(ID_IMAGE_GAUSSIAN_BLUR, false, true);
    ASSERT_TRUE(frame.view.IsBusy());
    frame.view.CancelOperation();
    EXPECT_EQ(frame.view.GetUndoIndex(), 1);
    EXPECT_TRUE(frame.view.IsModified());
}

// A committed operation that the kit refuses says why in the kit's words and leaves the
// picture and the undo steps as they were; a refused preview says nothing.
TEST_F(ImageEditWndTest, AFailedCommitShowsTheKitsError)
{
    Load(Pattern(40, 30));
    const Grid before = Shown();
    for (const bool commit : {false, true}) {
        MessageBoxAnswerer ok(QMessageBox::Ok);
        EffectParams.p[0] = 0;   // a resample to no width
        EffectParams.p[1] = 30;
        EffectParams.p[2] = 1;
        frame.view.SaveBackup();
        frame.view.StartOperation(ID_IMAGE_RESIZE, commit, false);
        ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return !frame.view.IsBusy() && ok.shown == (commit ? 1 : 0); }, 5s));
        lxtest::ProcessEventsFor(50ms);
        ASSERT_EQ(ok.shown, commit ? 1 : 0) << commit;
        if (commit) {
            EXPECT_EQ(ok.texts.front(), QStringLiteral("Resample: width and height must be greater than zero"));
        }
        EXPECT_EQ(Shown(), before) << commit;
        EXPECT_FALSE(frame.view.CanUndo()) << commit;
        EXPECT_FALSE(frame.view.IsModified()) << commit;
    }
}

// While the worker runs every command is off except Exit, the panes and the key indicators;
// without a picture the picture commands are off.
TEST_F(ImageEditWndTest, CommandStates)
{
    struct Case {
        UINT id;
        bool whileBusy;
    } cases[] = {
        {ID_IMAGE_MIRROR, false}, {ID_EDIT_UNDO, false}, {ID_ZOOM_FIT_WINDOW, false}, {ID_VIEWER_NEXT_IMAGE, false},
        {ID_VIEWER_EXIT, true},   {61206, true},         {61211, true},              {59137, true},
        {59139, true},
    };
    frame.AddCommand(ID_VIEWER_EXIT, [] {});
    frame.AddCommand(ID_VIEWER_NEXT_IMAGE, [] {});
    frame.AddCommandRange(59137, 59139, [](UINT) {});
    frame.AddCommandRange(61206, 61211, [](UINT) {});
    Load(Pattern(1200, 900));
    EffectParams.p[0] = 600;
    frame.view.StartOperation(ID_IMAGE_GAUSSIAN_BLUR, true, false);
    ASSERT_TRUE(frame.view.IsBusy());
    for (const Case& c : cases)
        EXPECT_EQ(UpdateCmdUI(&frame, c.id).m_enabled.value(), c.whileBusy) << c.id;
    EXPECT_FALSE(ExecuteCommand(&frame, ID_IMAGE_MIRROR));
    frame.view.CancelOperation();

    CTestViewerFrame empty;
    for (UINT id : {ID_IMAGE_BINARY, ID_IMAGE_GRAY, ID_IMAGE_INDEXED, ID_IMAGE_TRUECOLOR, ID_IMAGE_MIRROR,
                    ID_IMAGE_FLIP, ID_IMAGE_ROTATE_RIGHT, ID_IMAGE_ROTATE_LEFT, ID_IMAGE_PINCH, ID_IMAGE_BULGE,
                    ID_IMAGE_CYLINDER, ID_IMAGE_BATHROOM, ID_IMAGE_AUTO_LEVELS, ID_IMAGE_OLD_PHOTO})
        EXPECT_FALSE(UpdateCmdUI(&empty, id).m_enabled.value()) << id;
}

Grid Mirrored(Grid g)
{
    for (auto& row : g)
        std::reverse(row.begin(), row.end());
    return g;
}

// The commands without a dialog, each one step from the picture shown.
TEST_F(ImageEditWndTest, DirectCommands)
{
    const CImageEx img = Pattern(5, 3);
    const Grid original = Colours(img);
    struct Case {
        UINT id;
        std::function<void(const CImageEx&)> check;
    } cases[] = {
        {ID_IMAGE_MIRROR, [&](const CImageEx& r) { EXPECT_EQ(Colours(r), Mirrored(original)); }},
        {ID_IMAGE_FLIP, [&](const CImageEx& r) { EXPECT_EQ(Colours(r), Grid(original.rbegin(), original.rend())); }},
        {ID_IMAGE_ROTATE_RIGHT, [&](const CImageEx& r) { EXPECT_EQ(Colours(r), Turned(original)); }},
        {ID_IMAGE_ROTATE_LEFT, [&](const CImageEx& r) { EXPECT_EQ(Turned(Turned(Turned(Colours(r)))), Turned(Turned(original))); }},
        {ID_IMAGE_BINARY, [](const CImageEx& r) { EXPECT_EQ(r.GetBpp(), 1); }},
        {ID_IMAGE_GRAY, [](const CImageEx& r) { EXPECT_TRUE(r.IsGrayScale()); }},
        {ID_IMAGE_INDEXED, [](const CImageEx& r) {
             EXPECT_EQ(r.GetBpp(), 8);
             EXPECT_FALSE(r.IsGrayScale());
         }},
    };
    for (const Case& c : cases) {
        Load(img);
        Run(c.id);
        SCOPED_TRACE(c.id);
        c.check(*frame.view.GetImage());
        EXPECT_EQ(frame.view.GetUndoIndex(), 1);
        EXPECT_EQ(UpdateCmdUI(&frame, c.id).m_check.value_or(0) != 0,
                  c.id == ID_IMAGE_BINARY || c.id == ID_IMAGE_GRAY || c.id == ID_IMAGE_INDEXED);
    }
}

// The circle distortions keep the size and move the middle; all but the cylinder leave the
// corners (outside the circle) alone.
TEST_F(ImageEditWndTest, CircleTransforms)
{
    const CImageEx img = Pattern(41, 41);
    const Grid original = Colours(img);
    for (UINT id : {ID_IMAGE_PINCH, ID_IMAGE_BULGE, ID_IMAGE_CYLINDER, ID_IMAGE_BATHROOM}) {
        Load(img);
        Run(id);
        const Grid result = Shown();
        ASSERT_EQ(result.size(), 41u) << id;
        if (id != ID_IMAGE_CYLINDER) {
            EXPECT_EQ(result[0][0], original[0][0]) << id;
            EXPECT_EQ(result[40][40], original[40][40]) << id;
        }
        EXPECT_NE(result, original) << id;
    }
}

// Automatic levels and old photo start from the picture shown (here a turned one), never
// from an older source.
TEST_F(ImageEditWndTest, LevelCommandsStartFromThePictureShown)
{
    CImageEx narrow;
    narrow.Create(6, 2, 24);
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 2; ++y)
            narrow.SetPixelColor(x, y, RGBQUAD{BYTE(100 + 10 * x), BYTE(100 + 10 * x), BYTE(100 + 10 * x), 0});
    Load(narrow);
    Run(ID_IMAGE_ROTATE_RIGHT);
    Run(ID_IMAGE_AUTO_LEVELS);
    const CImageEx& levelled = *frame.view.GetImage();
    ASSERT_EQ(levelled.GetWidth(), 2u);
    ASSERT_EQ(levelled.GetHeight(), 6u);
    EXPECT_LT(levelled.GetPixelColor(0, 5).rgbRed, 40);
    EXPECT_GT(levelled.GetPixelColor(0, 0).rgbRed, 215);
    EXPECT_EQ(frame.view.GetUndoIndex(), 2);

    Run(ID_IMAGE_OLD_PHOTO);
    const CImageEx& old = *frame.view.GetImage();
    ASSERT_EQ(old.GetWidth(), 2u);
    const RGBQUAD mid = old.GetPixelColor(0, 2);
    EXPECT_GT(mid.rgbRed, mid.rgbGreen);
    EXPECT_GT(mid.rgbGreen, mid.rgbBlue);
    EXPECT_EQ(frame.view.GetUndoIndex(), 3);

    // A single level leaves nothing to stretch: no step is taken.
    CImageEx flat;
    flat.Create(4, 4, 24);
    Load(flat);
    EXPECT_TRUE(ExecuteCommand(&frame, ID_IMAGE_AUTO_LEVELS));
    EXPECT_FALSE(frame.view.IsBusy());
    EXPECT_EQ(frame.view.GetUndoIndex(), 0);
}

// Two frames of 1 x 1 pixel, black and white palette.
std::string TwoFrameGif()
{
    const unsigned char bytes[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0,
                                   0, 0, 0, 0xFF, 0xFF, 0xFF,
                                   0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0,
                                   0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0,
                                   0x3B};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// A save that fails says why and counts as not saved, so the question that asked for it
// holds the close back; a file of two frames is never written over with one frame, nor a
// read-only file at all.
TEST_F(ImageEditWndTest, SaveFailuresKeepTheChanges)
{
    struct Case {
        const char* name;
        bool gif;
        int errorBoxes;
        int saveAsDialogs;
        const char* cause;
    } cases[] = {
        {"FolderGone", false, 1, 0, "No such file or directory"},
        {"ReadOnly", false, 1, 0, "the file is read-only"},
        {"TwoFrameGif", true, 0, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto folder = dir / c.name;
        std::filesystem::create_directories(folder);
        const auto file = folder / (c.gif ? "two.gif" : "one.bmp");
        if (c.gif)
            lxtest::WriteFile(file, TwoFrameGif());
        else
            ASSERT_TRUE(Pattern(4, 4).Save(file, CXIMAGE_FORMAT_BMP));
        {
            MessageBoxAnswerer answer(QMessageBox::No);
            ASSERT_TRUE(LoadPicture(frame.view, file.string()));
        }
        if (c.gif) {
            ASSERT_EQ(frame.view.GetFrameCount(), 2);
        }
        const std::string before = lxtest::ReadFile(file);
        Run(ID_IMAGE_MIRROR);
        const bool readOnly = std::string(c.name) == "ReadOnly";
        if (readOnly)
            std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
        else if (!c.gif)
            std::filesystem::remove_all(folder);
        MessageBoxAnswerer answer(QMessageBox::Yes);
        FileDialogAnswerer cancel({});
        EXPECT_FALSE(frame.view.QuerySaveChanges());
        EXPECT_EQ(answer.shown, 1 + c.errorBoxes);
        EXPECT_EQ(cancel.shown, c.saveAsDialogs);
        EXPECT_TRUE(frame.view.IsModified());
        EXPECT_EQ(frame.view.GetUndoIndex(), 1);
        if (c.errorBoxes) {
            EXPECT_TRUE(answer.texts.last().contains(QString::fromUtf8(c.cause))) << answer.texts.last().toStdString();
            EXPECT_TRUE(answer.texts.last().contains(QString::fromStdString(file.string())));
        }
        if (c.gif || readOnly) {
            EXPECT_EQ(lxtest::ReadFile(file), before);
        }
    }
}

// The context menu's pop-up offers Browse and the zoom modes; Threshold stays outside it.
TEST(ImageEditWndMenuTest, ContextMenuResource)
{
    const MenuResource menu = LoadMenuResource(kContextMenu);
    ASSERT_TRUE(menu.valid);
    const std::optional<MenuItem> popup = SubMenu(menu, 0);
    ASSERT_TRUE(popup.has_value());
    for (int id : {32876, 32858, 32859, 32877, 32865, 32868, 32883, 32913, 32915, 32848})
        EXPECT_TRUE(MenuContainsCommand(popup->items, id)) << id;
    EXPECT_FALSE(MenuContainsCommand(popup->items, 32958));
    EXPECT_TRUE(MenuContainsCommand(menu.items, 32958));
}

// --- Opening a large JPEG from a reduced decode ------------------------------------------

// Four flat quadrants (top left, top right, bottom left, bottom right), which survive JPEG.
constexpr std::uint32_t kQuadrants[4] = {0xE02020, 0x20C040, 0x2040E0, 0xF0F0F0};

std::string SaveQuadrantJpeg(const lxtest::TempDir& dir, const std::string& name, int w, int h, DWORD format = CXIMAGE_FORMAT_JPG)
{
    CImageEx img;
    img.Create(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.SetPixelColor(x, y, kittest::Quad(kQuadrants[(y < h / 2 ? 2 : 0) + (x < w / 2 ? 0 : 1)]));
    const auto path = dir / name;
    EXPECT_TRUE(img.Save(path, format)) << img.GetLastError();
    return path.string();
}

bool Near(QRgb got, std::uint32_t want)
{
    const auto close = [](int a, int b) { return std::abs(a - b) <= 16; };
    return close(qRed(got), int(want >> 16)) && close(qGreen(got), int(want >> 8 & 0xFF)) && close(qBlue(got), int(want & 0xFF));
}

// The middle of each quadrant on screen shows its colour; the background is right outside the
// image rectangle.
void ExpectQuadrants(const QImage& shot, const CRect& r, const char* when)
{
    const int w = r.Width() + 1, h = r.Height() + 1;
    for (int q = 0; q < 4; ++q) {
        // The middle of the quadrant's part on screen.
        const QRect part = QRect(r.left + (q % 2) * w / 2, r.top + (q / 2) * h / 2, w / 2, h / 2) & shot.rect();
        ASSERT_FALSE(part.isEmpty()) << when << " quadrant " << q;
        const int x = part.center().x(), y = part.center().y();
        EXPECT_TRUE(Near(shot.pixel(x, y), kQuadrants[q])) << when << " quadrant " << q << " " << std::hex << shot.pixel(x, y);
    }
    if (r.left > 0) {
        EXPECT_EQ(shot.pixel(r.left - 1, r.top + h / 2) & 0xFFFFFF, 0x010203u) << when;
    }
    if (r.top > 0) {
        EXPECT_EQ(shot.pixel(r.left + w / 2, r.top - 1) & 0xFFFFFF, 0x010203u) << when;
    }
}

struct ReducedOpenCase {
    const char* name;
    int imageW, imageH, preset;
    DWORD format;
    bool reduced;   // shown first from a reduced decode
};

class ImageEditWndReducedOpenTest : public ImageEditWndTest, public testing::WithParamInterface<ReducedOpenCase> {};

// What the view showed while the full picture decoded.
struct ShownMeanwhile {
    bool picture = false;
    bool fullPicture = false;
    ZoomRatio zoom;
    CSize size;
    CRect rect;
    QString info;
    QImage shot;
};

// Whether reduced or not, the first picture shown has the full picture's geometry and panes;
// the full picture then replaces the reduced one without moving it or counting as a change.
TEST_P(ImageEditWndReducedOpenTest, FirstPictureThenFullPicture)
{
    const ReducedOpenCase& c = GetParam();
    frame.zoomRow = FindZoomPreset(c.preset);
    frame.view.OnZoomCombo();
    const std::string file = SaveQuadrantJpeg(dir, c.format == CXIMAGE_FORMAT_JPG ? "big.jpg" : "big.png", c.imageW, c.imageH, c.format);
    CImageEx plain;
    ASSERT_TRUE(plain.Load(file));
    ShownMeanwhile meanwhile;
    const BeforeFullPicture watch(frame.view, [&] {
        meanwhile = {frame.view.Document().HasPicture(), frame.view.HasImage(), frame.view.GetZoom(), frame.view.GetImageSize(),
                     frame.view.GetImageRect(), frame.panes[kPaneImageInfo], frame.view.viewport()->grab().toImage()};
    });
    ASSERT_TRUE(frame.view.LoadImage(QString::fromStdString(file), -1));
    ASSERT_TRUE(WaitForPicture(frame.view, QString::fromStdString(file)));
    ASSERT_TRUE(watch.Looked());
    EXPECT_EQ(meanwhile.picture, c.reduced);
    EXPECT_FALSE(meanwhile.fullPicture);
    const ZoomRatio zoom = ZoomForMode(c.preset, 400, 300, c.imageW, c.imageH);
    const QString info = QStringLiteral("%1x%2x24 %3").arg(c.imageW).arg(c.imageH).arg(c.format == CXIMAGE_FORMAT_JPG ? "jpg" : "png");
    if (c.reduced) {
        EXPECT_EQ(meanwhile.zoom, zoom);
        EXPECT_EQ(meanwhile.size, CSize(c.imageW, c.imageH));
        EXPECT_EQ(meanwhile.info, info);
        ExpectQuadrants(meanwhile.shot, meanwhile.rect, "reduced picture");
    }

    ASSERT_TRUE(frame.view.HasImage());
    EXPECT_EQ(Colours(*frame.view.GetImage()), Colours(plain));
    EXPECT_EQ(frame.view.GetZoom(), zoom);
    EXPECT_EQ(frame.panes[kPaneImageInfo], info);
    EXPECT_FALSE(frame.view.IsModified());
    // A scrolled picture's place depends on the scroll bars' coming, so only a picture shown
    // whole is compared.
    const CRect full = frame.view.GetImageRect();
    if (c.reduced && full.left >= 0 && full.top >= 0) {
        EXPECT_EQ(full, meanwhile.rect);
    }
    ExpectQuadrants(frame.view.viewport()->grab().toImage(), full, "full picture");
}

INSTANTIATE_TEST_SUITE_P(
    Open, ImageEditWndReducedOpenTest,
    testing::Values(ReducedOpenCase{"QuarterAtFitWindow", 1600, 1200, ZoomFitWindow, CXIMAGE_FORMAT_JPG, true},
                    ReducedOpenCase{"EighthAtFitWidth", 3200, 400, ZoomFitWidth, CXIMAGE_FORMAT_JPG, true},
                    ReducedOpenCase{"HalfAtFitWindow", 800, 600, ZoomFitWindow, CXIMAGE_FORMAT_JPG, true},
                    ReducedOpenCase{"HalfAtFiftyPercent", 1000, 700, 50, CXIMAGE_FORMAT_JPG, true},
                    ReducedOpenCase{"SmallPictureAtOnce", 500, 300, ZoomFitWindow, CXIMAGE_FORMAT_JPG, false},
                    ReducedOpenCase{"ActualSizeAtOnce", 1600, 1200, ZoomActualSize, CXIMAGE_FORMAT_JPG, false},
                    ReducedOpenCase{"PngAtOnce", 1600, 1200, ZoomFitWindow, CXIMAGE_FORMAT_PNG, false}),
    [](const testing::TestParamInfo<ReducedOpenCase>& info) { return std::string(info.param.name); });

// Until the full picture is in, the image commands and undo are off and a save writes nothing;
// whatever needs the real pixels waits for them.
TEST_F(ImageEditWndTest, CommandsWaitForTheFullPicture)
{
    struct Case {
        const char* name;
        std::function<void(CImageEditWnd&)> act;
        bool fullAfter;      // the full picture is in right after the action
        CSize imageAfter;    // the picture's size once everything settled
    } cases[] = {
        {"nothing asked", [](CImageEditWnd&) {}, false, {1600, 1200}},
        {"fit width still covered", [](CImageEditWnd& v) { v.OnFitWidth(); }, false, {1600, 1200}},
        {"actual size waits", [](CImageEditWnd& v) { v.OnActualSize(); }, true, {1600, 1200}},
        {"wheel zoom past the reduction waits", [](CImageEditWnd& v) { v.SetZoom(1, 2); }, true, {1600, 1200}},
        {"operation started directly starts when it is in", [](CImageEditWnd& v) { v.StartOperation(ID_IMAGE_ROTATE_RIGHT, true, false); },
         false, {1200, 1600}},
    };
    const std::string file = SaveQuadrantJpeg(dir, "big.jpg", 1600, 1200);
    const QByteArray bytes = QByteArray::fromStdString(lxtest::ReadFile(file));
    for (const Case& c : cases) {
        frame.view.OnFitWindow();
        MessageBoxAnswerer answer(QMessageBox::No);
        // While the reduced picture is shown and the full one is not yet taken in.
        const BeforeFullPicture watch(frame.view, [&] {
            ASSERT_TRUE(frame.view.Document().HasPicture()) << c.name;
            for (UINT id : std::initializer_list<UINT>{ID_IMAGE_ROTATE_RIGHT, ID_IMAGE_GRAY, ID_IMAGE_AUTO_LEVELS, ID_EDIT_UNDO, ID_EDIT_REDO})
                EXPECT_FALSE(UpdateCmdUI(&frame, id).m_enabled.value()) << c.name << " " << id;
            EXPECT_FALSE(ExecuteCommand(&frame, ID_IMAGE_ROTATE_RIGHT)) << c.name;
            EXPECT_FALSE(frame.view.Save()) << c.name;
            EXPECT_EQ(QByteArray::fromStdString(lxtest::ReadFile(file)), bytes) << c.name;
            c.act(frame.view);
            EXPECT_EQ(frame.view.HasImage(), c.fullAfter) << c.name;
        });
        ASSERT_TRUE(frame.view.LoadImage(QString::fromStdString(file), -1)) << c.name;
        ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return watch.Looked() && !frame.view.IsLoading() && !frame.view.IsBusy(); }, kLoadDeadline))
            << c.name << ": the picture never loaded";
        EXPECT_EQ(frame.view.GetImageSize(), c.imageAfter) << c.name;
        EXPECT_TRUE(UpdateCmdUI(&frame, ID_IMAGE_ROTATE_RIGHT).m_enabled.value()) << c.name;
    }
}

// A large JPEG whose top half is one colour and bottom half another, made row by row.
std::string SaveLargeJpeg(const lxtest::TempDir& dir, int w, int h)
{
    CImageEx img;
    img.Create(w, h, 24);
    std::vector<BYTE> top(std::size_t(w) * 3), bottom(top.size());
    for (int x = 0; x < w; ++x) {
        std::memcpy(&top[std::size_t(x) * 3], "\x20\x20\xE0", 3);      // BGR of kQuadrants[0]
        std::memcpy(&bottom[std::size_t(x) * 3], "\xE0\x40\x20", 3);   // BGR of kQuadrants[2]
    }
    // The kit counts rows from the bottom.
    for (int y = 0; y < h; ++y)
        std::memcpy(img.GetBits(y), (y < h / 2 ? bottom : top).data(), top.size());
    const auto path = dir / "large.jpg";
    EXPECT_TRUE(img.Save(path, CXIMAGE_FORMAT_JPG)) << img.GetLastError();
    return path.string();
}

// Holds back the view's decode reports while `holding` is set, so that the picture arrives
// only when the test lets it; counts the view's paints while an operation waits for it.
class PictureGate : public QObject {
public:
    explicit PictureGate(CImageEditWnd& view) : m_view(view)
    {
        view.installEventFilter(this);
        view.viewport()->installEventFilter(this);
    }
    // Lets the picture in: a report held back is delivered again.
    void Open()
    {
        m_holding = false;
        for (const auto& [wParam, lParam] : m_held)
            PostMessage(GetSafeHwnd(&m_view), WM_PICTURE_DECODED, wParam, lParam);
        m_held.clear();
    }
    int paintsWhileWaiting = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_view.viewport() && event->type() == QEvent::Paint && m_view.IsBusy() && m_view.IsLoading())
            ++paintsWhileWaiting;
        if (m_holding && watched == &m_view && event->type() == CWndMessageEvent::Type()) {
            const auto* m = static_cast<CWndMessageEvent*>(event);
            if (m->message == WM_PICTURE_DECODED) {
                m_held.emplace_back(m->wParam, m->lParam);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    CImageEditWnd& m_view;
    bool m_holding = true;
    std::vector<std::pair<WPARAM, LPARAM>> m_held;
};

// An edit started while a large photograph is still decoding waits for it with the window
// painting, the wait cursor on and the commands off, then runs on the full picture: one undo
// step, the picture changed. Started before anything is shown or over the reduced picture, and
// also when a wheel zoom past the reduced picture's pixels takes the full picture in first.
TEST_F(ImageEditWndTest, EditStartedWhileOpeningRunsWhenThePictureIsIn)
{
    struct Case {
        const char* name;
        bool overReduced;   // the edit starts once the reduced picture is shown
        bool zoomIn;        // a wheel zoom needs the full picture while the edit waits
    } cases[] = {
        {"before anything is shown", false, false},
        {"over the reduced picture", true, false},
        {"zoomed in while it waits", true, true},
    };
    frame.view.OnFitWindow();
    const QString file = QString::fromStdString(SaveLargeJpeg(dir, 6000, 4000));
    for (const Case& c : cases) {
        PictureGate gate(frame.view);
        ASSERT_TRUE(frame.view.LoadImage(file, -1)) << c.name;
        if (c.overReduced) {
            ASSERT_TRUE(lxtest::ProcessEventsUntil([this] { return frame.view.Document().HasPicture(); }, kLoadDeadline))
                << c.name << ": the reduced picture was never shown";
        }
        frame.view.StartOperation(ID_IMAGE_ROTATE_RIGHT, true, false);
        ASSERT_TRUE(frame.view.IsBusy()) << c.name;
        EXPECT_FALSE(frame.view.HasImage()) << c.name;
        EXPECT_EQ(frame.view.viewport()->cursor().shape(), Qt::WaitCursor) << c.name;
        EXPECT_FALSE(UpdateCmdUI(&frame, ID_ZOOM_ACTUAL_SIZE).m_enabled.value()) << c.name;
        // The window goes on painting while the picture is held back.
        EXPECT_TRUE(lxtest::ProcessEventsUntil([&] {
            frame.view.viewport()->update();
            return gate.paintsWhileWaiting >= 3;
        })) << c.name << ": the window painted " << gate.paintsWhileWaiting << " times while the edit waited";
        if (c.zoomIn) {
            const QPointF at(200, 150);
            QWheelEvent wheel(at, frame.view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(frame.view.viewport(), &wheel);
        }
        gate.Open();
        ASSERT_TRUE(lxtest::ProcessEventsUntil([this] { return !frame.view.IsLoading() && !frame.view.IsBusy(); }, kLoadDeadline))
            << c.name << ": the edit never ended";
        ASSERT_TRUE(frame.view.HasImage()) << c.name;
        EXPECT_EQ(frame.view.GetImageSize(), CSize(4000, 6000)) << c.name;
        // Turned clockwise, the top half is now on the right.
        EXPECT_TRUE(Near(kittest::Rgb(frame.view.GetImage()->GetPixelColor(3000, 3000)), kQuadrants[0])) << c.name;
        EXPECT_EQ(frame.view.GetUndoIndex(), 1) << c.name;
        EXPECT_TRUE(frame.view.IsModified()) << c.name;
        EXPECT_NE(frame.view.viewport()->cursor().shape(), Qt::WaitCursor) << c.name;
        MessageBoxAnswerer discard(QMessageBox::No);
        ASSERT_TRUE(frame.view.QuerySaveChanges()) << c.name;
        frame.view.OnFitWindow();
    }
}

// Stepping on before a decode ends drops it: only the picture stepped to is shown, also when
// the next one loads at once or the steps come faster than any decode.
TEST_F(ImageEditWndTest, SteppingOnDropsTheStaleDecode)
{
    frame.view.OnFitWindow();
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> steps;   // picture sizes opened in turn; 0 x 0: a small PNG
        bool shownBetween;                        // each picture shown (reduced) before the next step
    } cases[] = {
        {"to another large JPEG", {{1600, 1200}, {1200, 1600}}, true},
        {"to a picture that loads at once", {{1600, 1200}, {0, 0}}, true},
        {"three quick steps", {{1600, 1200}, {2000, 1000}, {1000, 2000}}, false},
        {"back to the first", {{1600, 1200}, {1200, 1600}, {1600, 1200}}, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> files;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const auto [w, h] = c.steps[i];
            const std::string name = "step" + std::to_string(i);
            files.push_back(w ? SaveQuadrantJpeg(dir, name + ".jpg", w, h) : SaveQuadrantJpeg(dir, name + ".png", 40, 30, CXIMAGE_FORMAT_PNG));
        }
        for (const std::string& f : files) {
            ASSERT_TRUE(frame.view.LoadImage(QString::fromStdString(f), -1)) << c.name;
            if (c.shownBetween) {
                ASSERT_TRUE(lxtest::ProcessEventsUntil([this] { return frame.view.Document().HasPicture(); }, kLoadDeadline))
                    << c.name << ": " << f << " was never shown";
            }
        }
        const CSize last = c.steps.back().first ? CSize(c.steps.back().first, c.steps.back().second) : CSize(40, 30);
        ASSERT_TRUE(WaitForPicture(frame.view, QString::fromStdString(files.back()))) << c.name;
        // Every message of the dropped decodes arrives and is passed over.
        lxtest::ProcessEventsFor(300ms);
        ASSERT_TRUE(frame.view.HasImage()) << c.name;
        EXPECT_EQ(frame.view.GetPath(), QString::fromStdString(files.back())) << c.name;
        ASSERT_EQ(frame.view.GetImageSize(), last) << c.name;
        CImageEx want;
        ASSERT_TRUE(want.Load(files.back()));
        EXPECT_EQ(Colours(*frame.view.GetImage()), Colours(want)) << c.name;
    }
}

} // namespace

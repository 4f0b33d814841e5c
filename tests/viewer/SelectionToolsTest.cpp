#include "ViewerTestSupport.h"

#include "support/KitPictures.h"
#include "viewer/core/EffectParams.h"
#include "viewer/SelectionTools.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

using kittest::Colours;
using kittest::Grid;
using namespace viewertest;

void Key(QWidget* w, int key)
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

class SelectionToolsTest : public ViewFixture {
protected:
    QWidget* Port() { return frame.view.viewport(); }
    // A client point `dx`, `dy` pixels from the picture's top-left corner on screen.
    QPoint At(int dx, int dy) const
    {
        const CRect r = frame.view.GetImageRect();
        return {r.left + dx, r.top + dy};
    }
    Grid Shown() const { return Colours(*frame.view.GetImage()); }
};

std::vector<POINT> Corners(LONG l, LONG t, LONG r, LONG b)
{
    return {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}};
}

struct SelectCase {
    const char* name;
    int zoomPercent;
    QPoint from, to;   // from the picture's top-left corner on screen
    RECT picked;       // picture pixels: left, top inclusive, right, bottom exclusive
};

// A 100 x 80 picture in a 400 x 300 view: the dragged rectangle becomes the selection in
// picture pixels (client coordinates divided by the zoom, truncated, clamped to the picture),
// and an operation started afterwards changes exactly those pixels.
TEST_F(SelectionToolsTest, DragSelectsThePicturePixelsUnderIt)
{
    const SelectCase cases[] = {
        {"ActualSize", 100, {10, 10}, {40, 40}, {10, 10, 40, 40}},
        {"Double", 200, {21, 11}, {61, 51}, {10, 5, 30, 25}},
        {"Half", 50, {5, 5}, {25, 25}, {10, 10, 50, 50}},
        {"ScrolledAtFourTimes", 400, {40, 44}, {81, 83}, {10, 11, 20, 20}},
        {"UpwardsAndLeftwards", 100, {40, 30}, {12, 3}, {12, 3, 40, 30}},
        {"BeyondEveryEdgeTakesAll", 100, {-20, -20}, {130, 110}, {0, 0, 100, 80}},
        {"WhollyRightIsZeroWide", 100, {110, 10}, {130, 30}, {100, 10, 100, 30}},
    };
    const CImageEx picture = Pattern(100, 80);
    for (const SelectCase& c : cases) {
        SCOPED_TRACE(c.name);
        Load(picture);
        frame.view.ApplyZoomMode(c.zoomPercent);
        ASSERT_TRUE(ExecuteCommand(&frame, ID_TOOL_SELECT));
        Drag(Port(), At(c.from.x(), c.from.y()), At(c.to.x(), c.to.y()));
        const RECT& p = c.picked;
        EXPECT_EQ(frame.view.GetSelection(), Corners(p.left, p.top, p.right, p.bottom));

        EffectParams.p[0] = 60;   // brightness
        EffectParams.p[1] = 0;
        frame.view.StartOperation(ID_IMAGE_LIGHT, true, false);
        ASSERT_TRUE(lxtest::ProcessEventsUntil([this] { return !frame.view.IsBusy(); }, 5s));
        const Grid before = Colours(picture), after = Shown();
        int wrong = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x) {
                const bool inside = x >= p.left && x < p.right && y >= p.top && y < p.bottom;
                wrong += (after[y][x] != before[y][x]) != inside;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// A click of the select tool clears the selection and stops the outline; so do loading and
// choosing the crop tool.
TEST_F(SelectionToolsTest, WhatClearsTheSelection)
{
    enum Way { Click, LoadAnother, ChooseCrop };
    for (Way way : {Click, LoadAnother, ChooseCrop}) {
        SCOPED_TRACE(way);
        Load(Pattern(100, 80));
        ASSERT_TRUE(ExecuteCommand(&frame, ID_TOOL_SELECT));
        Drag(Port(), At(5, 5), At(50, 50));
        ASSERT_EQ(frame.view.GetSelection().size(), 5u);
        if (way == LoadAnother)
            Load(Pattern(30, 20));
        else if (way == ChooseCrop)
            ASSERT_TRUE(ExecuteCommand(&frame, ID_TOOL_CROP));
        else
            Drag(Port(), At(60, 60), At(61, 61));
        EXPECT_TRUE(frame.view.GetSelection().empty());
        const int phase = frame.view.GetAntsPhase();
        lxtest::ProcessEventsFor(500ms);
        EXPECT_EQ(frame.view.GetAntsPhase(), phase);
    }
}

// The outline is four white and four black pixels that move one pixel per tick of timer 771;
// ticks do nothing while the left button is held.
TEST_F(SelectionToolsTest, OutlineMarchesOnTheTimer)
{
    Load(Pattern(100, 80));
    frame.view.ApplyZoomMode(200);
    ASSERT_TRUE(ExecuteCommand(&frame, ID_TOOL_SELECT));
    Drag(Port(), At(20, 20), At(120, 100));
    ASSERT_EQ(frame.view.GetSelection(), Corners(10, 10, 60, 50));

    // The timer runs by itself.
    const int start = frame.view.GetAntsPhase();
    EXPECT_TRUE(lxtest::ProcessEventsUntil([&] { return frame.view.GetAntsPhase() != start; }, 2s));

    const CPoint corner = frame.view.ImageToClient(10, 10);
    for (int tick = 0; tick < 9; ++tick) {
        SendMessage(&frame.view, WM_TIMER, SELECTION_OUTLINE_TIMER);
        const int phase = frame.view.GetAntsPhase();
        const QImage shot = Port()->grab().toImage();
        // Along the top edge from the corner: white while (phase + i) % 8 < 4.
        int wrong = 0;
        for (int i = 0; i < 40; ++i) {
            const QRgb want = (phase + i) % 8 < 4 ? 0xFFFFFF : 0x000000;
            wrong += (shot.pixel(corner.x + i, corner.y) & 0xFFFFFF) != want;
        }
        EXPECT_EQ(wrong, 0) << "phase " << phase;
        // And down the right edge, where the count goes on after the top's 100 pixels.
        const CPoint right = frame.view.ImageToClient(60, 10);
        const QRgb want = (phase + 100) % 8 < 4 ? 0xFFFFFF : 0x000000;
        EXPECT_EQ(shot.pixel(right.x, right.y) & 0xFFFFFF, want);
    }

    Mouse(Port(), QEvent::MouseButtonPress, At(150, 150), Qt::LeftButton);
    const int held = frame.view.GetAntsPhase();
    for (int tick = 0; tick < 3; ++tick)
        SendMessage(&frame.view, WM_TIMER, SELECTION_OUTLINE_TIMER);
    EXPECT_EQ(frame.view.GetAntsPhase(), held);
    Mouse(Port(), QEvent::MouseButtonRelease, At(150, 150), Qt::NoButton);
}

struct CropCase {
    const char* name;
    int zoomPercent;
    QPoint from, to;   // from the picture's top-left corner on screen
    RECT crop;
};

// A crop-tool drag marks the rectangle in picture pixels; Enter crops to it as one undo
// step, which undo takes back; the rectangle is gone afterwards.
TEST_F(SelectionToolsTest, EnterCropsToTheDraggedRectangle)
{
    const CropCase cases[] = {
        {"ActualSize", 100, {10, 20}, {70, 60}, {10, 20, 70, 60}},
        {"Double", 200, {20, 10}, {140, 90}, {10, 5, 70, 45}},
        {"Half", 50, {5, 5}, {25, 20}, {10, 10, 50, 40}},
        {"ClampedToThePicture", 100, {-30, 50}, {40, 200}, {0, 50, 40, 80}},
    };
    const CImageEx picture = Pattern(100, 80);
    const Grid whole = Colours(picture);
    for (const CropCase& c : cases) {
        SCOPED_TRACE(c.name);
        Load(picture);
        frame.view.ApplyZoomMode(c.zoomPercent);
        ASSERT_TRUE(ExecuteCommand(&frame, ID_TOOL_CROP));
        Drag(Port(), At(c.from.x(), c.from.y()), At(c.to.x(), c.to.y()));
        const RECT& k = c.crop;
        EXPECT_EQ(frame.view.GetCropRect(), CRect(k));

        Key(&frame.view, Qt::Key_Return);
        ASSERT_TRUE(lxtest::ProcessEventsUntil([this] { return !frame.view.IsBusy(); }, 5s));
        EXPECT_TRUE(frame.view.GetCropRect().IsRectEmpty());
        EXPECT_EQ(frame.view.GetUndoIndex(), 1);
        Grid want;
        for (LONG y = k.top; y < k.bottom; ++y)
            want.emplace_back(whole[y].begin() + k.left, whole[y].begin() + k.right);
        EXPECT_EQ(Shown(), want);
        EXPECT_TRUE(frame.view.IsModified());

        ASSERT_TRUE(ExecuteCommand(&frame, ID_EDIT_UNDO));
        EXPECT_EQ(Shown(), whole);
    }
}

// What ends a pending crop rectangle, and what does not.
TEST_F(SelectionToolsTest, WaysACropEnds)
{
    enum Action { Escape, OtherCommand, CropAgain, DoubleClickInside, DoubleClickOutside, ClickOutside };
    struct Case {
        const char* name;
        Action action;
        bool pending;   // the rectangle is still there
        bool cropped;
        int tool;
    } cases[] = {
        {"EscapeDropsIt", Escape, false, false, CImageEditWnd::ToolCrop},
        {"AnotherCommandDropsIt", OtherCommand, false, false, CImageEditWnd::ToolCrop},
        {"CropAgainKeepsIt", CropAgain, true, false, CImageEditWnd::ToolCrop},
        {"DoubleClickInsideCrops", DoubleClickInside, false, true, CImageEditWnd::ToolPan},
        {"DoubleClickOutsideDoesNothing", DoubleClickOutside, false, false, CImageEditWnd::ToolCrop},
        {"ClickOutsideDropsIt", ClickOutside, false, false, CImageEditWnd::ToolCrop},
    };
    env.m_bEscapeClosesViewer = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(Pattern(100, 80));
        // A load keeps the rectangle an earlier case left.
        frame.view.EndCrop(true);
        frame.sent.clear();
        ASSERT_TRUE(ExecuteCommand(&frame, ID_TOOL_CROP));
        Drag(Port(), At(10, 10), At(50, 40));
        ASSERT_FALSE(frame.view.GetCropRect().IsRectEmpty());
        switch (c.action) {
        case Escape:
            Key(&frame.view, Qt::Key_Escape);
            break;
        case OtherCommand:
            ASSERT_TRUE(ExecuteCommand(&frame, ID_ZOOM_FIT_WINDOW));
            break;
        case CropAgain:
            ASSERT_TRUE(ExecuteCommand(&frame, ID_TOOL_CROP));
            break;
        case DoubleClickInside:
        case DoubleClickOutside:
        case ClickOutside: {
            const QPoint at = c.action == DoubleClickInside ? At(30, 25) : At(80, 70);
            Mouse(Port(), QEvent::MouseButtonPress, at, Qt::LeftButton);
            Mouse(Port(), QEvent::MouseButtonRelease, at, Qt::NoButton);
            if (c.action != ClickOutside) {
                Mouse(Port(), QEvent::MouseButtonDblClick, at, Qt::LeftButton);
                Mouse(Port(), QEvent::MouseButtonRelease, at, Qt::NoButton);
            }
            break;
        }
        }
        ASSERT_TRUE(lxtest::ProcessEventsUntil([this] { return !frame.view.IsBusy(); }, 5s));
        EXPECT_EQ(!frame.view.GetCropRect().IsRectEmpty(), c.pending);
        EXPECT_EQ(frame.view.GetImage()->GetWidth(), c.cropped ? 40u : 100u);
        EXPECT_EQ(frame.view.GetUndoIndex(), c.cropped ? 1 : 0);
        EXPECT_EQ(frame.view.GetTool(), c.tool);
        // Escape that ends a crop never closes the viewer.
        EXPECT_TRUE(frame.sent.empty());
    }
}

// Without a rectangle Enter and a double click crop nothing.
TEST_F(SelectionToolsTest, NothingToCropDoesNothing)
{
    Load(Pattern(100, 80));
    ASSERT_TRUE(ExecuteCommand(&frame, ID_TOOL_CROP));
    Key(&frame.view, Qt::Key_Return);
    Mouse(Port(), QEvent::MouseButtonDblClick, At(30, 30), Qt::LeftButton);
    EXPECT_FALSE(frame.view.IsBusy());
    EXPECT_EQ(frame.view.GetUndoIndex(), 0);
    EXPECT_EQ(frame.view.GetImage()->GetWidth(), 100u);
    EXPECT_FALSE(frame.view.IsModified());
}

// The picture outside the crop rectangle is tinted green, the inside is drawn as it is (away
// from the size label in its top-left corner and the dotted edges).
TEST_F(SelectionToolsTest, VeilTintsAllButTheRectangle)
{
    const CImageEx picture = Pattern(100, 80);
    Load(picture);
    ASSERT_TRUE(ExecuteCommand(&frame, ID_TOOL_CROP));
    Drag(Port(), At(20, 20), At(60, 50));
    const QImage shot = Port()->grab().toImage();
    const Grid colours = Colours(picture);
    struct Probe {
        int x, y;
        bool tinted;
    } probes[] = {{25, 45, false}, {50, 45, false}, {57, 40, false}, {5, 5, true}, {90, 70, true}, {80, 30, true}};
    for (const Probe& p : probes) {
        const QPoint at = At(p.x, p.y);
        const QRgb shown = shot.pixel(at) & 0xFFFFFF;
        const QRgb plain = colours[p.y][p.x];
        if (p.tinted) {
            EXPECT_GT(qGreen(shown), qGreen(plain)) << p.x << "," << p.y;
        } else {
            EXPECT_EQ(shown, plain) << p.x << "," << p.y;
        }
    }
}

}   // namespace

/*
 * These tests check CFlatSliderCtrl as a linear slider and as an angle dial. The slider cases
 * press, drag and release the mouse, then compare the final position and the WM_HSCROLL stream
 * that a recording parent receives. Reports turns that stream into code and position pairs. The
 * dial cases map points around the centre to angles in hundredths of a degree, growing clockwise
 * from three o'clock, and check DialAngle on its own. Smaller tests cover the hover notice sent to
 * the parent, painting of the needle and zero line, and that SetPos does not clamp to the range.
 */
#include "controls/FlatSliderCtrl.h"

#include "MessageRecorder.h"

#include "platform/framework/WindowStyles.h"

#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using lxtest::SendMouse;

// Pairs a notification code with its position. The defaulted == and operator<< let EXPECT_EQ
// compare and print whole vectors of reports.
struct ScrollReport {
    WORD code;
    int pos;
    friend bool operator==(const ScrollReport&, const ScrollReport&) = default;
};

std::ostream& operator<<(std::ostream& os, const ScrollReport& r)
{
    return os << "(" << r.code << ", " << r.pos << ")";
}

// Keeps only the parent's WM_HSCROLL messages, in arrival order. The code comes from the low word
// of wParam and the position from the control's own PositionFromHScroll.
std::vector<ScrollReport> Reports(const lxtest::MessageRecorder& parent, const CFlatSliderCtrl& ctrl)
{
    std::vector<ScrollReport> out;
    for (const auto& m : parent.Only(WM_HSCROLL)) {
        // Each notice must name the slider as its sender. The const_cast only lets the const
        // reference reach GetSafeHwnd.
        EXPECT_EQ(m.lParam, reinterpret_cast<LPARAM>(GetSafeHwnd(const_cast<CFlatSliderCtrl*>(&ctrl))));
        out.push_back({LOWORD(m.wParam), CFlatSliderCtrl::PositionFromHScroll(m.wParam)});
    }
    return out;
}

// The control is width by 20 pixels; the range runs from min to max and the position starts at
// start before the mouse acts.
struct SliderCase {
    const char* label;
    int min, max, start, width;
    std::vector<QPoint> drag;  // press at the first point, move through the rest, release
    int expectedPos;
    std::vector<ScrollReport> expected;
};

class FlatSliderTest : public testing::TestWithParam<SliderCase> {};

TEST_P(FlatSliderTest, ClicksAndDragsSetThePositionAndReportIt)
{
    const SliderCase& c = GetParam();
    lxtest::MessageRecorder parent;
    CFlatSliderCtrl slider;
    slider.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, c.width, 20), &parent, 7);
    slider.SetRange(c.max, c.min);
    slider.SetPos(c.start);
    // The first point is the press, every later point is a move, and the release repeats the last
    // point with no button held.
    SendMouse(&slider, QEvent::MouseButtonPress, c.drag.front());
    for (size_t i = 1; i < c.drag.size(); ++i)
        SendMouse(&slider, QEvent::MouseMove, c.drag[i]);
    SendMouse(&slider, QEvent::MouseButtonRelease, c.drag.back(), Qt::NoButton);
    EXPECT_EQ(slider.GetPos(), c.expectedPos);
    EXPECT_EQ(Reports(parent, slider), c.expected);
}

// With range 10..100 and width 110, points off either end clamp. At x = 0, 10 + MulDiv(-5, 90,
// 100) falls below 10 and is reported as 10; x = 200 gives 100. Each move during a drag sends
// SB_THUMBTRACK and the release sends SB_THUMBPOSITION. The labels become test names, so they must
// be valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    Slider, FlatSliderTest,
    testing::Values(
        // 10 + MulDiv(55 - 5, 90, 100) = 55: the thumb's centre jumps to the click.
        SliderCase{"ClickBesideTheThumbJumps", 10, 100, 10, 110, {{55, 10}}, 55, {{SB_THUMBPOSITION, 55}}},
        SliderCase{"ClickAtTheLeftGivesTheMinimum", 10, 100, 100, 110, {{0, 10}}, 10, {{SB_THUMBPOSITION, 10}}},
        SliderCase{"ClickPastTheRightGivesTheMaximum", 10, 100, 10, 110, {{200, 10}}, 100, {{SB_THUMBPOSITION, 100}}},
        SliderCase{"PressOnTheThumbDragsWithoutAJump", 10, 100, 10, 110, {{5, 10}}, 10, {{SB_THUMBPOSITION, 10}}},
        SliderCase{"DragTracksThenReportsTheEnd",
                   10,
                   100,
                   10,
                   110,
                   {{5, 10}, {55, 10}, {300, 10}},
                   100,
                   {{SB_THUMBTRACK, 55}, {SB_THUMBTRACK, 100}, {SB_THUMBPOSITION, 100}}},
        SliderCase{"EmptyRangeStaysAtItsValue", 50, 50, 50, 110, {{80, 10}}, 50, {{SB_THUMBPOSITION, 50}}},
        SliderCase{"NarrowerThanTheThumbStaysAtTheMinimum",
                   10,
                   100,
                   60,
                   8,
                   {{2, 10}, {6, 10}},
                   10,
                   {{SB_THUMBTRACK, 10}, {SB_THUMBPOSITION, 10}}}),
    [](const auto& info) { return std::string(info.param.label); });

// With no move, the release happens at the press point.
struct DialCase {
    const char* label;
    QPoint press;
    std::optional<QPoint> move;
    int expectedPos;
    std::vector<ScrollReport> expected;
};

class AngleDialTest : public testing::TestWithParam<DialCase> {};

// A 101 x 101 dial: centre (50, 50), radius 48.
TEST_P(AngleDialTest, PressesInsideTheCircleSetTheAngle)
{
    const DialCase& c = GetParam();
    lxtest::MessageRecorder parent;
    CFlatSliderCtrl dial;
    dial.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 101, 101), &parent, 8);
    // Switching to dial mode resets the position, so the first SetPos only proves that reset.
    dial.SetPos(1234);
    dial.SetMode(CFlatSliderCtrl::ModeDial);
    EXPECT_EQ(dial.GetPos(), 0);
    // 1234 serves as a marker: presses the dial ignores leave it unchanged, and no notice is sent.
    dial.SetPos(1234);
    SendMouse(&dial, QEvent::MouseButtonPress, c.press);
    EXPECT_TRUE(Reports(parent, dial).empty()) << "the press itself reports nothing";
    if (c.move)
        SendMouse(&dial, QEvent::MouseMove, *c.move);
    SendMouse(&dial, QEvent::MouseButtonRelease, c.move.value_or(c.press), Qt::NoButton);
    EXPECT_EQ(dial.GetPos(), c.expectedPos);
    EXPECT_EQ(Reports(parent, dial), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Dial, AngleDialTest,
    testing::Values(DialCase{"Right", {90, 50}, {}, 0, {{SB_THUMBPOSITION, 0}}},
                    DialCase{"Below", {50, 90}, {}, 9000, {{SB_THUMBPOSITION, 9000}}},
                    DialCase{"Left", {10, 50}, {}, 18000, {{SB_THUMBPOSITION, 18000}}},
                    DialCase{"Above", {50, 10}, {}, 26999, {{SB_THUMBPOSITION, 26999}}},
                    // Past 32767: the receiver must read the word as unsigned.
                    DialCase{"JustAboveRight", {90, 48}, {}, 35713, {{SB_THUMBPOSITION, 35713}}},
                    DialCase{"Centre", {50, 50}, {}, 1234, {}},
                    DialCase{"OutsideTheCircle", {95, 5}, {}, 1234, {}},
                    DialCase{"DragOntoTheCentreCountsAsUp",
                             {90, 50},
                             QPoint(50, 50),
                             26999,
                             {{SB_THUMBTRACK, 26999}, {SB_THUMBPOSITION, 26999}}},
                    DialCase{"DragMayLeaveTheCircle",
                             {90, 50},
                             QPoint(50, 500),
                             9000,
                             {{SB_THUMBTRACK, 9000}, {SB_THUMBPOSITION, 9000}}}),
    [](const auto& info) { return std::string(info.param.label); });

struct AngleCase {
    int dx, dy, expected;
};

// Gives failing cases a readable description in place of raw bytes.
void PrintTo(const AngleCase& c, std::ostream* os)
{
    *os << "offset (" << c.dx << ", " << c.dy << ")";
}

class DialAngleTest : public testing::TestWithParam<AngleCase> {};

TEST_P(DialAngleTest, AnglesGrowClockwiseFromThreeOClock)
{
    // The offset is measured from the dial's centre with y pointing down; a zero offset yields the
    // same value as straight up.
    EXPECT_EQ(DialAngle(GetParam().dx, GetParam().dy), GetParam().expected);
}

// The constants are single-precision values of pi, so some exact angles fall one short.
INSTANTIATE_TEST_SUITE_P(Quadrants, DialAngleTest,
                         testing::Values(AngleCase{1, 0, 0}, AngleCase{1, 1, 4499}, AngleCase{0, 1, 9000},
                                         AngleCase{-1, 1, 13500}, AngleCase{-1, 0, 18000}, AngleCase{-1, -1, 22499},
                                         AngleCase{0, -1, 26999}, AngleCase{1, -1, 31500}, AngleCase{0, 0, 26999}),
                         lxtest::PrintedName());

// Two moves inside the control must produce a single "shown" notice with wParam 1. The leave event
// then produces one with wParam 0 and lParam 0.
TEST(FlatSliderCtrlTest, MouseEnteringAndLeavingIsToldOnce)
{
    lxtest::MessageRecorder parent;
    CFlatSliderCtrl slider;
    slider.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 110, 20), &parent, 7);
    SendMouse(&slider, QEvent::MouseMove, {3, 3}, Qt::NoButton);
    SendMouse(&slider, QEvent::MouseMove, {4, 3}, Qt::NoButton);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&slider, &leave);
    const auto shown = parent.Only(CFlatSliderCtrl::ShowThumbSizeMessage());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].wParam, 1u);
    EXPECT_EQ(shown[1].wParam, 0u);
    EXPECT_EQ(shown[1].lParam, 0);
}

struct NeedleCase {
    int pos;
    // The expected ink on the zero line to the right and straight below the centre for a given
    // needle position.
    bool needleRight;  // the needle lies on the zero line; otherwise only the faint zero line does
    bool belowInked;
};

void PrintTo(const NeedleCase& c, std::ostream* os)
{
    *os << "position " << c.pos;
}

class DialPaintTest : public testing::TestWithParam<NeedleCase> {};

// A 61 x 61 dial: centre (30, 30), radius 28.
TEST_P(DialPaintTest, NeedleAndZeroLine)
{
    // The dial has no parent and is painted only by grab.
    CFlatSliderCtrl dial;
    dial.resize(61, 61);
    dial.SetMode(CFlatSliderCtrl::ModeDial);
    dial.SetPos(GetParam().pos);
    const QImage shot = dial.grab().toImage();
    // 15 pixels right of the centre, on the zero line.
    const QColor right = shot.pixelColor(45, 30);
    // The needle's end is cut to whole pixels, so a needle straight down may lean by one.
    int below = 255;
    // Scans five columns 15 pixels below the centre and keeps the darkest red channel.
    for (int x = 28; x <= 32; ++x)
        below = std::min(below, shot.pixelColor(x, 45).red());
    // The corner lies outside the circle and gives the face colour used as the reference.
    const QColor face = shot.pixelColor(2, 2);
    // One-pixel lines on whole coordinates cover two rows at half strength each.
    if (GetParam().needleRight) {
        // Ink darker than the face by more than 90 counts as opaque; a darkening between 15 and 60
        // counts as the faint line.
        EXPECT_LT(right.red(), face.red() - 90) << "opaque needle along the zero line";
    } else {
        EXPECT_LT(right.red(), face.red() - 15) << "faint zero line";
        EXPECT_GT(right.red(), face.red() - 60);
    }
    EXPECT_EQ(below < face.red() - 90, GetParam().belowInked);
}

// At 18000 the needle points left, so the right side shows only the faint line and the bottom
// stays uninked.
INSTANTIATE_TEST_SUITE_P(Positions, DialPaintTest,
                         testing::Values(NeedleCase{0, true, false}, NeedleCase{9000, false, true},
                                         NeedleCase{18000, false, false}), lxtest::PrintedName());

// SetRange is set to 10..100 and SetPos(500) then reads back 500 unchanged.
TEST(FlatSliderCtrlTest, PositionBeyondTheRangeIsKept)
{
    CFlatSliderCtrl slider;
    slider.SetRange(10, 100);
    slider.SetPos(500);
    EXPECT_EQ(slider.GetPos(), 500);
}

} // namespace

/*
 * Drives _CMySlider with synthetic mouse and key events under a MessageRecorder parent. It then
 * checks the slider's position, marker values, marker selection and the WM_HSCROLL reports the
 * parent received, and also one painted picture. Reports turns each recorded WM_HSCROLL into a
 * code and position pair after checking that it names this slider. Every slider spans 0..255 over
 * kWidth pixels, so an x and its level follow the formula given in the drag cases. Where a marker
 * must be selected first, a press and release does it; that step itself reports nothing, and only
 * then comes the action under test.
 */
#include "controls/MySlider.h"

#include "MessageRecorder.h"

#include "platform/framework/WindowStyles.h"
#include "platform/gdi/GdiTypes.h"

#include <QImage>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

using lxtest::SendMouse;

struct Report {
    WORD code;
    int pos;
    // The defaulted comparison lets EXPECT_EQ compare whole vectors of reports. The stream
    // operator below prints them on failure.
    friend bool operator==(const Report&, const Report&) = default;
};

std::ostream& operator<<(std::ostream& os, const Report& r)
{
    return os << "(" << r.code << ", " << r.pos << ")";
}

std::vector<Report> Reports(const lxtest::MessageRecorder& parent, _CMySlider& slider)
{
    std::vector<Report> out;
    for (const auto& m : parent.Only(WM_HSCROLL)) {
        EXPECT_EQ(m.lParam, reinterpret_cast<LPARAM>(GetSafeHwnd(&slider)));
        // The code sits in the low word of wParam and the position in the high word; levels up to
        // 255 fit.
        out.push_back({LOWORD(m.wParam), HIWORD(m.wParam)});
    }
    return out;
}

// A 268-pixel slider over 0..255: the track runs from x = 6 to x = 262, one pixel a level.
constexpr int kWidth = 268;

struct PressCase {
    const char* label;
    int mode;
    int x;
    int expectedPos;
    std::vector<Report> expected;
};

void PrintTo(const PressCase& c, std::ostream* os) { *os << c.label; }

class MySliderPressTest : public testing::TestWithParam<PressCase> {};

TEST_P(MySliderPressTest, APressSetsThePositionUnderTheClampedPoint)
{
    const PressCase& c = GetParam();
    lxtest::MessageRecorder parent;
    _CMySlider slider;
    slider.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, kWidth, 20), &parent, 1102);
    // The bounds are given high first, yet the cases still expect 0 at the left end and 255 at the
    // right.
    slider.SetRange(255, 0);
    slider.SetMode(c.mode);
    SendMouse(&slider, QEvent::MouseButtonPress, {c.x, 10});
    EXPECT_EQ(slider.GetPos(), c.expectedPos);
    EXPECT_EQ(Reports(parent, slider), c.expected);
}

// x is clamped to 6..262 and the level is (x - 6) * 255 / 256, rounded down. x 134 gives 127.5, so
// 127; x 267 and x -40 clamp to 255 and 0. The two presses that land on level 0 send no report,
// while the others send SB_THUMBPOSITION.
INSTANTIATE_TEST_SUITE_P(
    Slider, MySliderPressTest,
    testing::Values(PressCase{"LeftEndGivesTheMinimum", 0, 6, 0, {}},
                    PressCase{"RightEndGivesTheMaximum", 0, 262, 255, {{SB_THUMBPOSITION, 255}}},
                    PressCase{"MiddleRoundsDown", 2, 134, 127, {{SB_THUMBPOSITION, 127}}},
                    PressCase{"LeftOfTheTrackClamps", 2, -40, 0, {}},
                    PressCase{"RightOfTheTrackClamps", 0, 267, 255, {{SB_THUMBPOSITION, 255}}}),
    [](const auto& info) { return std::string(info.param.label); });

struct DragCase {
    const char* label;
    std::vector<int> markers;     // values of markers 0, 1, ... (type id = index)
    int preselected;              // marker selected before the press, -1 for none
    std::vector<int> drag;        // x of the press, the moves and the release
    std::vector<int> expectedValues;
    int expectedSelected;
    std::vector<Report> expected;
};

void PrintTo(const DragCase& c, std::ostream* os) { *os << c.label; }

class MySliderDragTest : public testing::TestWithParam<DragCase> {};

TEST_P(MySliderDragTest, MarkersMoveWithinTheirNeighboursAndReport)
{
    const DragCase& c = GetParam();
    lxtest::MessageRecorder parent;
    _CMySlider slider;
    slider.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, kWidth, 20), &parent, 1102);
    slider.SetRange(0, 255);
    // SetMode answers the mode it replaces, so a fresh slider starts in ModeScale.
    EXPECT_EQ(slider.SetMode(_CMySlider::ModeMarkers), _CMySlider::ModeScale);
    for (size_t i = 0; i < c.markers.size(); ++i)
        slider.AddMarker(static_cast<int>(i), c.markers[i], RGB(0, 0, 0));
    if (c.preselected >= 0) {
        // A press and release on the marker selects it without a report.
        const int x = slider.ValueToX(c.markers[c.preselected]);
        SendMouse(&slider, QEvent::MouseButtonPress, {x, 10});
        SendMouse(&slider, QEvent::MouseButtonRelease, {x, 10}, Qt::NoButton);
        ASSERT_EQ(slider.GetSelectedMarker(), c.preselected);
        ASSERT_TRUE(Reports(parent, slider).empty());
    }
    SendMouse(&slider, QEvent::MouseButtonPress, {c.drag.front(), 10});
    // Entries between the first and the last are moves; a two-entry drag has none.
    for (size_t i = 1; i + 1 < c.drag.size(); ++i)
        SendMouse(&slider, QEvent::MouseMove, {c.drag[i], 10});
    SendMouse(&slider, QEvent::MouseButtonRelease, {c.drag.back(), 10}, Qt::NoButton);

    std::vector<int> values;
    for (size_t i = 0; i < c.markers.size(); ++i)
        values.push_back(slider.GetMarkerValue(static_cast<int>(i)));
    EXPECT_EQ(values, c.expectedValues);
    EXPECT_EQ(slider.GetSelectedMarker(), c.expectedSelected);
    // Exactly the expected marker, and no other, has its selected flag set, in agreement with
    // GetSelectedMarker.
    for (int i = 0; i < slider.GetMarkerCount(); ++i)
        EXPECT_EQ(slider.GetMarker(i)->selected != 0, i == c.expectedSelected) << "marker " << i;
    EXPECT_EQ(Reports(parent, slider), c.expected);
}

// A dragged marker stops at its neighbours' values. Marker 1 moved to x 250 (level 243) stops at
// 200. Marker 2, pressed at 206 and moved to x 30 (level 23), stops at 128. Marker 0 moved to x
// -30 clamps to 0. Each move reports SB_THUMBTRACK and the release SB_THUMBPOSITION; a release
// without a move reports nothing. x 100 hits no marker, so without a selection nothing happens. In
// the selected-marker case the press at x 80 reports level 73, and the move to x 60 gives 53.
INSTANTIATE_TEST_SUITE_P(
    Slider, MySliderDragTest,
    testing::Values(
        // Marker 1 at 128 has its box from x = 128 to 139; x 134 is level 128.
        DragCase{"MiddlePastWhiteStopsAtWhite", {0, 128, 200}, -1, {134, 250, 250}, {0, 200, 200}, 1,
                 {{SB_THUMBTRACK, 200}, {SB_THUMBPOSITION, 200}}},
        DragCase{"WhiteBelowMiddleStopsAtMiddle", {0, 128, 200}, -1, {206, 30, 30}, {0, 128, 128}, 2,
                 {{SB_THUMBTRACK, 128}, {SB_THUMBPOSITION, 128}}},
        DragCase{"BlackBelowTheTrackStopsAtZero", {40, 255}, -1, {46, -30, -30}, {0, 255}, 0,
                 {{SB_THUMBTRACK, 0}, {SB_THUMBPOSITION, 0}}},
        // Level (x - 6) * 255 / 256, rounded down: x 56 is 49, x 106 is 99.
        DragCase{"DragTracksEveryMove", {0, 255}, -1, {8, 56, 106, 106}, {99, 255}, 0,
                 {{SB_THUMBTRACK, 49}, {SB_THUMBTRACK, 99}, {SB_THUMBPOSITION, 99}}},
        DragCase{"ReleaseWherePressedSendsNothing", {0, 128, 255}, -1, {134, 134}, {0, 128, 255}, 1, {}},
        DragCase{"TrackPressWithoutSelectionDoesNothing", {0, 255}, -1, {100, 150, 150}, {0, 255}, -1, {}},
        // A press beside the markers reports its level and then drags the selected marker.
        DragCase{"TrackPressDragsTheSelectedMarker", {0, 128, 255}, 0, {80, 60, 60}, {53, 128, 255}, 0,
                 {{SB_THUMBPOSITION, 73}, {SB_THUMBTRACK, 53}, {SB_THUMBPOSITION, 53}}},
        // Of two markers at one place the first added is taken.
        DragCase{"OverlappingMarkersTakeTheFirst", {100, 100}, -1, {106, 20, 20}, {13, 100}, 0,
                 {{SB_THUMBTRACK, 13}, {SB_THUMBPOSITION, 13}}}),
    [](const auto& info) { return std::string(info.param.label); });

struct KeyCase {
    const char* label;
    int mode;
    int selected;   // marker pressed before the key, -1 for none
    int key;
    std::vector<int> expectedValues;
    std::vector<Report> expected;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.label; }

class MySliderKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(MySliderKeyTest, ArrowsStepTheSelectedMarker)
{
    const KeyCase& c = GetParam();
    lxtest::MessageRecorder parent;
    _CMySlider slider;
    slider.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, kWidth, 20), &parent, 1103);
    slider.SetRange(0, 255);
    slider.SetMode(_CMySlider::ModeMarkers);
    const int values[] = {0, 128, 255};
    for (int i = 0; i < 3; ++i)
        slider.AddMarker(i, values[i], RGB(90, 90, 90));
    if (c.selected >= 0) {
        // Pressed a little right of the marker's level: the step goes from the marker.
        const int x = slider.ValueToX(values[c.selected]) + (c.selected == 2 ? -3 : 3);
        SendMouse(&slider, QEvent::MouseButtonPress, {x, 10});
        SendMouse(&slider, QEvent::MouseButtonRelease, {x, 10}, Qt::NoButton);
    }
    // The mode is changed after the selecting press, so in scale mode a marker is selected yet the
    // arrows leave it alone.
    slider.SetMode(c.mode);
    QKeyEvent key(QEvent::KeyPress, c.key, Qt::NoModifier);
    QCoreApplication::sendEvent(&slider, &key);
    EXPECT_EQ((std::vector<int>{slider.GetMarkerValue(0), slider.GetMarkerValue(1), slider.GetMarkerValue(2)}),
              c.expectedValues);
    EXPECT_EQ(Reports(parent, slider), c.expected);
}

// Arrows move the selected marker one level and report its value with SB_THUMBPOSITION. At the
// range's ends the value stays, but the report is still sent. With nothing selected, with keys
// other than arrows, or in scale mode, nothing is sent.
INSTANTIATE_TEST_SUITE_P(
    Slider, MySliderKeyTest,
    testing::Values(
        KeyCase{"RightStepsUp", 1, 1, Qt::Key_Right, {0, 129, 255}, {{SB_THUMBPOSITION, 129}}},
        KeyCase{"UpStepsUp", 1, 1, Qt::Key_Up, {0, 129, 255}, {{SB_THUMBPOSITION, 129}}},
        KeyCase{"LeftStepsDown", 1, 1, Qt::Key_Left, {0, 127, 255}, {{SB_THUMBPOSITION, 127}}},
        KeyCase{"DownStepsDown", 1, 1, Qt::Key_Down, {0, 127, 255}, {{SB_THUMBPOSITION, 127}}},
        KeyCase{"WhiteAtTheMaximumStays", 1, 2, Qt::Key_Right, {0, 128, 255}, {{SB_THUMBPOSITION, 255}}},
        KeyCase{"BlackAtTheMinimumStays", 1, 0, Qt::Key_Left, {0, 128, 255}, {{SB_THUMBPOSITION, 0}}},
        KeyCase{"NothingSelectedDoesNothing", 1, -1, Qt::Key_Right, {0, 128, 255}, {}},
        KeyCase{"OtherKeysDoNothing", 1, 1, Qt::Key_Home, {0, 128, 255}, {}},
        KeyCase{"ScaleModeIgnoresArrows", 0, 1, Qt::Key_Right, {0, 128, 255}, {}}),
    [](const auto& info) { return std::string(info.param.label); });

// Runs without Create. Markers are found by type id, not by order, so type 7 is the second one
// added. Set answers the value after clamping to the range: 300 gives 255 and -5 gives 0. An
// unknown type answers -1 to both get and set, and marker 0 keeps its value.
TEST(MySliderMarkers, ValuesAreClampedAndMissingTypesAnswerMinusOne)
{
    _CMySlider slider;
    slider.SetRange(0, 255);
    slider.AddMarker(0, 0, 0);
    slider.AddMarker(7, 128, 0);
    EXPECT_EQ(slider.SetMarkerValue(7, 300), 255);
    EXPECT_EQ(slider.GetMarkerValue(7), 255);
    EXPECT_EQ(slider.SetMarkerValue(0, -5), 0);
    EXPECT_EQ(slider.GetMarkerValue(3), -1);
    EXPECT_EQ(slider.SetMarkerValue(3, 10), -1);
    EXPECT_EQ(slider.GetMarkerValue(0), 0);
}

TEST(MySliderPaint, RampRunsFromTheFirstColourToTheSecondAndMarkersShowTheirColour)
{
    lxtest::MessageRecorder parent;
    _CMySlider slider;
    // Without WS_VISIBLE the slider is never shown, yet grab() still paints it into an image.
    slider.Create(WS_CHILD, CRect(0, 0, kWidth, 20), &parent, 1102);
    slider.SetRange(0, 255);
    slider.SetMode(_CMySlider::ModeMarkers);
    slider.SetColors(RGB(0, 0, 0), RGB(255, 0, 0));
    slider.AddMarker(0, 50, RGB(0, 200, 0));
    slider.AddMarker(1, 200, RGB(0, 200, 0));
    // Select marker 1.
    SendMouse(&slider, QEvent::MouseButtonPress, {slider.ValueToX(200), 16});
    SendMouse(&slider, QEvent::MouseButtonRelease, {slider.ValueToX(200), 16}, Qt::NoButton);
    const QImage image = slider.grab().toImage();
    const auto at = [&](int x, int y) { return image.pixelColor(x, y); };
    // Column 5 + n holds first + n * (second - first) / 256, rounded.
    EXPECT_EQ(at(5 + 128, 5), QColor(128, 0, 0));
    EXPECT_EQ(at(7, 5), QColor(2, 0, 0));
    // By the same rule column 6 would hold 1, so the black at row 0 comes from the frame and not
    // from the ramp.
    EXPECT_EQ(at(6, 0), QColor(0, 0, 0)) << "frame's top edge";
    // Triangles rise from the bottom row to their apex at x0 + 5; inside, 2 pixels up.
    EXPECT_EQ(at(50 + 5, 18), QColor(0, 200, 0));
    EXPECT_EQ(at(200 + 5, 18), QColor(0, 0, 255)) << "the selected marker is filled in 0xFF0000";
}

} // namespace

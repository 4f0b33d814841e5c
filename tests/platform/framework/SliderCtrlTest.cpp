/*
 * Checks that CSliderCtrl turns Qt slider actions into WM_HSCROLL messages sent to its parent
 * dialog, each with a scroll code in the low word and a position in the high word, and that SetPos
 * sends none. Every case starts from range -20..60, position 10 and page step 5.
 */
#include "platform/framework/SliderCtrl.h"

#include "../../controls/MessageRecorder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Sent {
    WORD code;
    WORD pos;
    bool operator==(const Sent&) const = default;
};

// Decodes every recorded WM_HSCROLL into code and position, and checks along the way that lParam
// names the slider's own window.
std::vector<Sent> Scrolls(const lxtest::MessageRecorder& dialog, const CSliderCtrl& slider)
{
    std::vector<Sent> out;
    for (const lxtest::Message& m : dialog.Only(WM_HSCROLL)) {
        EXPECT_EQ(reinterpret_cast<HWND>(m.lParam), GetSafeHwnd(const_cast<CSliderCtrl*>(&slider)));
        out.push_back({LOWORD(m.wParam), HIWORD(m.wParam)});
    }
    return out;
}

// Each way of moving the thumb reaches the dialog as the trackbar's codes; positions the
// program sets send nothing.
TEST(SliderCtrlTest, MovesReportTheirScrollCodes)
{
    struct Case {
        const char* name;
        void (*move)(CSliderCtrl&);
        int pos;
        // Expected positions follow from the start: one line step right gives 11, one page left
        // gives 10 - 5 = 5, and the minimum is -20. Only the thumb codes carry a position; line,
        // page, top and end codes carry 0.
        std::vector<Sent> sent;
    } cases[] = {
        {"Set", [](CSliderCtrl& s) { s.SetPos(30); }, 30, {}},
        {"LineRight", [](CSliderCtrl& s) { s.triggerAction(QAbstractSlider::SliderSingleStepAdd); }, 11,
         {{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}},
        {"PageLeft", [](CSliderCtrl& s) { s.triggerAction(QAbstractSlider::SliderPageStepSub); }, 5,
         {{SB_PAGEUP, 0}, {SB_ENDSCROLL, 0}}},
        {"Home", [](CSliderCtrl& s) { s.triggerAction(QAbstractSlider::SliderToMinimum); }, -20,
         {{SB_TOP, 0}, {SB_ENDSCROLL, 0}}},
        {"Drag",
         [](CSliderCtrl& s) {
             // While the thumb is held down, each move reports SB_THUMBTRACK; releasing it reports
             // SB_THUMBPOSITION with the final 45, then SB_ENDSCROLL.
             s.setSliderDown(true);
             s.setSliderPosition(40);
             s.setSliderPosition(45);
             s.setSliderDown(false);
         },
         45, {{SB_THUMBTRACK, 40}, {SB_THUMBTRACK, 45}, {SB_THUMBPOSITION, 45}, {SB_ENDSCROLL, 0}}},
        {"Wheel",
         [](CSliderCtrl& s) {
             // A position change with the thumb not held goes straight to SB_THUMBPOSITION, with
             // no tracking codes.
             s.setSliderPosition(12);
         },
         12, {{SB_THUMBPOSITION, 12}, {SB_ENDSCROLL, 0}}},
    };
    for (const Case& c : cases) {
        lxtest::MessageRecorder dialog;
        // The slider is never deleted here; it is found below as the dialog's child, named after
        // its id 1083, so Qt disposes of it with the dialog at the end of each pass.
        auto* slider = new CSliderCtrl(&dialog, 1083);
        slider->SetRange(-20, 60);
        slider->SetPos(10);
        slider->setPageStep(5);
        c.move(*slider);
        EXPECT_EQ(slider->GetPos(), c.pos) << c.name;
        EXPECT_EQ(Scrolls(dialog, *slider), c.sent) << c.name;
        EXPECT_EQ(dialog.findChild<CSliderCtrl*>(QStringLiteral("control-1083")), slider);
    }
}

} // namespace

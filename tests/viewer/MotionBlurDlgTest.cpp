/*
 * Drives the motion blur dialog over a loaded view and checks that typed distances, dial clicks
 * and the centre box reach both the dialog's own parameter array and the shared `EffectParams`
 * that the preview reads. It also checks that a distance past the slider's range is refused with a
 * message box, and that the default button zeroes every control and parameter so the view shows
 * the original picture again.
 */
#include "DialogOnView.h"

#include "controls/FlatSliderCtrl.h"
#include "platform/framework/SliderCtrl.h"
#include "viewer/core/EffectParams.h"
#include "viewer/effects/MotionBlurDlg.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

using viewertest::ClickDial;

using viewertest::MessageBoxAnswerer;

using MotionBlurDlgTest = viewertest::DialogOnView<CMotionBlurDlg>;

TEST_F(MotionBlurDlgTest, DirectionDistanceAndCentreReachTheParameters)
{
    // The slider's top is the limit the refused value below is tested against: 100 is accepted,
    // 101 is not.
    EXPECT_EQ(dlg->GetDistanceSlider().GetRangeMax(), 100);
    Type(CMotionBlurDlg::IDC_DISTANCE, QStringLiteral("12"));
    EXPECT_EQ(dlg->m_params[1], 12.0f);
    EXPECT_EQ(dlg->GetDistanceSlider().GetPos(), 12);
    ClickDial(&dlg->GetDial(), 90);
    // The dial reports whole degrees but the dialog stores hundredths, so a click at 90 becomes
    // 9000.
    EXPECT_EQ(dlg->m_params[0], 9000.0f) << "hundredths of a degree";
    // The click previews, so the distance typed before it has reached the shared parameters by
    // now.
    EXPECT_EQ(EffectParams.p[1], 12.0f);
    EXPECT_EQ(FindDlgItem<QLineEdit>(dlg.get(), CMotionBlurDlg::IDC_ANGLE)->text(), QStringLiteral("90"));
    ASSERT_TRUE(Idle());
    const kittest::Grid blurred = Shown();
    EXPECT_NE(blurred, original);

    // The centre box previews at once, ticked and unticked.
    auto* centre = FindDlgItem<QCheckBox>(dlg.get(), CMotionBlurDlg::IDC_CENTRE);
    // The first click ticks the box (1.0) and the second unticks it (0.0); each click must preview
    // at once.
    for (float expected : {1.0f, 0.0f}) {
        centre->click();
        EXPECT_EQ(EffectParams.p[2], expected);
        EXPECT_EQ(EffectParams.p[5], dlg->m_params[5]);
        ASSERT_TRUE(Idle());
    }
    // Ticking and then unticking must leave the picture exactly as it was blurred before.
    EXPECT_EQ(Shown(), blurred);

    {
        MessageBoxAnswerer ok(QMessageBox::Ok);
        // 101 is one past the slider's maximum, so exactly one message box is expected and is
        // answered with OK.
        Type(CMotionBlurDlg::IDC_DISTANCE, QStringLiteral("101"));
        EXPECT_EQ(ok.shown, 1);
    }
    // The refused value leaves the slider where the last accepted distance put it.
    EXPECT_EQ(dlg->GetDistanceSlider().GetPos(), 12);
    Type(CMotionBlurDlg::IDC_DISTANCE, QStringLiteral("12"));

    FindDlgItem<QPushButton>(dlg.get(), CEffectDialog::IDC_DEFAULT)->click();
    EXPECT_EQ(dlg->GetDial().GetPos(), 0);
    EXPECT_EQ(dlg->GetDistanceSlider().GetPos(), 0);
    EXPECT_FALSE(centre->isChecked());
    for (float p : dlg->m_params)
        EXPECT_EQ(p, 0.0f);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Shown(), original);
}

} // namespace

/*
 * Drives the emboss dialog on a loaded picture through the DialogOnView fixture. It waits for the
 * preview that starts when the dialog is shown, sets the angle with the dial and with the edit
 * box, has a refused value answered, then presses "默认" and rejects, after which the opening
 * picture must be back. The dial counts hundredths of a degree, while m_params[0] and
 * EffectParams.p[0] hold degrees, and m_params[5] carries a stamp.
 */
#include "DialogOnView.h"

#include "controls/FlatSliderCtrl.h"
#include "viewer/core/EffectParams.h"
#include "viewer/effects/EmbossDlg.h"

#include <QPushButton>

using namespace std::chrono_literals;

namespace {

using viewertest::ClickDial;

using viewertest::MessageBoxAnswerer;

using EmbossDlgTest = viewertest::DialogOnView<CEmbossDlg>;

TEST_F(EmbossDlgTest, OpensWithAPreviewAtZeroAndTakesTheAngleInDegrees)
{
    // The first preview comes 500 ms after the dialog is shown, at 0 degrees with a stamp.
    EXPECT_FALSE(frame.view.IsBusy());
    EXPECT_NE(dlg->m_params[5], 0.0f);
    // 700 ms leaves room past the 500 ms delay; Idle then waits for that preview to finish.
    lxtest::ProcessEventsFor(700ms);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(EffectParams.p[0], 0.0f);
    EXPECT_EQ(EffectParams.p[5], dlg->m_params[5]);
    EXPECT_NE(Shown(), original);

    ClickDial(&dlg->GetDial(), 90);
    EXPECT_EQ(dlg->GetDial().GetPos(), 9000);
    EXPECT_FLOAT_EQ(dlg->m_params[0], 90.0f) << "degrees, not hundredths";
    EXPECT_EQ(FindDlgItem<QLineEdit>(dlg.get(), CEmbossDlg::IDC_ANGLE)->text(), QStringLiteral("90"));
    EXPECT_FLOAT_EQ(EffectParams.p[0], 90.0f) << "a click previews at once";

    Type(CEmbossDlg::IDC_ANGLE, QStringLiteral("45.5"));
    EXPECT_EQ(dlg->GetDial().GetPos(), 4550);
    EXPECT_FLOAT_EQ(dlg->m_params[0], 45.5f);
    {
        MessageBoxAnswerer ok(QMessageBox::Ok);
        // 400 degrees is refused with one message box, answered with Ok, so the dial and
        // m_params[0] must still read 45.5 below.
        Type(CEmbossDlg::IDC_ANGLE, QStringLiteral("400"));
        EXPECT_EQ(ok.shown, 1);
    }
    EXPECT_EQ(dlg->GetDial().GetPos(), 4550) << "refused angles move nothing";
    EXPECT_FLOAT_EQ(dlg->m_params[0], 45.5f);
    Type(CEmbossDlg::IDC_ANGLE, QStringLiteral("45.5"));
    ASSERT_TRUE(Idle());

    // "默认" goes back to 0 degrees and previews that at once, with a new stamp.
    const float stamp = dlg->m_params[5];
    lxtest::ProcessEventsFor(20ms);
    FindDlgItem<QPushButton>(dlg.get(), CEffectDialog::IDC_DEFAULT)->click();
    EXPECT_EQ(dlg->GetDial().GetPos(), 0);
    EXPECT_EQ(dlg->m_params[0], 0.0f);
    EXPECT_NE(dlg->m_params[5], stamp);
    EXPECT_EQ(EffectParams.p[5], dlg->m_params[5]);
    ASSERT_TRUE(Idle());
    dlg->reject();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Shown(), original);
}

} // namespace

/*
 * Checks the rotate dialog's opening state, how dial clicks, typed angles, the overflow choice,
 * the keep-size box and the colour button fill its parameter array, and that OK at zero degrees
 * acts as a cancel. A dial click previews with the fastest interpolation, while a typed angle uses
 * the one chosen in the combo box. OK copies every control into `m_params`, including the colour,
 * even after the default button has reset the angle.
 */
#include "DialogOnView.h"

#include "controls/FlatSliderCtrl.h"
#include "platform/docking/KitColorButton.h"
#include "viewer/core/EffectParams.h"
#include "viewer/effects/RotateDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

using namespace std::chrono_literals;

namespace {

using viewertest::ClickDial;

using RotateDlgTest = viewertest::DialogOnView<CRotateDlg>;

TEST_F(RotateDlgTest, OpensAtZeroWithTheFastestPreviewAndADefaultColour)
{
    // The interpolation box opens at index 1 and the overflow box at index 0.
    EXPECT_EQ(FindDlgItem<QComboBox>(dlg.get(), CRotateDlg::IDC_INTERPOLATION)->currentIndex(), 1);
    EXPECT_EQ(FindDlgItem<QComboBox>(dlg.get(), CRotateDlg::IDC_OVERFLOW)->currentIndex(), 0);
    EXPECT_EQ(dlg->GetBackColorButton().GetColumnsNumber(), 10);
    EXPECT_EQ(dlg->GetBackColorButton().GetColor(), RGB(0, 0, 0));
    EXPECT_TRUE(dlg->GetBackColorButton().isEnabled());
    // Opening must not start a preview job on the view.
    EXPECT_FALSE(frame.view.IsBusy()) << "nothing previews on opening";

    // A dial click previews at once with the fastest interpolation.
    ClickDial(&dlg->GetDial(), 90);
    EXPECT_EQ(EffectParams.p[0], 9000.0f);
    // Interpolation 0 is what a dial click uses, whatever the combo box shows.
    EXPECT_EQ(EffectParams.p[1], 0.0f);
    EXPECT_EQ(FindDlgItem<QLineEdit>(dlg.get(), CRotateDlg::IDC_ANGLE)->text(), QStringLiteral("90"));
    ASSERT_TRUE(Idle());
    EXPECT_NE(Shown(), original);

    // "重复象素" turns the colour off and previews the new fill after the debounce.
    auto* overflow = FindDlgItem<QComboBox>(dlg.get(), CRotateDlg::IDC_OVERFLOW);
    overflow->setCurrentIndex(2);
    // The overflow handler is called directly after the index is set, then the disabled colour
    // button and the stored 4.0 are checked.
    dlg->OnOverflowChange();
    EXPECT_FALSE(dlg->GetBackColorButton().isEnabled());
    EXPECT_EQ(dlg->m_params[2], 4.0f);
    // The fill reaches the shared parameters only after the debounce, so events are pumped for up
    // to five seconds until it does.
    ASSERT_TRUE(lxtest::ProcessEventsUntil([] { return EffectParams.p[2] == 4.0f; }, 5s));
    overflow->setCurrentIndex(0);
    dlg->OnOverflowChange();
    EXPECT_TRUE(dlg->GetBackColorButton().isEnabled());

    Type(CRotateDlg::IDC_ANGLE, QStringLiteral("-30"));
    EXPECT_EQ(dlg->m_params[0], -3000.0f);
    EXPECT_EQ(dlg->GetDial().GetPos(), -3000);
    // The combo box is still at index 1, so the typed angle stores 1.0 rather than the 0.0 a dial
    // click gives.
    EXPECT_EQ(dlg->m_params[1], 1.0f) << "a typed angle takes the chosen interpolation";

    FindDlgItem<QCheckBox>(dlg.get(), CRotateDlg::IDC_KEEP_SIZE)->click();
    EXPECT_EQ(dlg->m_params[3], 1.0f);
    dlg->GetBackColorButton().SetColor(RGB(255, 0, 0));
    // Setting the colour alone does not notify the dialog here; emitting `colorChanged` is what
    // makes it store the colour in `p[4]`.
    emit dlg->GetBackColorButton().colorChanged(RGB(255, 0, 0));
    EXPECT_EQ(dlg->m_params[4], static_cast<float>(RGB(255, 0, 0)));

    // "默认" clears the angle; OK still takes the colour the button shows.
    FindDlgItem<QPushButton>(dlg.get(), CEffectDialog::IDC_DEFAULT)->click();
    // The default button zeroes the dial, while the keep-size box and the red colour stay, as the
    // expected values below show.
    EXPECT_EQ(dlg->GetDial().GetPos(), 0);
    Type(CRotateDlg::IDC_ANGLE, QStringLiteral("45"));
    FindDlgItem<QComboBox>(dlg.get(), CRotateDlg::IDC_INTERPOLATION)->setCurrentIndex(2);
    dlg->accept();
    EXPECT_FALSE(dlg->isVisible());
    // The expected values are 45 degrees as 4500, 3 for interpolation index 2, 0 for overflow
    // index 0, 1 for keep size, and red as its COLORREF value.
    const float expected[5] = {4500, 3, 0, 1, static_cast<float>(RGB(255, 0, 0))};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(dlg->m_params[i], expected[i]) << "p" << i;
}

// After a previewed 180-degree turn, OK with the angle typed back to 0 must reject the dialog,
// restore the original, and leave neither an undo step nor a modified mark.
TEST_F(RotateDlgTest, OkAtZeroDegreesIsACancel)
{
    ClickDial(&dlg->GetDial(), 180);
    ASSERT_TRUE(Idle());
    Type(CRotateDlg::IDC_ANGLE, QStringLiteral("0"));
    dlg->accept();
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Shown(), original);
    EXPECT_FALSE(frame.view.CanUndo());
    EXPECT_FALSE(frame.view.IsModified());
}

} // namespace

/*
 * Checks that the radial blur dialog stores its angle in hundredths of a degree, accepts negative,
 * over-360 and fractional typed angles, and previews as soon as the dial is clicked.
 */
#include "DialogOnView.h"

#include "controls/FlatSliderCtrl.h"
#include "viewer/core/EffectParams.h"
#include "viewer/effects/RadialBlurDlg.h"

namespace {

using viewertest::ClickDial;

using RadialBlurDlgTest = viewertest::DialogOnView<CRadialBlurDlg>;

TEST_F(RadialBlurDlgTest, TheAngleGoesOnInHundredthsAndAnyTypedAngleIsTaken)
{
    struct Case {
        const char* typed;
        float p0;
        int dial;
    } cases[] = {{"-30", -3000, -3000}, {"400", 40000, 40000}, {"12.5", 1250, 1250}};
    for (const Case& c : cases) {
        Type(CRadialBlurDlg::IDC_ANGLE, QString::fromLatin1(c.typed));
        EXPECT_EQ(dlg->m_params[0], c.p0) << c.typed;
        EXPECT_EQ(dlg->GetDial().GetPos(), c.dial) << c.typed;
    }
    ClickDial(&dlg->GetDial(), 180);
    EXPECT_EQ(dlg->m_params[0], 18000.0f);
    EXPECT_EQ(EffectParams.p[0], 18000.0f) << "a click previews at once";
    EXPECT_EQ(FindDlgItem<QLineEdit>(dlg.get(), CRadialBlurDlg::IDC_ANGLE)->text(), QStringLiteral("180"));
    // Back on the dial to where it stood before an angle was typed is a change too.
    Type(CRadialBlurDlg::IDC_ANGLE, QStringLiteral("12.5"));
    // The dial already stood at 18000 before the typed 12.5 moved it to 1250, so this click must
    // still count as a change and preview again.
    ClickDial(&dlg->GetDial(), 180);
    EXPECT_EQ(dlg->m_params[0], 18000.0f);
    EXPECT_EQ(EffectParams.p[0], 18000.0f);
    ASSERT_TRUE(Idle());
    EXPECT_NE(Shown(), original);
}

} // namespace

// The rotation and radial blur take a typed angle as it stands, even beyond one turn, but a
// number whose hundredths of a degree no int can hold is refused with the framework's message
// and changes nothing.
#include "DialogOnView.h"

#include "controls/FlatSliderCtrl.h"
#include "viewer/core/EffectParams.h"
#include "viewer/effects/RadialBlurDlg.h"
#include "viewer/effects/RotateDlg.h"

#include <QMessageBox>

#include <type_traits>

namespace {

using viewertest::MessageBoxAnswerer;

template <class Dialog>
class TypedAngleTest : public viewertest::DialogOnView<Dialog> {};

struct DialogNames {
    template <class Dialog>
    static std::string GetName(int)
    {
        return std::is_same_v<Dialog, CRotateDlg> ? "Rotate" : "RadialBlur";
    }
};

using AngleDialogs = testing::Types<CRotateDlg, CRadialBlurDlg>;
TYPED_TEST_SUITE(TypedAngleTest, AngleDialogs, DialogNames);

TYPED_TEST(TypedAngleTest, AnAngleBeyondAnIntOfHundredthsIsRefused)
{
    this->Type(TypeParam::IDC_ANGLE, QStringLiteral("400"));
    ASSERT_EQ(this->dlg->m_params[0], 40000.0f) << "an angle beyond one turn goes on as typed";
    const int dial = this->dlg->GetDial().GetPos();
    for (const char* typed : {"1e9", "-1e9", "100000.5", "inf", "-inf", "nan", "1e39"}) {
        MessageBoxAnswerer ok(QMessageBox::Ok);
        this->Type(TypeParam::IDC_ANGLE, QString::fromLatin1(typed));
        EXPECT_EQ(ok.shown, 1) << typed << ": " << ok.texts.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(this->dlg->GetDial().GetPos(), dial) << typed;
        EXPECT_EQ(this->dlg->m_params[0], 40000.0f) << typed;
    }
    this->Type(TypeParam::IDC_ANGLE, QStringLiteral("-100000"));
    EXPECT_EQ(this->dlg->m_params[0], -10000000.0f) << "the largest angle either way is taken";
}

// A refused angle typed while the preview of the one before waits for the debounce: the user
// is told once, and the preview that follows shows the angle last taken.
TYPED_TEST(TypedAngleTest, ARefusedAngleIsToldOnceAndThePendingPreviewShowsTheLastTaken)
{
    MessageBoxAnswerer ok(QMessageBox::Ok);
    this->Type(TypeParam::IDC_ANGLE, QStringLiteral("40"));
    this->Type(TypeParam::IDC_ANGLE, QStringLiteral("1e39"));
    lxtest::ProcessEventsFor(std::chrono::milliseconds(CEffectDialog::kDebounceMs + 300));
    EXPECT_EQ(ok.shown, 1) << ok.texts.join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(this->Idle());
    EXPECT_EQ(EffectParams.p[0], 4000.0f);
}

} // namespace

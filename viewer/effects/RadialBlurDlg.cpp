/*
 * Makes the radial blur an angle effect in hundredths of a degree within the typed-angle limits;
 * defaults reset the angle and zero every parameter.
 */
#include "viewer/effects/RadialBlurDlg.h"

#include "viewer/effects/AngleDial.h"
#include "viewer/ViewerCommands.h"

#include <cstring>

namespace {

enum : UINT {
    IDS_RADIAL_CAPTION = 25432,
};

} // namespace

CRadialBlurDlg::CRadialBlurDlg(QWidget* parent)
    : CAngleEffectDlg({IDD, ID_IMAGE_RADIAL_BLUR, IDS_RADIAL_CAPTION, IDS_ANGLE, AngleUnit::Hundredths,
                       -kMaxTypedAngle, kMaxTypedAngle},
                      parent)
{
}

void CRadialBlurDlg::OnDefaults()
{
    ResetAngle();
    std::memset(m_params, 0, sizeof m_params);
}

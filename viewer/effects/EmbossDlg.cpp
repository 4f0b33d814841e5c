/*
 * Emboss runs on the angle dialog base with its own command, caption and 0..360 degree range.
 * Opening and the default button each stamp slot 5, and the reset also previews at once.
 */
#include "viewer/effects/EmbossDlg.h"

#include "viewer/ViewerCommands.h"

namespace {

enum : UINT {
    IDS_EMBOSS_CAPTION = 25425,
};

} // namespace

CEmbossDlg::CEmbossDlg(QWidget* parent)
    : CAngleEffectDlg({IDD, ID_IMAGE_EMBOSS, IDS_EMBOSS_CAPTION, 0, AngleUnit::Degrees, 0, 360}, parent)
{
}

bool CEmbossDlg::OnInitDialog()
{
    CAngleEffectDlg::OnInitDialog();
    StampChange(5);
    return true;
}

void CEmbossDlg::OnDefaults()
{
    ResetAngle();
    StampChange(5);
    UpdatePreview();
}

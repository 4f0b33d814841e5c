/*
 * Builds the radial blur dialog, where one angle appears both on a dial, in hundredths of a
 * degree, and in an edit, in degrees, with p0 in the dial's units. Moving the dial rewrites the
 * edit through ShowValues, and typing moves the dial.
 */
#include "viewer/RadialBlurDlg.h"

#include "controls/FlatSliderCtrl.h"
#include "res/StringTable.h"
#include "viewer/AngleDial.h"
#include "viewer/ViewerCommands.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include <cstring>

namespace {

enum : UINT {
    IDS_RADIAL_CAPTION = 25432,
    IDS_ANGLE_COLON = 25426,
    IDS_ANGLE = 25428,
};

} // namespace

CRadialBlurDlg::CRadialBlurDlg(QWidget* parent) : CEffectDialog(IDD, parent)
{
    m_nEffectCommand = ID_IMAGE_RADIAL_BLUR;
    m_bPreviewOnShow = TRUE;
    setWindowTitle(LoadStringRes(IDS_RADIAL_CAPTION));
    m_wndDial = AddAngleDial(this, Body(), IDC_DIAL, LoadStringRes(IDS_ANGLE));
    QLineEdit* angle = AddNumberEdit(this, Body(), IDC_ANGLE, LoadStringRes(IDS_ANGLE_COLON));
    connect(angle, &QLineEdit::textChanged, this, &CRadialBlurDlg::OnChangeAngle);
}

void CRadialBlurDlg::DoDataExchange(CDataExchange* pDX)
{
    CEffectDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_ANGLE, m_fAngle);
    // The typed angle may be negative; outside ±kMaxTypedAngle, UpdateData(true) fails and
    // OnChangeAngle ignores the text.
    DDV_MinMaxFloat(pDX, m_fAngle, -kMaxTypedAngle, kMaxTypedAngle);
}

bool CRadialBlurDlg::OnInitDialog()
{
    CEffectDialog::OnInitDialog();
    m_wndDial->SetMode(CFlatSliderCtrl::ModeDial);
    return true;
}

void CRadialBlurDlg::OnHScroll(UINT code, UINT /*pos*/, QObject* control)
{
    if (control != m_wndDial)
        return;
    UpdateData(true);
    const int pos = m_wndDial->GetPos();
    // An unchanged position, as at a repeated notice, leaves p0 alone and skips the preview.
    const bool changed = pos != m_nDialPos;
    if (changed) {
        m_nDialPos = pos;
        m_params[0] = static_cast<float>(pos);
    }
    m_fAngle = static_cast<float>(pos * 0.01);
    ShowValues();
    if (changed && !OnParamChanged(static_cast<int>(code)))
        UpdatePreview();
}

void CRadialBlurDlg::OnChangeAngle()
{
    if (IsShowingValues() || !UpdateData(true))
        return;
    // Typing -30 asks the dial for -3000 and sets p0 to -3000.
    m_wndDial->SetPos(static_cast<int>(m_fAngle * 100));
    m_params[0] = m_fAngle * 100;
    OnParamChanged(SB_THUMBTRACK);
}

void CRadialBlurDlg::OnDefaults()
{
    m_fAngle = 0;
    ShowValues();
    m_wndDial->SetPos(0);
    // Zeroes every parameter slot along with the edit and the dial.
    std::memset(m_params, 0, sizeof m_params);
}

/*
 * Runs the emboss dialog, which keeps the light's angle in three places: the dial in hundredths of
 * a degree, the edit as m_fAngle and m_params[0]. Each handler brings the other two in line with
 * the one the user moved before any preview runs.
 */
#include "viewer/EmbossDlg.h"

#include "controls/FlatSliderCtrl.h"
#include "res/StringTable.h"
#include "viewer/AngleDial.h"
#include "viewer/ViewerCommands.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace {

enum : UINT {
    IDS_EMBOSS_CAPTION = 25425,
    IDS_ANGLE_COLON = 25426,
};

} // namespace

CEmbossDlg::CEmbossDlg(QWidget* parent) : CEffectDialog(IDD, parent)
{
    m_nEffectCommand = ID_IMAGE_EMBOSS;
    m_bPreviewOnShow = TRUE;
    setWindowTitle(LoadStringRes(IDS_EMBOSS_CAPTION));
    m_wndDial = AddAngleDial(this, Body(), IDC_DIAL, QString());
    QLineEdit* angle = AddNumberEdit(this, Body(), IDC_ANGLE, LoadStringRes(IDS_ANGLE_COLON));
    connect(angle, &QLineEdit::textChanged, this, &CEmbossDlg::OnChangeAngle);
}

void CEmbossDlg::DoDataExchange(CDataExchange* pDX)
{
    CEffectDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_ANGLE, m_fAngle);
    // An entry outside 0..360 fails validation, so OnChangeAngle returns without touching the dial
    // or the parameters.
    DDV_MinMaxFloat(pDX, m_fAngle, 0, 360);
}

bool CEmbossDlg::OnInitDialog()
{
    CEffectDialog::OnInitDialog();
    m_wndDial->SetMode(CFlatSliderCtrl::ModeDial);
    m_params[0] = 0;
    StampChange(5);
    return true;
}

void CEmbossDlg::OnHScroll(UINT code, UINT /*pos*/, QObject* control)
{
    if (control != m_wndDial)
        return;
    const int pos = m_wndDial->GetPos();
    // The dial counts hundredths of a degree: position 4550 means 45.50 degrees. An unchanged
    // position only refreshes the values shown.
    const bool changed = pos != m_nDialPos;
    if (changed) {
        m_nDialPos = pos;
        m_params[0] = static_cast<float>(pos * 0.01);
        m_fAngle = static_cast<float>(pos * 0.01);
    }
    ShowValues();
    // When OnParamChanged does not take the change itself, the preview is updated here.
    if (changed && !OnParamChanged(static_cast<int>(code)))
        UpdatePreview();
}

void CEmbossDlg::OnChangeAngle()
{
    // ShowValues writes the edit and so raises textChanged; IsShowingValues stops that from coming
    // back here.
    if (IsShowingValues() || !UpdateData(true))
        return;
    // Truncates to the dial's hundredths: 45.567 degrees becomes position 4556.
    m_nDialPos = static_cast<int>(m_fAngle * 100);
    m_wndDial->SetPos(m_nDialPos);
    m_params[0] = m_fAngle;
    OnParamChanged(SB_THUMBTRACK);
}

void CEmbossDlg::OnDefaults()
{
    m_fAngle = 0;
    m_nDialPos = 0;
    ShowValues();
    m_wndDial->SetPos(0);
    m_params[0] = 0;
    StampChange(5);
    UpdatePreview();
}

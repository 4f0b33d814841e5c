/*
 * Implements the shared angle dialog, building the dial and the angle edit from a Setup and
 * keeping the dial, the edit and p0 in step in both directions. A dial move becomes degrees and p0
 * in FollowDial and is previewed through ShowMove. A typed angle passes data exchange, moves the
 * dial and previews. m_nDialPos remembers the last dial position, so a scroll that does not move
 * the dial previews nothing.
 */
#include "viewer/effects/AngleEffectDlg.h"

#include "controls/FlatSliderCtrl.h"
#include "res/StringTable.h"
#include "viewer/effects/AngleDial.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace {

enum : UINT {
    IDS_ANGLE_COLON = 25426,
};

} // namespace

CAngleEffectDlg::CAngleEffectDlg(const Setup& setup, QWidget* parent)
    : CEffectDialog(setup.idd, parent), m_unit(setup.unit), m_lowest(setup.lowest), m_highest(setup.highest)
{
    m_nEffectCommand = setup.command;
    m_bPreviewOnShow = TRUE;
    setWindowTitle(LoadStringRes(setup.caption));
    m_wndDial = AddAngleDial(this, Body(), IDC_DIAL, setup.dialLabel ? LoadStringRes(setup.dialLabel) : QString());
    QLineEdit* angle = AddNumberEdit(this, Body(), IDC_ANGLE, LoadStringRes(IDS_ANGLE_COLON));
    connect(angle, &QLineEdit::textChanged, this, &CAngleEffectDlg::OnChangeAngle);
}

void CAngleEffectDlg::DoDataExchange(CDataExchange* pDX)
{
    CEffectDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_ANGLE, m_fAngle);
    DDV_MinMaxFloat(pDX, m_fAngle, m_lowest, m_highest);
}

void CAngleEffectDlg::OnHScroll(UINT code, UINT /*pos*/, QObject* control)
{
    if (control == m_wndDial)
        ShowMove(FollowDial(), code);
}

bool CAngleEffectDlg::FollowDial()
{
    const int pos = m_wndDial->GetPos();
    if (pos == m_nDialPos)
        return false;
    m_nDialPos = pos;
    // The dial's hundredths become degrees: position 4500 is 45 degrees, and p0 takes 4500 or 45
    // depending on the unit.
    m_fAngle = static_cast<float>(pos * 0.01);
    m_params[0] = m_unit == AngleUnit::Hundredths ? static_cast<float>(pos) : m_fAngle;
    return true;
}

void CAngleEffectDlg::ShowMove(bool changed, UINT code)
{
    ShowValues();
    if (changed)
        PreviewChange(static_cast<int>(code));
}

void CAngleEffectDlg::OnChangeAngle()
{
    // Text changes made while the dialog shows its values are ignored, as is text that fails the
    // conversion or the range check.
    if (IsShowingValues() || !UpdateData(true))
        return;
    m_nDialPos = static_cast<int>(m_fAngle * 100);
    m_wndDial->SetPos(m_nDialPos);
    m_params[0] = m_unit == AngleUnit::Hundredths ? m_fAngle * 100 : m_fAngle;
    OnParamChanged(SB_THUMBTRACK);
}

void CAngleEffectDlg::ResetAngle()
{
    m_fAngle = 0;
    m_nDialPos = 0;
    m_wndDial->SetPos(0);
    m_params[0] = 0;
    ShowValues();
}

/*
 * Builds the motion blur dialog and keeps its dial, trackbar, typed fields and effect parameters
 * in step. A moved control writes the fields and parameters and shows them in the edits. Typing in
 * an edit moves the matching control and parameter, and the edit handlers ignore text that
 * ShowValues itself writes.
 */
#include "viewer/MotionBlurDlg.h"

#include "controls/FlatSliderCtrl.h"
#include "platform/framework/SliderCtrl.h"
#include "res/StringTable.h"
#include "viewer/AngleDial.h"
#include "viewer/ViewerCommands.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cstring>

namespace {

enum : UINT {
    IDS_MOTION_CAPTION = 25427,
    IDS_ANGLE_COLON = 25426,
    IDS_ANGLE = 25428,
    IDS_DISTANCE = 25429,
    IDS_PIXELS_UNIT = 25430,
    IDS_CENTRE = 25431,
};

} // namespace

CMotionBlurDlg::CMotionBlurDlg(QWidget* parent) : CEffectDialog(IDD, parent)
{
    m_nEffectCommand = ID_IMAGE_MOTION_BLUR;
    m_bPreviewOnShow = TRUE;
    setWindowTitle(LoadStringRes(IDS_MOTION_CAPTION));
    m_wndDial = AddAngleDial(this, Body(), IDC_DIAL, LoadStringRes(IDS_ANGLE));
    QLineEdit* angle = AddNumberEdit(this, Body(), IDC_ANGLE, LoadStringRes(IDS_ANGLE_COLON));
    m_wndDistance = new CSliderCtrl(this, IDC_DISTANCE_SLIDER);
    Body()->addWidget(m_wndDistance);
    QLineEdit* distance = AddNumberEdit(this, Body(), IDC_DISTANCE, LoadStringRes(IDS_DISTANCE),
                                        LoadStringRes(IDS_PIXELS_UNIT));
    auto* centre = new QCheckBox(LoadStringRes(IDS_CENTRE), this);
    centre->setObjectName(DlgItemName(IDC_CENTRE));
    Body()->addWidget(centre);
    connect(angle, &QLineEdit::textChanged, this, &CMotionBlurDlg::OnChangeAngle);
    connect(distance, &QLineEdit::textChanged, this, &CMotionBlurDlg::OnChangeDistance);
    connect(centre, &QCheckBox::clicked, this, &CMotionBlurDlg::OnCentreClicked);
}

void CMotionBlurDlg::DoDataExchange(CDataExchange* pDX)
{
    CEffectDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_ANGLE, m_fAngle);
    // Validation limits the typed angle to 0..360 and the distance to 0..100. A value outside
    // these makes UpdateData(true) fail, and the edit handlers then ignore the text.
    DDV_MinMaxFloat(pDX, m_fAngle, 0, 360);
    DDX_Text(pDX, IDC_DISTANCE, m_nDistance);
    DDV_MinMaxInt(pDX, m_nDistance, 0, 100);
    DDX_Check(pDX, IDC_CENTRE, m_bCentre);
}

bool CMotionBlurDlg::OnInitDialog()
{
    CEffectDialog::OnInitDialog();
    m_wndDial->SetMode(CFlatSliderCtrl::ModeDial);
    m_wndDistance->SetRange(0, 100);
    return true;
}

void CMotionBlurDlg::OnHScroll(UINT code, UINT /*pos*/, QObject* control)
{
    if (control != m_wndDial && control != m_wndDistance)
        return;
    UpdateData(true);
    const int dial = m_wndDial->GetPos();
    const int distance = m_wndDistance->GetPos();
    // Only the control that moved is compared with its last position, so a repeated notice at the
    // same place neither rewrites the parameters nor refreshes the preview.
    const bool changed = control == m_wndDial ? dial != m_nDialPos : distance != m_nDistancePos;
    if (changed) {
        m_nDialPos = dial;
        m_nDistancePos = distance;
        m_params[0] = static_cast<float>(dial);
        m_params[1] = static_cast<float>(distance);
        m_params[2] = m_bCentre ? 1.0f : 0.0f;
    }
    // The dial counts hundredths of a degree: a position of 4550 shows as 45.5 in the angle edit.
    m_fAngle = static_cast<float>(dial * 0.01);
    m_nDistance = distance;
    ShowValues();
    // When OnParamChanged returns false, the preview is redrawn here instead.
    if (changed && !OnParamChanged(static_cast<int>(code)))
        UpdatePreview();
}

void CMotionBlurDlg::OnChangeAngle()
{
    if (IsShowingValues() || !UpdateData(true))
        return;
    // Typing 12.5 degrees puts the dial and p0 at 1250, and the change is reported as if the thumb
    // were tracking.
    m_wndDial->SetPos(static_cast<int>(m_fAngle * 100));
    m_params[0] = m_fAngle * 100;
    OnParamChanged(SB_THUMBTRACK);
}

void CMotionBlurDlg::OnChangeDistance()
{
    if (IsShowingValues() || !UpdateData(true))
        return;
    m_params[1] = static_cast<float>(m_nDistance);
    m_wndDistance->SetPos(m_nDistance);
    OnParamChanged(SB_THUMBTRACK);
}

void CMotionBlurDlg::OnCentreClicked()
{
    UpdateData(true);
    m_params[2] = m_bCentre ? 1.0f : 0.0f;
    StampChange(5);
    UpdatePreview();
}

void CMotionBlurDlg::OnDefaults()
{
    m_bCentre = FALSE;
    m_fAngle = 0;
    m_nDistance = 0;
    ShowValues();
    m_wndDial->SetPos(0);
    m_wndDistance->SetPos(0);
    // Clears every parameter slot, the stamp slot included; no preview is requested here.
    std::memset(m_params, 0, sizeof m_params);
}

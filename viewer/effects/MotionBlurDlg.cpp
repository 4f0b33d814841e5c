/*
 * Builds the motion blur dialog on the angle dialog base by adding a distance trackbar, its number
 * edit and a centre check box, and keeps p1 and p2 in step with them. Slider moves arrive through
 * OnHScroll and FollowDistance, typed distances through OnChangeDistance, and clicks through
 * OnCentreClicked. m_nDistancePos, the last position read, is shared by the slider path and the
 * edit path, so neither one sees a move the other already made.
 */
#include "viewer/effects/MotionBlurDlg.h"

#include "platform/framework/SliderCtrl.h"
#include "res/StringTable.h"
#include "viewer/effects/AngleDial.h"
#include "viewer/ViewerCommands.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cstring>

namespace {

enum : UINT {
    IDS_MOTION_CAPTION = 25427,
    IDS_DISTANCE = 25429,
    IDS_PIXELS_UNIT = 25430,
    IDS_CENTRE = 25431,
};

} // namespace

CMotionBlurDlg::CMotionBlurDlg(QWidget* parent)
    : CAngleEffectDlg({IDD, ID_IMAGE_MOTION_BLUR, IDS_MOTION_CAPTION, IDS_ANGLE, AngleUnit::Hundredths, 0, 360},
                      parent)
{
    m_wndDistance = new CSliderCtrl(this, IDC_DISTANCE_SLIDER);
    Body()->addWidget(m_wndDistance);
    QLineEdit* distance = AddNumberEdit(this, Body(), IDC_DISTANCE, LoadStringRes(IDS_DISTANCE),
                                        LoadStringRes(IDS_PIXELS_UNIT));
    m_chkCentre = new QCheckBox(LoadStringRes(IDS_CENTRE), this);
    m_chkCentre->setObjectName(DlgItemName(IDC_CENTRE));
    Body()->addWidget(m_chkCentre);
    connect(distance, &QLineEdit::textChanged, this, &CMotionBlurDlg::OnChangeDistance);
    connect(m_chkCentre, &QCheckBox::clicked, this, &CMotionBlurDlg::OnCentreClicked);
}

void CMotionBlurDlg::DoDataExchange(CDataExchange* pDX)
{
    CAngleEffectDlg::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_DISTANCE, m_nDistance);
    DDV_MinMaxInt(pDX, m_nDistance, 0, 100);
    DDX_Check(pDX, IDC_CENTRE, m_bCentre);
}

bool CMotionBlurDlg::OnInitDialog()
{
    CAngleEffectDlg::OnInitDialog();
    m_wndDistance->SetRange(0, 100);
    return true;
}

void CMotionBlurDlg::OnHScroll(UINT code, UINT pos, QObject* control)
{
    // Only the distance slider is handled here; a scroll from any other control goes to the base
    // class.
    if (control == m_wndDistance)
        ShowMove(FollowDistance(), code);
    else
        CAngleEffectDlg::OnHScroll(code, pos, control);
}

bool CMotionBlurDlg::FollowDistance()
{
    const int pos = m_wndDistance->GetPos();
    // An unchanged position reports no change to ShowMove, for example a release at 40 after a
    // drag step that already read 40.
    if (pos == m_nDistancePos)
        return false;
    m_nDistancePos = pos;
    m_nDistance = pos;
    m_params[1] = static_cast<float>(pos);
    return true;
}

void CMotionBlurDlg::OnChangeDistance()
{
    // Skipped while the dialog writes its own values into the edits, and when validation fails
    // (for example a typed 150, outside 0..100), which leaves p1 at its last valid value.
    if (IsShowingValues() || !UpdateData(true))
        return;
    // The position is remembered first, so the SetPos below looks like no move to FollowDistance.
    m_nDistancePos = m_nDistance;
    m_wndDistance->SetPos(m_nDistance);
    m_params[1] = static_cast<float>(m_nDistance);
    OnParamChanged(SB_THUMBTRACK);
}

void CMotionBlurDlg::OnCentreClicked()
{
    m_bCentre = m_chkCentre->isChecked();
    m_params[2] = m_bCentre ? 1.0f : 0.0f;
    StampChange(5);
    UpdatePreview();
}

void CMotionBlurDlg::OnDefaults()
{
    m_bCentre = FALSE;
    m_nDistance = 0;
    m_nDistancePos = 0;
    m_wndDistance->SetPos(0);
    ResetAngle();
    // Every parameter slot goes to zero, including the direction slot and the p5 stamp, which
    // matches the cleared centre box and the zero distance.
    std::memset(m_params, 0, sizeof m_params);
}

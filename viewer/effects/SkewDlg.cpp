/*
 * Sets up the skew dialog with X and Y sliders, each ranging from minus to plus the picture's size
 * in that direction. Moving either slider recomputes every parameter from both positions and asks
 * for a preview.
 */
#include "viewer/effects/SkewDlg.h"

#include "platform/framework/SliderCtrl.h"
#include "res/StringTable.h"
#include "viewer/ViewerCommands.h"

#include <algorithm>

namespace {

enum : UINT { IDS_SKEW_CAPTION = 25031, IDS_X = 25032, IDS_Y = 25033 };

}   // namespace

CSkewDlg::CSkewDlg(QWidget* parent) : CEffectDialog(IDD, parent)
{
    setWindowTitle(LoadStringRes(IDS_SKEW_CAPTION));
    m_nEffectCommand = ID_IMAGE_SKEW;
    m_sliderX = AddSliderRow(IDC_SKEW_X, LoadStringRes(IDS_X));
    m_sliderY = AddSliderRow(IDC_SKEW_Y, LoadStringRes(IDS_Y));
}

bool CSkewDlg::OnInitDialog()
{
    CEffectDialog::OnInitDialog();
    // The ranges need m_nImageWidth and m_nImageHeight set before the dialog initialises; a zero
    // size gives a 0..0 range.
    m_sliderX->SetRange(-m_nImageWidth, m_nImageWidth, true);
    m_sliderY->SetRange(-m_nImageHeight, m_nImageHeight, true);
    m_sliderX->SetPos(0);
    m_sliderY->SetPos(0);
    m_nX = m_nY = 0;
    return true;
}

void CSkewDlg::MapPositions()
{
    m_params[0] = 1.0f;
    // X becomes a fraction of the width: 200 on an 800-pixel picture gives 0.25. A zero width
    // gives 0 rather than dividing by it.
    m_params[1] = m_nImageWidth ? static_cast<float>(m_nX) / static_cast<float>(m_nImageWidth) : 0.0f;
    m_params[2] = m_nImageHeight ? static_cast<float>(m_nY) / static_cast<float>(m_nImageHeight) : 0.0f;
    // The centre uses integer halves, so a width of 801 gives 400.
    m_params[3] = static_cast<float>(m_nImageWidth / 2);
    m_params[4] = static_cast<float>(m_nImageHeight / 2);
}

void CSkewDlg::OnHScroll(UINT code, UINT pos, QObject* control)
{
    const bool x = control == m_sliderX;
    if (x || control == m_sliderY) {
        const int now = (x ? m_sliderX : m_sliderY)->GetPos();
        // Both positions are read again, so moving one slider keeps the other's value in the
        // parameters.
        if (now != (x ? m_nX : m_nY)) {
            m_nX = m_sliderX->GetPos();
            m_nY = m_sliderY->GetPos();
            MapPositions();
            PreviewChange(static_cast<int>(code));
        }
    }
    CEffectDialog::OnHScroll(code, pos, control);
}

void CSkewDlg::OnDefaults()
{
    m_sliderX->SetPos(0);
    m_sliderY->SetPos(0);
    m_nX = m_nY = 0;
    std::fill(m_params, m_params + 6, 0.0f);
}

/*
 * Three slider rows, each labelled with the colour at either end, feed p1 to p3 of the colour
 * balance while p0 stays 0. A scroll on any of the three compares all three positions with the
 * remembered ones and previews once when any moved. OK reads the sliders again before the base
 * commits.
 */
#include "viewer/effects/ColorBalanceDlg.h"

#include "platform/framework/SliderCtrl.h"
#include "res/StringTable.h"
#include "viewer/ViewerCommands.h"

#include <QLabel>

#include <algorithm>

namespace {

enum : UINT {
    IDS_COLOR_BALANCE_CAPTION = 25013,
    IDS_CYAN = 25014,
    IDS_RED = 25015,
    IDS_MAGENTA = 25016,
    IDS_GREEN = 25017,
    IDS_YELLOW = 25018,
    IDS_BLUE = 25019,
};

}   // namespace

CColorBalanceDlg::CColorBalanceDlg(QWidget* parent) : CEffectDialog(IDD, parent)
{
    setWindowTitle(LoadStringRes(IDS_COLOR_BALANCE_CAPTION));
    m_nEffectCommand = ID_IMAGE_COLOR_BALANCE;
    // Each row gives its control id, the string on its left and the string for the label on its
    // right.
    const struct {
        UINT id, left, right;
    } rows[3] = {{IDC_CYAN_RED, IDS_CYAN, IDS_RED},
                 {IDC_MAGENTA_GREEN, IDS_MAGENTA, IDS_GREEN},
                 {IDC_YELLOW_BLUE, IDS_YELLOW, IDS_BLUE}};
    for (int i = 0; i < 3; ++i)
        m_sliders[i] = AddSliderRow(rows[i].id, LoadStringRes(rows[i].left), new QLabel(LoadStringRes(rows[i].right), this));
}

bool CColorBalanceDlg::OnInitDialog()
{
    CEffectDialog::OnInitDialog();
    for (CSliderCtrl* slider : m_sliders) {
        slider->SetRange(-255, 255);
        slider->SetTicFreq(15);
    }
    // Only the first slider gets the extra tick at 0.
    m_sliders[0]->SetTic(0);
    for (CSliderCtrl* slider : m_sliders)
        slider->SetPos(0);
    std::fill(std::begin(m_nPositions), std::end(m_nPositions), 0);
    // UpdateData(false) moves the dialog's values out to its controls after the reset.
    UpdateData(false);
    return true;
}

void CColorBalanceDlg::ReadSliders()
{
    m_params[0] = 0;
    for (int i = 0; i < 3; ++i)
        m_params[i + 1] = static_cast<float>(m_sliders[i]->GetPos());
}

void CColorBalanceDlg::OnHScroll(UINT code, UINT pos, QObject* control)
{
    // control is compared with the three slider pointers; a scroll of any other control goes
    // straight to the base.
    if (std::find(std::begin(m_sliders), std::end(m_sliders), control) != std::end(m_sliders)) {
        bool changed = false;
        for (int i = 0; i < 3; ++i) {
            // Every position is stored even after a change is found, so the next scroll compares
            // against all three.
            changed |= m_sliders[i]->GetPos() != m_nPositions[i];
            m_nPositions[i] = m_sliders[i]->GetPos();
        }
        if (changed) {
            ReadSliders();
            PreviewChange(static_cast<int>(code));
        }
    }
    CEffectDialog::OnHScroll(code, pos, control);
}

void CColorBalanceDlg::OnDefaults()
{
    for (CSliderCtrl* slider : m_sliders)
        slider->SetPos(0);
    std::fill(std::begin(m_nPositions), std::end(m_nPositions), 0);
    // All four slots go to 0, and no preview is started.
    std::fill(m_params, m_params + 4, 0.0f);
}

void CColorBalanceDlg::OnOK()
{
    ReadSliders();
    CEffectDialog::OnOK();
}

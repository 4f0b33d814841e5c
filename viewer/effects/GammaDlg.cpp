/*
 * One slider, range 0..300, drives p0 through GammaFromPosition; a scroll message that leaves the
 * position at m_nGamma starts no preview.
 */
#include "viewer/effects/GammaDlg.h"

#include "platform/framework/SliderCtrl.h"
#include "res/StringTable.h"
#include "viewer/ViewerCommands.h"

namespace {

enum : UINT { IDS_GAMMA_CAPTION = 25024, IDS_GAMMA = 25025 };
constexpr int kNeutral = 100;

}   // namespace

float GammaFromPosition(int position)
{
    // Up to 100 the scale is linear: position 50 gives 500, a gamma of 0.5.
    if (position <= 100)
        return static_cast<float>(position * 10);
    return static_cast<float>((0.8 + 0.25 * (position - 100)) * 1000.0);
}

CGammaDlg::CGammaDlg(QWidget* parent) : CEffectDialog(IDD, parent)
{
    setWindowTitle(LoadStringRes(IDS_GAMMA_CAPTION));
    m_nEffectCommand = ID_IMAGE_GAMMA;
    m_sliderGamma = AddSliderRow(IDC_GAMMA, LoadStringRes(IDS_GAMMA));
}

bool CGammaDlg::OnInitDialog()
{
    CEffectDialog::OnInitDialog();
    m_sliderGamma->SetRange(0, 300);
    m_sliderGamma->SetTicFreq(5);
    m_sliderGamma->SetTic(0);
    // OnDefaults runs after the base cleared m_params, so p0 starts at 1000, for position 100.
    OnDefaults();
    return true;
}

void CGammaDlg::OnHScroll(UINT code, UINT pos, QObject* control)
{
    if (control == m_sliderGamma && m_sliderGamma->GetPos() != m_nGamma) {
        m_nGamma = m_sliderGamma->GetPos();
        m_params[0] = GammaFromPosition(m_nGamma);
        PreviewChange(static_cast<int>(code));
    }
    CEffectDialog::OnHScroll(code, pos, control);
}

void CGammaDlg::OnDefaults()
{
    m_sliderGamma->SetPos(kNeutral);
    m_nGamma = kNeutral;
    m_params[0] = GammaFromPosition(kNeutral);
}

void CGammaDlg::OnOK()
{
    // p0 is taken from the slider itself here, not from the last scroll message.
    m_params[0] = GammaFromPosition(m_sliderGamma->GetPos());
    CEffectDialog::OnOK();
}

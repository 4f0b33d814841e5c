/*
 * Two slider rows feed p0 and p1 of the brightness-contrast effect. A scroll previews only when
 * either position differs from the remembered pair, and OK reads the sliders again before the base
 * commits.
 */
#include "viewer/effects/BrightnessContrastDlg.h"

#include "platform/framework/SliderCtrl.h"
#include "res/StringTable.h"
#include "viewer/ViewerCommands.h"

namespace {

enum : UINT { IDS_BRIGHTNESS_CONTRAST_CAPTION = 25010, IDS_BRIGHTNESS = 25011, IDS_CONTRAST = 25012 };

}   // namespace

CBrightnessContrastDlg::CBrightnessContrastDlg(QWidget* parent) : CEffectDialog(IDD, parent)
{
    setWindowTitle(LoadStringRes(IDS_BRIGHTNESS_CONTRAST_CAPTION));
    m_nEffectCommand = ID_IMAGE_LIGHT;
    m_sliderBrightness = AddSliderRow(IDC_BRIGHTNESS, LoadStringRes(IDS_BRIGHTNESS));
    m_sliderContrast = AddSliderRow(IDC_CONTRAST, LoadStringRes(IDS_CONTRAST));
}

bool CBrightnessContrastDlg::OnInitDialog()
{
    CEffectDialog::OnInitDialog();
    m_sliderBrightness->SetRange(-255, 255);
    m_sliderContrast->SetRange(-100, 100);
    m_sliderBrightness->SetTicFreq(15);
    m_sliderContrast->SetTicFreq(10);
    m_sliderBrightness->SetPos(0);
    m_sliderContrast->SetPos(0);
    // The remembered pair now matches the sliders, so only a real move previews.
    m_nBrightness = m_nContrast = 0;
    return true;
}

void CBrightnessContrastDlg::ReadSliders()
{
    m_params[0] = static_cast<float>(m_sliderBrightness->GetPos());
    m_params[1] = static_cast<float>(m_sliderContrast->GetPos());
}

void CBrightnessContrastDlg::OnHScroll(UINT code, UINT pos, QObject* control)
{
    // Scrolls of other controls go straight to the base handler.
    if (control == m_sliderBrightness || control == m_sliderContrast) {
        const int brightness = m_sliderBrightness->GetPos();
        const int contrast = m_sliderContrast->GetPos();
        // A scroll that leaves both positions where they were previews nothing.
        if (brightness != m_nBrightness || contrast != m_nContrast) {
            m_nBrightness = brightness;
            m_nContrast = contrast;
            ReadSliders();
            PreviewChange(static_cast<int>(code));
        }
    }
    // The base sees every scroll, whether or not it changed a position.
    CEffectDialog::OnHScroll(code, pos, control);
}

void CBrightnessContrastDlg::OnDefaults()
{
    m_sliderBrightness->SetPos(0);
    m_sliderContrast->SetPos(0);
    m_nBrightness = m_nContrast = 0;
    // The values go back to 0 directly, and no preview is started.
    m_params[0] = m_params[1] = 0;
}

void CBrightnessContrastDlg::OnOK()
{
    // Reading again makes p0 and p1 match the sliders even when no scroll was handled.
    ReadSliders();
    CEffectDialog::OnOK();
}

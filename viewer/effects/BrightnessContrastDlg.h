/*
 * Declares the brightness and contrast dialog over CEffectDialog, with its two sliders and the
 * positions last previewed.
 */
#pragma once

#include "viewer/effects/EffectDialog.h"

// Brightness and contrast (dialog 158, command 32872): p0 brightness -255..255, p1 contrast
// -100..100.
class CBrightnessContrastDlg : public CEffectDialog {
public:
    enum { IDD = 158, IDC_BRIGHTNESS = 1083, IDC_CONTRAST = 1084 };

    explicit CBrightnessContrastDlg(QWidget* parent);

    void OnDefaults() override;

protected:
    bool OnInitDialog() override;
    void OnHScroll(UINT code, UINT pos, QObject* control) override;
    void OnOK() override;

private:
    void ReadSliders();

    CSliderCtrl* m_sliderBrightness;
    CSliderCtrl* m_sliderContrast;
    // A scroll previews only when a position differs from these.
    int m_nBrightness = 0;   // remembered positions
    int m_nContrast = 0;
};

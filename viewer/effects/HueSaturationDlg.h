#pragma once

#include "viewer/effects/EffectDialog.h"

// Hue, saturation and lightness (dialog 160, command 32874): p0 1 (the worker's HSL form), p1
// hue -180..180, p2 saturation 0..200 (100 leaves it), p3 lightness -100..100.
class CHueSaturationDlg : public CEffectDialog {
public:
    enum { IDD = 160, IDC_HUE = 1063, IDC_SATURATION = 1064, IDC_LIGHTNESS = 1065 };

    explicit CHueSaturationDlg(QWidget* parent);

    void OnDefaults() override;

protected:
    bool OnInitDialog() override;
    void OnHScroll(UINT code, UINT pos, QObject* control) override;

private:
    // Sliders and remembered positions in the order hue, saturation, lightness.
    CSliderCtrl* m_sliders[3];
    int m_nPositions[3] = {};
};

#pragma once

#include "viewer/effects/EffectDialog.h"

// The gamma of a slider position 0..300: position / 100 up to 100, then 0.8 + 0.25 per step
// beyond (101 gives 1.05, 300 gives 50.8); times 1000, as the worker takes it.
float GammaFromPosition(int position);

// Gamma (dialog 161, command 32875): p0 = 1000 x the gamma of slider 1085.
class CGammaDlg : public CEffectDialog {
public:
    enum { IDD = 161, IDC_GAMMA = 1085 };

    explicit CGammaDlg(QWidget* parent);

    void OnDefaults() override;

protected:
    bool OnInitDialog() override;
    void OnHScroll(UINT code, UINT pos, QObject* control) override;
    void OnOK() override;

private:
    CSliderCtrl* m_sliderGamma;
    int m_nGamma = 0;   // remembered position
};

#pragma once

#include "viewer/effects/EffectDialog.h"

// RGB colour balance (dialog 159, command 32873): p0 0 (the worker's colour-shift form), p1
// cyan-red, p2 magenta-green, p3 yellow-blue, each -255..255.
class CColorBalanceDlg : public CEffectDialog {
public:
    enum { IDD = 159, IDC_CYAN_RED = 1079, IDC_MAGENTA_GREEN = 1080, IDC_YELLOW_BLUE = 1081 };

    explicit CColorBalanceDlg(QWidget* parent);

    void OnDefaults() override;

protected:
    bool OnInitDialog() override;
    void OnHScroll(UINT code, UINT pos, QObject* control) override;
    void OnOK() override;

private:
    void ReadSliders();

    CSliderCtrl* m_sliders[3];
    int m_nPositions[3] = {};   // remembered positions
};

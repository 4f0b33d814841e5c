#pragma once
// The emboss dialog: the light's angle on a dial and in an edit (degrees, 0..360). p0 is the
// angle in degrees; p5 carries a change stamp so that opening and "默认" preview although
// the angle is 0.

#include "viewer/effects/AngleEffectDlg.h"

class CEmbossDlg : public CAngleEffectDlg {
    Q_OBJECT
public:
    enum { IDD = 208 };

    explicit CEmbossDlg(QWidget* parent);

protected:
    bool OnInitDialog() override;
    void OnDefaults() override;
};

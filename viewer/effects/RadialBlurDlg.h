#pragma once
// The radial blur dialog: the blur's angle on a dial and in an edit (any number of degrees is
// passed on). p0 is the angle in hundredths of a degree.

#include "viewer/effects/AngleEffectDlg.h"

class CRadialBlurDlg : public CAngleEffectDlg {
    Q_OBJECT
public:
    enum { IDD = 227 };

    explicit CRadialBlurDlg(QWidget* parent);

protected:
    void OnDefaults() override;
};

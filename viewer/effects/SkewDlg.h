#pragma once

#include "viewer/effects/EffectDialog.h"

// Skew (dialog 203, command 32959): X and Y in pixels, -width..width and -height..height;
// p0 1 (interpolate), p1 X / width, p2 Y / height, p3 and p4 the picture's centre.
class CSkewDlg : public CEffectDialog {
public:
    enum { IDD = 203, IDC_SKEW_X = 1144, IDC_SKEW_Y = 1145 };

    explicit CSkewDlg(QWidget* parent);

    void OnDefaults() override;

    // The picture's size, set by the view before the dialog runs.
    int m_nImageWidth = 0;
    int m_nImageHeight = 0;

protected:
    bool OnInitDialog() override;
    void OnHScroll(UINT code, UINT pos, QObject* control) override;

private:
    void MapPositions();

    CSliderCtrl* m_sliderX;
    CSliderCtrl* m_sliderY;
    int m_nX = 0;   // remembered positions
    int m_nY = 0;
};

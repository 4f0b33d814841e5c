#pragma once

#include "viewer/effects/EffectDialog.h"

class QLineEdit;

// Oil paint (dialog 206, command 32953): p0 brush size 1..8 and p1 smoothness 3..255, each
// on a slider with an edit box beside it; typing previews half a second after the last key.
class COilPaintDlg : public CEffectDialog {
public:
    enum { IDD = 206, IDC_BRUSH = 1153, IDC_BRUSH_EDIT = 1154, IDC_SMOOTHNESS = 1155, IDC_SMOOTHNESS_EDIT = 1156 };

    explicit COilPaintDlg(QWidget* parent);

    void OnDefaults() override;

    int m_nBrushSize = 1;    // edit 1154
    int m_nSmoothness = 3;   // edit 1156

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;
    void OnHScroll(UINT code, UINT pos, QObject* control) override;
    void OnChangeBrushSize();
    void OnChangeSmoothness();

private:
    // An edit box changed: `value` (its member) goes to `slot` and to its slider.
    void OnChangeEdit(int slot, const int& value, CSliderCtrl* slider, int& remembered);

    CSliderCtrl* m_sliderBrush;
    CSliderCtrl* m_sliderSmoothness;
    QLineEdit* m_editBrush;
    QLineEdit* m_editSmoothness;
    int m_nBrushPos = 0;   // remembered positions
    int m_nSmoothnessPos = 0;
};

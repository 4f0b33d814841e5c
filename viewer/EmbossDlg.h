#pragma once
// The emboss dialog: the light's angle on a dial and in an edit (degrees, 0..360). p0 is the
// angle in degrees; p5 carries a change stamp so that opening and "默认" preview although
// the angle is 0.

#include "viewer/EffectDialog.h"

class CFlatSliderCtrl;

class CEmbossDlg : public CEffectDialog {
    Q_OBJECT
public:
    enum { IDD = 208, IDC_ANGLE = 1098, IDC_DIAL = 1148 };

    explicit CEmbossDlg(QWidget* parent);

    CFlatSliderCtrl& GetDial() const { return *m_wndDial; }
    float m_fAngle = 0;

    void OnChangeAngle();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;
    void OnHScroll(UINT code, UINT pos, QObject* control) override;
    void OnDefaults() override;

private:

    CFlatSliderCtrl* m_wndDial = nullptr;
    int m_nDialPos = 0;
};

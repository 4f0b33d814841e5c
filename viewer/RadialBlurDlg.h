#pragma once
// The radial blur dialog: the blur's angle on a dial and in an edit (any number of degrees is
// passed on). p0 is the angle in hundredths of a degree.

#include "viewer/EffectDialog.h"

class CFlatSliderCtrl;

class CRadialBlurDlg : public CEffectDialog {
    Q_OBJECT
public:
    enum { IDD = 227, IDC_ANGLE = 1098, IDC_DIAL = 1148 };

    explicit CRadialBlurDlg(QWidget* parent);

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

#pragma once
// The motion blur dialog: the direction on a dial and in an edit (0..360 degrees), the
// distance on a trackbar and in an edit (0..100 pixels) and "中心对齐 ". p0 is the direction in
// hundredths of a degree, p1 the distance, p2 1 when centred; p5 carries a change stamp at a
// click of the centre box.

#include "viewer/EffectDialog.h"

class CFlatSliderCtrl;
class CSliderCtrl;

class CMotionBlurDlg : public CEffectDialog {
    Q_OBJECT
public:
    enum { IDD = 204, IDC_ANGLE = 1098, IDC_DIAL = 1148, IDC_DISTANCE = 1150, IDC_DISTANCE_SLIDER = 1151,
           IDC_CENTRE = 1152 };

    explicit CMotionBlurDlg(QWidget* parent);

    CFlatSliderCtrl& GetDial() const { return *m_wndDial; }
    CSliderCtrl& GetDistanceSlider() const { return *m_wndDistance; }
    float m_fAngle = 0;
    int m_nDistance = 0;
    BOOL m_bCentre = FALSE;

    void OnChangeAngle();
    void OnChangeDistance();
    void OnCentreClicked();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;
    void OnHScroll(UINT code, UINT pos, QObject* control) override;
    void OnDefaults() override;

private:

    CFlatSliderCtrl* m_wndDial = nullptr;
    CSliderCtrl* m_wndDistance = nullptr;
    int m_nDialPos = 0;
    int m_nDistancePos = 0;
};

#pragma once
// The motion blur dialog: the direction on a dial and in an edit (0..360 degrees), the
// distance on a trackbar and in an edit (0..100 pixels) and "中心对齐 ". p0 is the direction in
// hundredths of a degree, p1 the distance, p2 1 when centred; p5 carries a change stamp at a
// click of the centre box.

#include "viewer/effects/AngleEffectDlg.h"

class CSliderCtrl;
class QCheckBox;

class CMotionBlurDlg : public CAngleEffectDlg {
    Q_OBJECT
public:
    enum { IDD = 204, IDC_DISTANCE = 1150, IDC_DISTANCE_SLIDER = 1151, IDC_CENTRE = 1152 };

    explicit CMotionBlurDlg(QWidget* parent);

    CSliderCtrl& GetDistanceSlider() const { return *m_wndDistance; }
    int m_nDistance = 0;
    BOOL m_bCentre = FALSE;

    void OnChangeDistance();
    void OnCentreClicked();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;
    void OnHScroll(UINT code, UINT pos, QObject* control) override;
    void OnDefaults() override;

private:
    // Follows the distance slider: true when it moved since it was last read; the distance
    // and p1 then follow it.
    bool FollowDistance();

    CSliderCtrl* m_wndDistance = nullptr;
    QCheckBox* m_chkCentre = nullptr;
    int m_nDistancePos = 0;
};

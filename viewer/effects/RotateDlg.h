#pragma once
// The free rotation dialog: the angle on a dial (-180..180 degrees as dragged, any number as
// typed), whether the picture keeps its size, the interpolation, what fills the pixels the
// rotation uncovers and the fill colour. p0 is the angle in hundredths of a degree, p1 the
// interpolation (previews while dragging use the fastest), p2 the fill method, p3 1 when the
// size is kept and p4 the fill colour. OK at angle 0 commits nothing.

#include "viewer/effects/EffectDialog.h"

class CFlatSliderCtrl;
class CKitColorButton;
class QComboBox;

class CRotateDlg : public CEffectDialog {
    Q_OBJECT
public:
    enum { IDD = 173, IDC_DIAL = 1095, IDC_KEEP_SIZE = 1096, IDC_BACK_COLOR = 1097, IDC_ANGLE = 1098,
           IDC_OVERFLOW = 1138, IDC_INTERPOLATION = 1148 };
    // The worker's value of each row of the two lists.
    static constexpr int kInterpolations[3] = {0, 1, 3};
    static constexpr int kOverflows[4] = {0, 3, 4, 5};

    explicit CRotateDlg(QWidget* parent);

    CFlatSliderCtrl& GetDial() const { return *m_wndDial; }
    CKitColorButton& GetBackColorButton() const { return *m_wndBackColor; }
    float m_fAngle = 0;
    BOOL m_bKeepSize = FALSE;

    void OnChangeAngle();
    void OnInterpolationChange();
    void OnOverflowChange();
    void OnBackColor();
    void OnKeepSize();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnHScroll(UINT code, UINT pos, QObject* control) override;
    void OnDefaults() override;

private:
    float InterpolationValue() const;
    float OverflowValue() const;
    // The button's colour; its automatic entry stands for the automatic colour, black.
    float BackColorValue() const;

    CFlatSliderCtrl* m_wndDial = nullptr;
    QComboBox* m_comboInterpolation = nullptr;
    QComboBox* m_comboOverflow = nullptr;
    CKitColorButton* m_wndBackColor = nullptr;
    int m_nDialPos = 0;
};

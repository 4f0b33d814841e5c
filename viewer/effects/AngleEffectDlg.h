#pragma once
// The base of the effect dialogs that take an angle on a dial and in an edit (emboss, radial
// and motion blur). The dial holds hundredths of a degree; p0 carries the angle in degrees or
// in hundredths, as the dialog says. Dragging the dial previews after the debounce, a click
// at once; a typed angle moves the dial and previews after the debounce.

#include "viewer/effects/EffectDialog.h"

class CFlatSliderCtrl;

class CAngleEffectDlg : public CEffectDialog {
    Q_OBJECT
public:
    enum { IDC_ANGLE = 1098, IDC_DIAL = 1148 };

    CFlatSliderCtrl& GetDial() const { return *m_wndDial; }
    float m_fAngle = 0;

    void OnChangeAngle();

protected:
    // The label of the blurs' angle edit.
    enum : UINT { IDS_ANGLE = 25428 };

    enum class AngleUnit { Degrees, Hundredths };
    struct Setup {
        int idd;
        int command;
        UINT caption;      // string id of the title
        UINT dialLabel;    // string id of the text over the dial; 0 for none
        AngleUnit unit;    // of p0
        float lowest;      // the angles the edit takes, in degrees
        float highest;
    };
    CAngleEffectDlg(const Setup& setup, QWidget* parent);

    void DoDataExchange(CDataExchange* pDX) override;
    void OnHScroll(UINT code, UINT pos, QObject* control) override;

    // Shows the values and previews a change the user made on a slider or the dial: a drag
    // after the debounce, anything else at once.
    void ShowMove(bool changed, UINT code);
    // The angle, the dial and p0 back to 0.
    void ResetAngle();

private:
    // Follows the dial: true when it moved since it was last read; the angle and p0 then
    // follow it.
    bool FollowDial();

    AngleUnit m_unit;
    float m_lowest;
    float m_highest;
    CFlatSliderCtrl* m_wndDial = nullptr;
    int m_nDialPos = 0;
};

#pragma once
// A button that shows a colour and lets the user pick another from a popup palette (greys, the
// web-safe colours, an eyedropper for any pixel on the screen, and the system colour dialog).
// A new colour is posted to the parent as WM_COMMAND with the button's control id in wParam
// and its handle in lParam, as a click would be; the parent then reads GetColor.

#include "controls/ColorPaletteWnd.h"

#include <QAbstractButton>
#include <QCursor>
#include <QPointer>

class CColorPickButton : public QAbstractButton {
public:
    explicit CColorPickButton(QWidget* parent = nullptr, UINT id = 0);
    ~CColorPickButton() override;

    // Makes the button a child of parent at rect; WS_VISIBLE shows it, WS_DISABLED disables it.
    virtual BOOL Create(DWORD style, const RECT& rect, QWidget* parent, UINT id);
    // A window whose text shows the colour as "#RRGGBB" (a line edit, label or button).
    void SetBuddy(QWidget* buddy) { m_hwndBuddy = buddy; }

    COLORREF GetColor() const { return m_crColor; }
    // Takes the colour, tells the parent, updates the buddy's text and repaints.
    void SetColor(COLORREF color);

    // Opens the popup under (or above) the button and hands it the colour.
    BOOL OpenPalette();
    void ClosePalette();
    bool IsPaletteOpen() const { return m_bPaletteOpen != 0; }
    CColorPaletteWnd* GetPalette() const { return m_hwndPalette; }

    // The popup's messages: a chosen colour, the cursor to show, and the system colour dialog
    // (opened at black; OK takes its colour). Answers 1 for those, 0 for anything else.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

    void OnLButtonDown(CPoint screen);
    void OnSetCursor(LPARAM hitTest);
    void OnPaletteLButtonUp(COLORREF color);
    void OnMoreColors();

private:
    UINT m_nID = 0;
    QPointer<QWidget> m_hwndBuddy;
    COLORREF m_crColor;
    QPointer<CColorPaletteWnd> m_hwndPalette;
    BOOL m_bPaletteOpen = 0;
    QCursor m_hEyedropper;
};

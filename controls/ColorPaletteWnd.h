#pragma once
// The popup of a colour button: 12 greys and the 216 web-safe colours in a grid of 9×9 cells on
// a 10-pixel pitch, a swatch with the colour's "#RRGGBB" text below them and a small button that
// asks its owner for the system colour dialog. While open it takes every mouse event on the
// screen: moving over a cell previews that cell's colour, moving outside the popup previews the
// screen pixel under the cursor (the eyedropper), the lower strip goes back to the colour the
// popup opened with. A release reports the previewed colour to the owner button, except the
// release that ends the click which opened the popup.
//
// Messages between the popup and its owner button:
//   button -> popup  WM_PALETTE_SETCOLOR  wParam the button's colour
//   button -> popup  WM_LBUTTONDOWN       wParam the button's colour, lParam the screen point
//   popup -> button  WM_LBUTTONUP         wParam the chosen colour
//   popup -> button  WM_SETCURSOR         lParam 1 over the lower strip, else 0
//   popup -> button  WM_PALETTE_MORECOLORS

#include "platform/framework/core/WindowMessage.h"
#include "platform/gdi/Rect.h"

#include <QPointer>
#include <QString>
#include <QWidget>

constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_PALETTE_SETCOLOR = WM_USER + 1;
constexpr UINT WM_PALETTE_MORECOLORS = WM_USER + 2;

// A screen point packed into an LPARAM the way mouse messages carry it (signed 16-bit x, y).
inline LPARAM MakePointLParam(int x, int y)
{
    return static_cast<LPARAM>(static_cast<WORD>(x) | (static_cast<DWORD>(static_cast<WORD>(y)) << 16));
}
inline CPoint PointFromLParam(LPARAM l)
{
    return CPoint(static_cast<short>(l & 0xFFFF), static_cast<short>((l >> 16) & 0xFFFF));
}

// Size of the popup and the height of its cell grid.
constexpr int kPaletteWidth = 191;
constexpr int kPaletteHeight = 150;
constexpr int kPaletteGridHeight = 120;
constexpr int kPaletteColumns = 19;
constexpr int kPaletteRows = 12;

// "#" and the red, green and blue values in two upper-case hex digits each.
QString ColorHexText(COLORREF color);
// The colour of a cell: column 0 holds the greys, columns 1..18 the web-safe colours.
COLORREF PaletteCellColor(int index);
// The cell under a client point of the popup, -1 on a grid line or outside the grid. Points are
// counted from the popup's outer corner, one pixel outside its client area, so that the grid
// lines fall on multiples of ten.
int PaletteCellAt(int x, int y);
// Where the popup opens for a button at `button` (screen coordinates) on a screen of that
// size: under the button, kept inside the screen, or above the button when it would reach the
// bottom.
CPoint PalettePosition(const CRect& button, int screenWidth, int screenHeight);

class CColorPaletteWnd : public QWidget {
public:
    // The control id of the colour-dialog button.
    enum { IDC_MORECOLORS = 100 };

    // A popup owned by `owner`, which receives its messages.
    explicit CColorPaletteWnd(QWidget* owner);
    ~CColorPaletteWnd() override;

    QWidget* MoreColorsButton() const { return m_pMoreButton; }
    // Ends the popup for good; a popup hidden any other way (the system closing it when the
    // application loses the mouse) reports the colour as a release would.
    void Destroy();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void hideEvent(QHideEvent* e) override;

    void OnSetColor(COLORREF color);
    void OnLButtonDown(CPoint screen, bool opening);
    void OnMouseMove(CPoint screen);
    void OnLButtonUp(CPoint screen);
    void OnMoreColors();

private:
    void InvalidateCell(int index);
    void ReportColor();

    QPointer<QWidget> m_owner;
    QWidget* m_pMoreButton = nullptr;
    COLORREF m_crCurrent;
    COLORREF m_crOpening;
    CPoint m_ptPress;
    // The press was the one on the owner button that opened the popup.
    bool m_bOpeningPress = false;
    bool m_bMoved = false;
    bool m_bDestroying = false;
    int m_nSelected = -1;
};

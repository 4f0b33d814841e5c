/*
 * Implements the colour button. It paints a swatch of m_crColor with a drop-down notch. A left
 * press creates or reuses a CColorPaletteWnd placed by PalettePosition and posts it the button
 * colour, then the press. The popup's posted messages come back through event into WindowProc. A
 * release closes the popup and applies the colour, the dialog request closes it and runs
 * QColorDialog, and the cursor message picks the arrow or the eyedropper. Each SetColor notifies
 * the parent with WM_COMMAND and sets the buddy's text.
 */
#include "controls/ColorPickButton.h"

#include "platform/framework/WindowStyles.h"
#include "platform/gdi/GdiColor.h"
#include "platform/gdi/PaintDC.h"

#include <QBitmap>
#include <QColorDialog>
#include <QMouseEvent>
#include <QScreen>

namespace {

// A 16×16 eyedropper with its tip at the lower-left corner: X black, o white, . transparent.
constexpr const char* kEyedropper[16] = {
    "..........XXX...", ".........XXXXX..", "........XXXXXXX.", "........XXXXXXX.",
    "......XXXXXXXX..", ".....XoXXXXXX...", "....XooXXXX.....", "...XoooX.X......",
    "..XoooX.........", ".XoooX..........", "XoooX...........", "XooX............",
    "XoX.............", "XX..............", "X...............", "X...............",
};

// X pixels get shape 1 and mask 1, o pixels shape 0 and mask 1, dot pixels mask 0. With Qt's
// convention that gives black, white and transparent. The hotspot (0, 15) is the lower-left tip.
QCursor MakeEyedropperCursor()
{
    QImage shape(16, 16, QImage::Format_Mono);
    QImage mask(16, 16, QImage::Format_Mono);
    shape.fill(0);
    mask.fill(0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const char c = kEyedropper[y][x];
            shape.setPixel(x, y, c == 'X' ? 1 : 0);
            mask.setPixel(x, y, c == '.' ? 0 : 1);
        }
    return QCursor(QBitmap::fromImage(shape), QBitmap::fromImage(mask), 0, 15);
}

} // namespace

CColorPickButton::CColorPickButton(QWidget* parent, UINT id)
    : QAbstractButton(parent), m_nID(id), m_crColor(GetSysColor(COLOR_BTNFACE)), m_hEyedropper(MakeEyedropperCursor())
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CColorPickButton::~CColorPickButton()
{
    ClosePalette();
}

// Always returns TRUE; the id replaces the one given to the constructor.
BOOL CColorPickButton::Create(DWORD style, const RECT& rect, QWidget* parent, UINT id)
{
    m_nID = id;
    PlaceChildWindow(this, style, rect, parent);
    return TRUE;
}

void CColorPickButton::SetColor(COLORREF color)
{
    // SetColor does not compare against the old colour. OnPaletteLButtonUp filters unchanged
    // colours, OnMoreColors does not.
    m_crColor = color;
    if (QWidget* parent = parentWidget())
        PostMessage(parent, WM_COMMAND, LOWORD(m_nID), reinterpret_cast<LPARAM>(GetSafeHwnd(this)));
    if (m_hwndBuddy)
        m_hwndBuddy->setProperty("text", ColorHexText(color));
    update();
}

BOOL CColorPickButton::OpenPalette()
{
    // An open popup is reused, but WM_PALETTE_SETCOLOR is posted either way, so the popup starts
    // again from the button's colour.
    if (!m_bPaletteOpen || !m_hwndPalette) {
        auto* palette = new CColorPaletteWnd(this);
        const QRect screenRect = screen()->geometry();
        // PalettePosition works in coordinates of the button's screen. The position is shifted
        // back by that screen's origin for move.
        const QPoint topLeft = mapToGlobal(QPoint(0, 0)) - screenRect.topLeft();
        const CPoint at = PalettePosition(CRect(QRect(topLeft, size())), screenRect.width(), screenRect.height());
        palette->move(at.ToQPoint() + screenRect.topLeft());
        palette->show();
        m_hwndPalette = palette;
    }
    PostMessage(m_hwndPalette.data(), WM_PALETTE_SETCOLOR, m_crColor);
    m_bPaletteOpen = 1;
    return TRUE;
}

// Destroy sets the popup's flag before hiding, so this close posts no WM_LBUTTONUP back. Clearing
// m_bPaletteOpen brings the raised border back on the next paint.
void CColorPickButton::ClosePalette()
{
    if (m_hwndPalette)
        m_hwndPalette->Destroy();
    m_hwndPalette = nullptr;
    m_bPaletteOpen = 0;
    update();
}

LRESULT CColorPickButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A handled message yields 1, any other 0; event stores the value in the message's result.
    switch (message) {
    case WM_PALETTE_MORECOLORS:
        OnMoreColors();
        return 1;
    case WM_LBUTTONUP:
        OnPaletteLButtonUp(static_cast<COLORREF>(wParam));
        return 1;
    case WM_SETCURSOR:
        OnSetCursor(lParam);
        return 1;
    default:
        return 0;
    }
}

bool CColorPickButton::event(QEvent* e)
{
    if (e->type() == CWndMessageEvent::Type()) {
        auto* m = static_cast<CWndMessageEvent*>(e);
        m->result = WindowProc(m->message, m->wParam, m->lParam);
        return true;
    }
    return QAbstractButton::event(e);
}

void CColorPickButton::OnMoreColors()
{
    // The popup is closed before the modal dialog runs. Cancelling the dialog leaves the colour
    // unchanged.
    ClosePalette();
    QColorDialog dialog(QColor(0, 0, 0), this);
    if (dialog.exec() == QDialog::Accepted)
        SetColor(FromQColor(dialog.selectedColor()));
}

void CColorPickButton::OnPaletteLButtonUp(COLORREF color)
{
    // This also receives the WM_LBUTTONUP that hideEvent posts when the system closes the popup.
    ClosePalette();
    if (color != m_crColor)
        SetColor(color);
}

void CColorPickButton::OnSetCursor(LPARAM hitTest)
{
    // The popup holds the mouse, so its cursor is the one shown wherever the mouse is.
    if (m_bPaletteOpen && m_hwndPalette) {
        // 1 means the lower strip. The cursor goes on the popup, which holds the mouse while open.
        if (hitTest == 1)
            m_hwndPalette->setCursor(Qt::ArrowCursor);
        else
            m_hwndPalette->setCursor(m_hEyedropper);
    }
}

void CColorPickButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QAbstractButton::mousePressEvent(e);
        return;
    }
    OnLButtonDown(CPoint(e->globalPosition().toPoint()));
}

void CColorPickButton::OnLButtonDown(CPoint screen)
{
    if (focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    // OpenPalette returns TRUE each time, so the press is always posted, after the colour.
    if (OpenPalette())
        PostMessage(m_hwndPalette.data(), WM_LBUTTONDOWN, m_crColor, MakePointLParam(screen.x, screen.y));
    update();
}

void CColorPickButton::paintEvent(QPaintEvent* e)
{
    CPaintDC dc(this, e->region());
    CRect rc(rect());
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF shadow = GetSysColor(COLOR_3DDKSHADOW);
    constexpr COLORREF white = RGB(255, 255, 255);
    dc.FillSolidRect(&rc, face);
    // While the popup is open the border is left out, so the button looks flat.
    if (!m_bPaletteOpen)
        dc.Draw3dRect(&rc, white, shadow);

    CRect swatch = rc;
    // The swatch is inset 3 pixels; shadow lines run one pixel outside its left and top edges.
    swatch.InflateRect(-3, -3);
    dc.FillSolidRect(&swatch, m_crColor);
    CPen shadowPen(PS_SOLID, 1, shadow);
    CPen whitePen(PS_SOLID, 1, white);
    CPen blackPen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* oldPen = dc.SelectObject(&shadowPen);
    dc.MoveTo(swatch.left - 1, swatch.bottom);
    dc.LineTo(swatch.left - 1, swatch.top - 1);
    dc.LineTo(swatch.right, swatch.top - 1);

    // The drop-down notch in the swatch's bottom-right corner.
    const int nl = swatch.right - 6;
    const int nt = swatch.bottom - 4;
    dc.FillSolidRect(nl + 1, nt + 1, 5, 3, face);
    dc.SelectObject(&whitePen);
    dc.MoveTo(nl, swatch.bottom);
    dc.LineTo(nl, nt);
    dc.LineTo(swatch.right, nt);
    dc.SelectObject(&blackPen);
    // LineTo stops short of its end point, so the rows run 5, 4 and 3 pixels, each one pixel
    // further in on both sides. That shapes a downward triangle over the face-coloured notch.
    for (int row = 0; row < 3; ++row) {
        dc.MoveTo(nl + 1 + row, nt + 1 + row);
        dc.LineTo(swatch.right - row, nt + 1 + row);
    }
    dc.SelectObject(oldPen);
}

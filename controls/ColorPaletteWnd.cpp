/*
 * Implements the colour popup. The cells, their grid, the swatch and its hex text are all painted
 * from PaletteCellColor and fixed geometry. Mouse input arrives either as Qt mouse events or as
 * messages posted by the owner button. Both paths feed OnLButtonDown, OnMouseMove and OnLButtonUp,
 * which keep the previewed colour, the highlighted cell and the press state. The owner is expected
 * to post WM_PALETTE_SETCOLOR before WM_LBUTTONDOWN. The choice goes back to it as a posted
 * WM_LBUTTONUP, either from ReportColor or from hideEvent.
 */
#include "controls/ColorPaletteWnd.h"

#include "platform/framework/DataExchange.h"
#include "platform/gdi/GdiColor.h"
#include "platform/gdi/PaintDC.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>

#include <algorithm>

namespace {

// These three are passed to CreateFont in paintEvent as the output precision, clip precision and
// quality.
constexpr BYTE kOutStrokePrecis = 3;
constexpr BYTE kClipStrokePrecis = 2;
constexpr BYTE kDraftQuality = 1;
// One grey per row of column 0, from white in the top row to black in the bottom one.
constexpr BYTE kGreys[kPaletteRows] = {255, 232, 209, 186, 163, 140, 117, 94, 71, 48, 23, 0};
// One pixel larger than kSwatch on every side, so FrameRect draws a black border around the
// swatch.
constexpr CRect kSwatchFrame(4, 124, 41, 144);
constexpr CRect kSwatch(5, 125, 40, 143);
// What changes when the previewed colour changes: the swatch and its text.
constexpr CRect kSwatchArea(0, 120, 150, 145);

// The owner-drawn button that asks for the system colour dialog: three overlapping squares,
// red, green and yellow, on a light-grey face that sinks while pressed.
class CMoreColorsButton : public QAbstractButton {
public:
    explicit CMoreColorsButton(QWidget* parent) : QAbstractButton(parent) {}

protected:
    void paintEvent(QPaintEvent* e) override
    {
        CPaintDC dc(this, e->region());
        CRect rc(rect());
        dc.FillSolidRect(&rc, RGB(192, 192, 192));
        const bool pressed = isDown();
        dc.Draw3dRect(&rc, pressed ? RGB(0, 0, 0) : RGB(255, 255, 255), pressed ? RGB(255, 255, 255) : RGB(0, 0, 0));
        const int shift = pressed ? 1 : 0;
        static constexpr COLORREF kSquares[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(255, 255, 0)};
        for (int i = 0; i < 3; ++i) {
            // Each square is 5×5 and the next starts 2 pixels further down and right, so they
            // overlap: (3,3)-(8,8), (5,5)-(10,10), (7,7)-(12,12), plus one pixel while pressed.
            const CRect square(3 + 2 * i + shift, 3 + 2 * i + shift, 8 + 2 * i + shift, 8 + 2 * i + shift);
            dc.FillSolidRect(&square, kSquares[i]);
            dc.Draw3dRect(&square, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DDKSHADOW));
        }
    }
};

// The colour of the screen pixel at a global point: read from our own window there when there
// is one (that works on every platform), else from the screen. CLR_INVALID when unreadable.
COLORREF ReadScreenPixel(QPoint global)
{
    if (QWidget* w = QApplication::widgetAt(global)) {
        // Grabs only the 1×1 region at the point, mapped into that widget's coordinates.
        const QImage pixel = w->grab(QRect(w->mapFromGlobal(global), QSize(1, 1))).toImage();
        if (!pixel.isNull())
            return FromQColor(pixel.pixelColor(0, 0));
    }
    if (QScreen* screen = QGuiApplication::screenAt(global)) {
        // grabWindow takes coordinates relative to the screen, so the screen's origin is
        // subtracted first.
        const QPoint at = global - screen->geometry().topLeft();
        const QImage pixel = screen->grabWindow(0, at.x(), at.y(), 1, 1).toImage();
        if (!pixel.isNull())
            return FromQColor(pixel.pixelColor(0, 0));
    }
    return CLR_INVALID;
}

} // namespace

QString ColorHexText(COLORREF color)
{
    // Each channel is padded to two hex digits with zeros; RGB(255, 0, 128) gives "#FF0080".
    return QStringLiteral("#%1%2%3")
        .arg(GetRValue(color), 2, 16, QLatin1Char('0'))
        .arg(GetGValue(color), 2, 16, QLatin1Char('0'))
        .arg(GetBValue(color), 2, 16, QLatin1Char('0'))
        .toUpper();
}

COLORREF PaletteCellColor(int index)
{
    if (index < 0 || index >= kPaletteColumns * kPaletteRows)
        return CLR_INVALID;
    // Cells are numbered row by row, 19 per row.
    const int column = index % kPaletteColumns;
    const int row = index / kPaletteColumns;
    if (column == 0)
        return RGB(kGreys[row], kGreys[row], kGreys[row]);
    const int c = column - 1;
    // Red steps by 51 through 0..255 as the row half (0 or 1) and the column third (0..2) combine,
    // green steps with c % 6 and blue with row % 6. Index 45 is row 2, column 7, c = 6, which
    // gives RGB(51, 0, 102).
    return RGB(static_cast<BYTE>((3 * (row / 6) + c / 6) * 51), static_cast<BYTE>((c % 6) * 51),
               static_cast<BYTE>((row % 6) * 51));
}

int PaletteCellAt(int x, int y)
{
    const int dx = x + 1;
    const int dy = y + 1;
    // The grid lines sit at x and y = 9, 19, 29..., where dx or dy is a multiple of ten. Points
    // from x = 189 on have dx / 10 = 19, past the last column, and points from y = 120 on are in
    // the lower strip. Example: (25, 13) gives dx 26 and dy 14, so column 2, row 1, cell 21.
    if (x < 0 || y < 0 || y >= kPaletteGridHeight || dx % 10 == 0 || dy % 10 == 0 || dx / 10 >= kPaletteColumns)
        return -1;
    return dx / 10 + (dy / 10) * kPaletteColumns;
}

CPoint PalettePosition(const CRect& button, int screenWidth, int screenHeight)
{
    // The max keeps the upper bound of clamp from falling below 0 on a screen narrower than the
    // popup. That case pins x to 0.
    const int x = std::clamp<int>(button.left, 0, std::max(0, screenWidth - kPaletteWidth));
    // Example: on a 768-pixel screen, a button with bottom 700 gives y = 699, past 618, so y
    // becomes 549.
    int y = button.bottom - 1;
    if (y > screenHeight - kPaletteHeight)
        y = button.bottom - kPaletteHeight - 1;
    return CPoint(x, y);
}

// Both colours start as the button face until the owner posts WM_PALETTE_SETCOLOR.
CColorPaletteWnd::CColorPaletteWnd(QWidget* owner)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_owner(owner),
      m_crCurrent(GetSysColor(COLOR_BTNFACE)), m_crOpening(m_crCurrent)
{
    setWindowTitle(QStringLiteral("Palatte"));
    // paintEvent fills the whole client itself, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Move events arrive even with no button held, which the preview and the eyedropper rely on.
    setMouseTracking(true);
    setFixedSize(kPaletteWidth, kPaletteHeight);
    m_pMoreButton = new CMoreColorsButton(this);
    m_pMoreButton->setObjectName(DlgItemName(int(IDC_MORECOLORS)));
    m_pMoreButton->setGeometry(167, 126, 16, 16);
    m_pMoreButton->setFocusPolicy(Qt::NoFocus);
    connect(static_cast<QAbstractButton*>(m_pMoreButton), &QAbstractButton::clicked, this,
            &CColorPaletteWnd::OnMoreColors);
}

CColorPaletteWnd::~CColorPaletteWnd() = default;

void CColorPaletteWnd::Destroy()
{
    // The flag is set before hide so hideEvent posts nothing. deleteLater leaves the deletion to
    // the event loop.
    m_bDestroying = true;
    hide();
    deleteLater();
}

bool CColorPaletteWnd::event(QEvent* e)
{
    if (e->type() == CWndMessageEvent::Type()) {
        auto* m = static_cast<CWndMessageEvent*>(e);
        // Every posted message is consumed, including unknown ones. Of WM_LBUTTONDOWN only the
        // point is used; the colour in wParam is ignored.
        if (m->message == WM_PALETTE_SETCOLOR)
            OnSetColor(static_cast<COLORREF>(m->wParam));
        else if (m->message == WM_LBUTTONDOWN)
            OnLButtonDown(PointFromLParam(m->lParam), true);
        return true;
    }
    return QWidget::event(e);
}

void CColorPaletteWnd::OnSetColor(COLORREF color)
{
    // m_crOpening is set too, so the lower strip returns to this colour.
    m_crCurrent = m_crOpening = color;
    update(kSwatchArea.ToQRect());
}

void CColorPaletteWnd::OnLButtonDown(CPoint screen, bool opening)
{
    // The point kept here is the one ReportColor and hideEvent send back, not the release point.
    m_ptPress = screen;
    m_bOpeningPress = opening;
    m_bMoved = false;
    update(kSwatchArea.ToQRect());
}

void CColorPaletteWnd::OnMouseMove(CPoint screen)
{
    // Any motion away from the press point, even back onto it later, makes the next release
    // report.
    if (screen.x != m_ptPress.x || screen.y != m_ptPress.y)
        m_bMoved = true;
    const QRect frame = geometry();
    const CPoint local(screen.x - frame.x(), screen.y - frame.y());
    int index = -1;
    bool strip = false;
    // Outside the popup index stays -1, so the highlighted cell is cleared. A pixel that cannot be
    // read keeps the previous preview.
    if (!frame.contains(screen.ToQPoint())) {
        const COLORREF pixel = ReadScreenPixel(screen.ToQPoint());
        if (pixel != CLR_INVALID)
            m_crCurrent = pixel;
        update(kSwatchArea.ToQRect());
    } else if (local.y < kPaletteGridHeight) {
        index = PaletteCellAt(local.x, local.y);
    } else {
        m_crCurrent = m_crOpening;
        update(kSwatchArea.ToQRect());
        strip = !m_pMoreButton->geometry().contains(local.ToQPoint());
    }
    // Moving from a cell onto a grid line clears the highlight but leaves m_crCurrent at that
    // cell's colour.
    if (index != m_nSelected) {
        InvalidateCell(m_nSelected);
        if (index != -1) {
            m_crCurrent = PaletteCellColor(index);
            InvalidateCell(index);
        }
        update(kSwatchArea.ToQRect());
        m_nSelected = index;
    }
    if (m_owner)
        PostMessage(m_owner.data(), WM_SETCURSOR, 0, strip ? 1 : 0);
}

// A release reports when the mouse moved since the press, or when a click that was not the opening
// one ends where it began. After the opening click, a second click on a cell without moving picks
// it.
void CColorPaletteWnd::OnLButtonUp(CPoint screen)
{
    // The release that ends the click which opened the popup leaves it open.
    if (m_bMoved || (!m_bOpeningPress && screen.x == m_ptPress.x && screen.y == m_ptPress.y))
        ReportColor();
}

void CColorPaletteWnd::OnMoreColors()
{
    if (m_owner)
        PostMessage(m_owner.data(), WM_PALETTE_MORECOLORS);
}

void CColorPaletteWnd::ReportColor()
{
    // Only wParam is read by the owner's WindowProc; the packed press point travels with it.
    if (m_owner)
        PostMessage(m_owner.data(), WM_LBUTTONUP, m_crCurrent, MakePointLParam(m_ptPress.x, m_ptPress.y));
}

void CColorPaletteWnd::InvalidateCell(int index)
{
    // The repaint covers the 10×10 pitch, so the cell's grid lines and its focus rectangle are
    // included.
    if (index >= 0)
        update((index % kPaletteColumns) * 10, (index / kPaletteColumns) * 10, 10, 10);
}

void CColorPaletteWnd::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        OnLButtonDown(CPoint(e->globalPosition().toPoint()), false);
}

void CColorPaletteWnd::mouseMoveEvent(QMouseEvent* e)
{
    OnMouseMove(CPoint(e->globalPosition().toPoint()));
}

void CColorPaletteWnd::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        OnLButtonUp(CPoint(e->globalPosition().toPoint()));
}

void CColorPaletteWnd::hideEvent(QHideEvent* e)
{
    // The system closes a popup when the application loses the mouse; the owner must learn that
    // the popup is gone. A popup the mouse has moved over reports its colour, as a release would.
    if (!m_bDestroying && m_owner)
        PostMessage(m_owner.data(), WM_LBUTTONUP, m_bMoved ? m_crCurrent : m_crOpening,
                    MakePointLParam(m_ptPress.x, m_ptPress.y));
    QWidget::hideEvent(e);
}

void CColorPaletteWnd::paintEvent(QPaintEvent* e)
{
    CPaintDC dc(this, e->region());
    const CRect client(rect());
    dc.FillSolidRect(&client, RGB(255, 255, 255));

    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* oldPen = dc.SelectObject(&black);
    // Vertical lines at x = 9..189, one right of each of the 19 columns; the last one is the
    // popup's right edge.
    for (int x = 9; x < kPaletteWidth - 1; x += 10) {
        dc.MoveTo(x, 0);
        dc.LineTo(x, kPaletteGridHeight);
    }
    for (int y = 9; y < kPaletteGridHeight; y += 10) {
        dc.MoveTo(0, y);
        dc.LineTo(kPaletteWidth - 1, y);
    }
    // The strip below the grid is filled last, so no grid line runs into it.
    dc.FillSolidRect(0, kPaletteGridHeight, kPaletteWidth, kPaletteHeight - kPaletteGridHeight, RGB(192, 192, 192));
    dc.SelectObject(oldPen);
    CBrush blackBrush(RGB(0, 0, 0));
    dc.FrameRect(&kSwatchFrame, &blackBrush);

    for (int index = 0; index < kPaletteColumns * kPaletteRows; ++index)
        dc.FillSolidRect((index % kPaletteColumns) * 10, (index / kPaletteColumns) * 10, 9, 9, PaletteCellColor(index));
    if (m_nSelected >= 0) {
        // The focus rectangle covers the cell and its grid lines.
        const CRect focus(CPoint((m_nSelected % kPaletteColumns) * 10, (m_nSelected / kPaletteColumns) * 10), CSize(10, 10));
        dc.DrawFocusRect(&focus);
    }
    dc.FillSolidRect(&kSwatch, m_crCurrent);

    CFont font;
    // A height of -12 asks for a 12-pixel character height.
    font.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, kOutStrokePrecis, kClipStrokePrecis,
                    kDraftQuality, VARIABLE_PITCH, "宋体");
    CFont* oldFont = dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    // The text lies inside kSwatchArea, so repainting that area refreshes it with the swatch.
    dc.TextOut(80, 127, ColorHexText(m_crCurrent));
    dc.SelectObject(oldFont);
}

/*
 * Implements the slider and the dial: geometry, mouse handling, notification and anti-aliased
 * painting. UpdateGeometry fixes the track and the unshifted thumb on creation and on each resize.
 * In slider mode, ShiftedThumb and PositionAt convert between position and pixels; in dial mode,
 * DialAngle turns a point into the position. A press starts a drag through m_bDragging, each move
 * updates m_nPos and sends SB_THUMBTRACK, and the release sends SB_THUMBPOSITION, while m_bHover
 * makes the enter and leave messages go out once per visit. Painting fills the face colour, then
 * draws the slider or the dial according to m_nMode.
 */
#include "controls/FlatSliderCtrl.h"

#include "controls/AARender.h"
#include "controls/MemoryDC.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/WindowStyles.h"
#include "platform/gdi/GdiColor.h"
#include "platform/gdi/PaintDC.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPalette>

#include <cmath>
#include <cstdlib>

namespace {

// The thumb is kThumbWidth wide and full height; the track is kTrackHeight tall and centred
// vertically.
constexpr int kThumbWidth = 10;
constexpr int kTrackHeight = 10;

// The angle constants as the dial has always computed them (single-precision values).
constexpr double kPi = 3.1415927410125732;
constexpr double kHalfPi = 1.5707963705062866;
constexpr double kThreeHalfPi = 4.71238911151886;
constexpr double kTwoPi = 6.2831854820251465;
// Equals 18000 / pi, which turns radians into hundredths of a degree.
constexpr double kHundredthsPerRadian = 5729.577791868204;

constexpr COLORREF kOutline = RGB(50, 50, 100);
constexpr COLORREF kDial = RGB(0, 0, 200);

} // namespace

// Takes the absolute slope in the first quadrant and places it by the signs of dx and dy. For
// example, (10, 10) gives atan 1 = pi/4, about 4500, and (-10, 10) gives pi - pi/4, about 13500.
// Points on an axis skip atan: dx 0 gives about 27000 for dy <= 0 (up, the centre included) and
// about 9000 below; dy 0 gives about 18000 to the left and 0 to the right.
int DialAngle(int dx, int dy)
{
    double a;
    if (dx == 0) {
        a = dy <= 0 ? kThreeHalfPi : kHalfPi;
    } else if (dy == 0) {
        a = dx <= 0 ? kPi : 0.0;
    } else {
        const double t = std::atan(std::fabs(double(dy) / double(dx)));
        if (dx > 0 && dy > 0)
            a = t;
        else if (dx < 0 && dy > 0)
            a = kPi - t;
        else if (dx < 0)
            a = kPi + t;
        else
            a = kTwoPi - t;
    }
    return std::abs(static_cast<int>(a * kHundredthsPerRadian));
}

CFlatSliderCtrl::CFlatSliderCtrl()
{
    setMouseTracking(true);
    // paintEvent fills the whole client area, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Called here so that the message id is registered before any mouse move sends it.
    ShowThumbSizeMessage();
}

UINT CFlatSliderCtrl::ShowThumbSizeMessage()
{
    // The static registers the message once; every later call returns the same id.
    static const UINT id = RegisterWindowMessage(QStringLiteral("WM_SHOW_THUMBSIZE"));
    return id;
}

BOOL CFlatSliderCtrl::Create(DWORD style, const RECT& rect, QWidget* parent, UINT id)
{
    setObjectName(DlgItemName(id));
    PlaceChildWindow(this, style, rect, parent);
    UpdateGeometry();
    return TRUE;
}

void CFlatSliderCtrl::SetRange(int a, int b, BOOL redraw)
{
    m_nMin = std::min(a, b);
    m_nMax = std::max(a, b);
    if (redraw)
        repaint();
}

void CFlatSliderCtrl::SetPos(int pos)
{
    m_nPos = pos;
    update();
}

void CFlatSliderCtrl::SetMode(int mode)
{
    m_nMode = mode;
    if (mode == ModeDial)
        m_nPos = 0;
    update();
}

void CFlatSliderCtrl::resizeEvent(QResizeEvent*)
{
    UpdateGeometry();
}

void CFlatSliderCtrl::UpdateGeometry()
{
    const CRect client(rect());
    // For a height of 30 the inset is (30 - 10) / 2 = 10, which leaves a 10-pixel track in the
    // middle. The thumb keeps the full height and starts at x 0.
    const int inset = (client.Height() - kTrackHeight) / 2;
    m_rcTrack = client;
    m_rcTrack.DeflateRect(0, inset);
    m_rcThumb = CRect(0, client.top, kThumbWidth, client.bottom);
}

CRect CFlatSliderCtrl::ShiftedThumb() const
{
    CRect thumb = m_rcThumb;
    // An empty range or a control narrower than the thumb leaves the thumb at the left.
    const int span = width() - kThumbWidth;
    if (m_nMax != m_nMin && span > 0)
        thumb.OffsetRect(static_cast<int>(double(m_nPos - m_nMin) * span / (double(m_nMax) - m_nMin)), 0);
    return thumb;
}

int CFlatSliderCtrl::PositionAt(int x, int grab) const
{
    const int span = width() - kThumbWidth;
    if (span <= 0)
        return m_nMin;
    // At width 110 and range 0 to 100, x 55 with grab 5 gives 0 + MulDiv(50, 100, 100) = 50. The
    // clamp keeps drags past either end inside the range.
    const int pos = m_nMin + MulDiv(x - grab, m_nMax - m_nMin, span);
    return std::clamp(pos, m_nMin, m_nMax);
}

CPoint CFlatSliderCtrl::DialCentre() const
{
    return {width() / 2, height() / 2};
}

int CFlatSliderCtrl::DialRadius() const
{
    // Two pixels inside half the shorter side, so the circle fits within the control.
    return std::min(width(), height()) / 2 - 2;
}

void CFlatSliderCtrl::Notify(WORD code)
{
    // Only the low 16 bits of m_nPos fit in the high word; the dial's 0 to 35999 fits when the
    // receiver reads it unsigned.
    SendMessage(parentWidget(), WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(m_nPos & 0xFFFF)),
                reinterpret_cast<LPARAM>(GetSafeHwnd(this)));
}

// ---- Mouse --------------------------------------------------------------------------------

void CFlatSliderCtrl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        OnLButtonDown(CPoint(e->position().toPoint()));
    QWidget::mousePressEvent(e);
}

void CFlatSliderCtrl::mouseMoveEvent(QMouseEvent* e)
{
    OnMouseMove(CPoint(e->position().toPoint()));
    QWidget::mouseMoveEvent(e);
}

void CFlatSliderCtrl::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        OnLButtonUp(CPoint(e->position().toPoint()));
    QWidget::mouseReleaseEvent(e);
}

void CFlatSliderCtrl::leaveEvent(QEvent* e)
{
    OnMouseLeave();
    QWidget::leaveEvent(e);
}

// Qt keeps the mouse with the pressed widget until the button is released, which stands for
// the capture a drag needs.
void CFlatSliderCtrl::OnLButtonDown(CPoint point)
{
    if (m_nMode == ModeDial) {
        const CPoint c = DialCentre();
        const int r = DialRadius();
        CRgn circle;
        circle.CreateEllipticRgn(c.x - r, c.y - r, c.x + r, c.y + r);
        // A press outside the circle is ignored, and so is one at the exact centre, which points
        // in no direction.
        if (!circle.PtInRegion(point) || point == c)
            return;
        // The needle jumps to the press and a drag begins; unlike the slider, no message goes out
        // until a move or the release.
        m_nPos = DialAngle(point.x - c.x, point.y - c.y);
        m_ptLast = point;
        m_bDragging = 1;
        update();
        return;
    }
    const CRect thumb = ShiftedThumb();
    if (thumb.PtInRect(point)) {
        // The offset between the press and the thumb's left edge keeps the thumb from jumping
        // under the cursor while it is dragged.
        m_nDragOffset = point.x - thumb.left;
        m_ptLast = point;
        m_bDragging = 1;
        return;
    }
    // The thumb's centre jumps to the click.
    m_nPos = PositionAt(point.x, kThumbWidth / 2);
    // repaint draws at once, before the parent is told of the new position.
    repaint();
    Notify(SB_THUMBPOSITION);
}

void CFlatSliderCtrl::OnMouseMove(CPoint point)
{
    // Mouse tracking, set in the constructor, delivers moves without a pressed button, so the
    // first move after entering sends the message. m_bHover keeps it to one message per visit.
    if (!m_bHover) {
        m_bHover = 1;
        SendMessage(parentWidget(), ShowThumbSizeMessage(), 1, 0);
    }
    if (!m_bDragging)
        return;
    m_ptLast = point;
    if (m_nMode == ModeDial) {
        const CPoint c = DialCentre();
        m_nPos = DialAngle(point.x - c.x, point.y - c.y);
        update();
    } else {
        m_nPos = PositionAt(point.x, m_nDragOffset);
        repaint();
    }
    // Each drag move reports SB_THUMBTRACK, even when the position did not change.
    Notify(SB_THUMBTRACK);
}

void CFlatSliderCtrl::OnLButtonUp(CPoint)
{
    if (!m_bDragging)
        return;
    // A release without a drag sends nothing; after a click that jumped, the jump has already
    // reported SB_THUMBPOSITION.
    m_bDragging = 0;
    Notify(SB_THUMBPOSITION);
}

void CFlatSliderCtrl::OnMouseLeave()
{
    if (!m_bHover)
        return;
    m_bHover = 0;
    SendMessage(parentWidget(), ShowThumbSizeMessage(), 0, 0);
}

// ---- Painting -----------------------------------------------------------------------------

void CFlatSliderCtrl::paintEvent(QPaintEvent* e)
{
    CPaintDC paint(this, e->region());
    CMemoryDC dc(&paint);
    const CRect client(rect());
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    if (m_nMode == ModeDial)
        DrawDial(dc);
    else
        DrawSlider(dc);
}

void CFlatSliderCtrl::DrawSlider(CDC& dc)
{
    const CRect client(rect());
    // The background follows the application's look: flat for the first quarter, then a
    // gradient between two of its button shades.
    if (QPainter* p = dc.GetPainter()) {
        const QColor from = palette().color(QPalette::Button).lighter(108);
        const QColor to = palette().color(QPalette::Button).darker(108);
        // Left of the start point, the gradient's default pad spread repeats the lighter colour
        // across the first quarter.
        QLinearGradient gradient(client.left + client.Width() / 4, 0, client.right, 0);
        gradient.setColorAt(0, from);
        gradient.setColorAt(1, to);
        p->fillRect(client.ToQRect(), gradient);
    }
    CAARender aa;
    // Nothing more is drawn when the renderer cannot start on this context; the background stays.
    if (!aa.Begin(dc.GetSafeHdc(), client.left, client.top, client.Width(), client.Height(), 0, false))
        return;
    const DWORD fill = AAColor(isEnabled() ? RGB(255, 255, 255) : RGB(220, 220, 220));
    const DWORD outline = AAColor(kOutline);
    const CRect& t = m_rcTrack;
    aa.BeginPath();
    // The outline starts 3 pixels above the track's bottom-left corner and rises to its top-right,
    // giving a wedge that thickens to the right.
    aa.MoveTo(t.left, t.bottom - 3);
    aa.LineTo(t.right, t.top);
    aa.LineTo(t.right, t.bottom);
    aa.LineTo(t.left, t.bottom);
    aa.LineTo(t.left, t.bottom - 3);
    aa.ClosePolygon();
    aa.FillPath(fill, false);
    aa.StrokePath(outline, 1.0);
    aa.EndPath();
    const CRect thumb = ShiftedThumb();
    aa.BeginPath();
    aa.AddRoundRect(thumb.left, thumb.top, thumb.right, thumb.bottom, 3.0);
    aa.FillPath(fill, false);
    aa.StrokePath(outline, 1.0);
    aa.EndPath();
    aa.End();
}

void CFlatSliderCtrl::DrawDial(CDC& dc)
{
    const CRect client(rect());
    CAARender aa;
    if (!aa.Begin(dc.GetSafeHdc(), client.left, client.top, client.Width(), client.Height(), 0, false))
        return;
    const CPoint c = DialCentre();
    const int r = DialRadius();
    aa.DrawEllipse(c.x, c.y, r, r, 1.0, AAColor(kDial), 50);
    // Hundredths of a degree become radians: 9000 gives pi/2, and because y grows downward the
    // needle then points straight down.
    const double a = m_nPos * kPi / 18000.0;
    const int endX = static_cast<int>(c.x + r * std::cos(a));
    const int endY = static_cast<int>(c.y + r * std::sin(a));
    aa.DrawLine(c.x, c.y, endX, endY, 1.0, AAColor(kDial));
    // A second line to three o'clock marks angle 0 whenever the needle points elsewhere.
    if (m_nPos != 0)
        aa.DrawLine(c.x, c.y, c.x + r, c.y, 1.0, AAColor(kDial, 80));
    aa.End();
}

/*
 * Implements a horizontal slider drawn in one of three modes: coloured markers over a gradient, a
 * bracketed scale with a thumb triangle, or a groove with a raised thumb. Values map to pixels
 * linearly across the width less 6 pixels at each end, through MarkerLeft, ValueToX and ValueAt.
 * Mouse presses and drags set m_nPos and, in marker mode, move the selected marker, which is held
 * between its list neighbours. Arrow keys step the selected marker. Each change reaches the parent
 * as WM_HSCROLL through Notify.
 */
#include "controls/MySlider.h"

#include "controls/MemoryDC.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/WindowStyles.h"
#include "platform/gdi/GdiColor.h"
#include "platform/gdi/PaintDC.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kInset = 6;                         // the track's margin at either end
constexpr COLORREF kSelectedFill = 0xFF0000;      // a selected marker's triangle

// a + (b - a) * n / d on one byte of two colours, rounded as MulDiv rounds.
BYTE RampByte(BYTE a, BYTE b, int n, int d)
{
    // Example: from 0 to 200 at n = 25 of d = 100 gives 0 + 200·25/100 = 50.
    return static_cast<BYTE>(a + MulDiv(n, int(b) - int(a), d));
}

} // namespace

_CMySlider::_CMySlider()
{
    setObjectName(QStringLiteral("_CMySlider"));
    // Every paint fills the whole client first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Strong focus lets the slider take the arrow keys.
    setFocusPolicy(Qt::StrongFocus);
}

_CMySlider::~_CMySlider() = default;

BOOL _CMySlider::Create(DWORD style, const RECT& rect, QWidget* parent, UINT id)
{
    // The object name follows the control id, replacing the one set in the constructor.
    setObjectName(DlgItemName(id));
    PlaceChildWindow(this, style, rect, parent);
    return TRUE;
}

void _CMySlider::SetRange(int a, int b)
{
    // The bounds may come in either order. The position and marker values already stored are left
    // as they are.
    m_nMin = std::min(a, b);
    m_nMax = std::max(a, b);
}

void _CMySlider::SetColors(COLORREF first, COLORREF second)
{
    m_crFirst = first;
    m_crSecond = second;
    update();
}

int _CMySlider::SetMode(int mode)
{
    const int old = m_nMode;
    // Answers the previous mode; the caller repaints.
    m_nMode = mode;
    return old;
}

void _CMySlider::AddMarker(int typeId, int value, COLORREF colour)
{
    auto marker = std::make_unique<Marker>();
    marker->typeId = typeId;
    marker->value = value;
    marker->colour = colour;
    // Markers keep the order they were added in. The hit test and the neighbour rule for moving
    // follow that order, not the markers' values.
    m_markers.push_back(std::move(marker));
}

int _CMySlider::SetMarkerValue(int typeId, int value)
{
    for (auto& m : m_markers)
        if (m->typeId == typeId)
            return m->value = std::clamp(value, m_nMin, m_nMax);
    return -1;
}

int _CMySlider::GetMarkerValue(int typeId) const
{
    for (const auto& m : m_markers)
        if (m->typeId == typeId)
            return m->value;
    return -1;
}

const _CMySlider::Marker* _CMySlider::GetMarker(int index) const
{
    // Null for an index outside the list.
    return index >= 0 && index < GetMarkerCount() ? m_markers[index].get() : nullptr;
}

// ---- Geometry ---------------------------------------------------------------------------

int _CMySlider::MarkerLeft(int value) const
{
    // The offset is measured from the track's start, without the inset. Width 112 gives a span of
    // 100, and value 128 in 0..255 lands at 128·100/255 = 50 (truncated). A one-value range or a
    // too-narrow window puts every value at 0.
    const int span = width() - 2 * kInset;
    if (m_nMax == m_nMin || span <= 0)
        return 0;
    return static_cast<int>(std::int64_t(value - m_nMin) * span / (m_nMax - m_nMin));
}

int _CMySlider::ValueToX(int value) const
{
    return kInset + MarkerLeft(value);
}

// Clicks beyond the track are clamped to its ends. The result truncates again: x = 56 in the
// MarkerLeft example gives 255·50/100 = 127, not 128.
int _CMySlider::ValueAt(int x) const
{
    const int span = width() - 2 * kInset;
    if (span <= 0)
        return m_nMin;
    x = std::clamp(x, kInset, width() - kInset);
    return m_nMin + static_cast<int>(std::int64_t(m_nMax - m_nMin) * (x - kInset) / span);
}

// The first earlier marker in the list at or above pos, then the first later marker at or below
// it, replace pos. With values 10, 50, 90 and k = 1, pos 95 becomes 90 and pos 5 becomes 10.
int _CMySlider::HoldBetweenNeighbours(int k, int pos) const
{
    for (int i = 0; i < k; ++i)
        if (m_markers[i]->value >= pos) {
            pos = m_markers[i]->value;
            break;
        }
    for (int i = k + 1; i < GetMarkerCount(); ++i)
        if (m_markers[i]->value <= pos) {
            pos = m_markers[i]->value;
            break;
        }
    return pos;
}

void _CMySlider::Notify(WORD code)
{
    // The notification code goes in wParam's low word and the position, cut to 16 bits, in its
    // high word; lParam is this slider's handle.
    SendMessage(parentWidget(), WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(m_nPos & 0xFFFF)),
                reinterpret_cast<LPARAM>(GetSafeHwnd(this)));
}

// ---- Mouse and keys ---------------------------------------------------------------------

void _CMySlider::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        OnLButtonDown(CPoint(e->position().toPoint()));
    QWidget::mousePressEvent(e);
}

void _CMySlider::mouseMoveEvent(QMouseEvent* e)
{
    if (e->buttons() & Qt::LeftButton)
        OnMouseMove(CPoint(e->position().toPoint()));
    QWidget::mouseMoveEvent(e);
}

void _CMySlider::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        OnLButtonUp(CPoint(e->position().toPoint()));
    QWidget::mouseReleaseEvent(e);
}

void _CMySlider::keyPressEvent(QKeyEvent* e)
{
    // Keys that OnKeyDown does not take pass on to the default handling.
    if (!OnKeyDown(e->key()))
        QWidget::keyPressEvent(e);
}

void _CMySlider::focusOutEvent(QFocusEvent* e)
{
    OnKillFocus();
    QWidget::focusOutEvent(e);
}

// Qt keeps the mouse with the pressed widget until the button is released, which stands for
// the capture a drag needs.
void _CMySlider::OnLButtonDown(CPoint point)
{
    m_ptPress = point;
    m_bDragging = 1;
    m_bMarkerHeld = 0;
    // Hits and positions use the press point clamped to the track.
    const int x = std::clamp<int>(point.x, kInset, width() - kInset);
    const int old = m_nPos;
    if (m_nMode == ModeMarkers) {
        // The first marker flagged selected becomes the selection. With none flagged, m_nSelected
        // keeps its previous value.
        for (int i = 0; i < GetMarkerCount(); ++i)
            if (m_markers[i]->selected) {
                m_nSelected = i;
                break;
            }
        int hit = -1;
        for (int i = 0; i < GetMarkerCount(); ++i) {
            const int left = MarkerLeft(m_markers[i]->value);
            // A marker is hit within 12 pixels starting at its MarkerLeft, about the width of its
            // drawn triangle.
            if (x >= left && x < left + 2 * kInset) {
                hit = i;
                break;
            }
        }
        if (hit >= 0) {
            for (auto& m : m_markers)
                m->selected = 0;
            m_markers[hit]->selected = 1;
            m_nSelected = hit;
        } else if (m_nSelected < 0) {
            update();
            return;
        }
        m_nPos = ValueAt(x);
        // A press on a marker does not notify; a press beside one does, with the pressed position.
        if (hit < 0)
            Notify(SB_THUMBPOSITION);
        m_bMarkerHeld = m_nSelected >= 0;
    } else {
        m_nPos = ValueAt(x);
        // Scale and groove modes notify only when the press changes the position.
        if (m_nPos != old)
            Notify(SB_THUMBPOSITION);
    }
    update();
}

void _CMySlider::OnMouseMove(CPoint point)
{
    if (!m_bDragging)
        return;
    m_nPos = ValueAt(point.x);
    // In marker mode the selected marker follows the mouse but cannot pass its list neighbours.
    if (m_nMode == ModeMarkers && m_nSelected >= 0) {
        m_nPos = HoldBetweenNeighbours(m_nSelected, m_nPos);
        m_markers[m_nSelected]->value = m_nPos;
    }
    // Scale and groove drags always notify; marker drags notify only while a marker is held.
    if (m_nMode != ModeMarkers || m_bMarkerHeld) {
        Notify(SB_THUMBTRACK);
        repaint();
    }
}

void _CMySlider::OnLButtonUp(CPoint point)
{
    const bool wasDragging = m_bDragging;
    m_bDragging = 0;
    if (!wasDragging)
        return;
    if (m_nMode != ModeMarkers) {
        Notify(SB_THUMBPOSITION);
        repaint();
        return;
    }
    // In marker mode, a release at the press point, with no movement between, sends nothing more.
    if (!m_bMarkerHeld || m_nSelected < 0 || point == m_ptPress)
        return;
    Notify(SB_THUMBPOSITION);
    m_nPos = HoldBetweenNeighbours(m_nSelected, m_nPos);
    m_markers[m_nSelected]->value = m_nPos;
    repaint();
}

// Arrow keys step the selected marker from its own value: the position a press left may lie
// a few levels beside it, and a step must never jump.
bool _CMySlider::OnKeyDown(int key)
{
    int step;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        step = -1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        step = 1;
        break;
    default:
        return false;
    }
    // Arrow keys are taken even when there is no selected marker to move, so they never reach the
    // default handling.
    if (m_nMode != ModeMarkers || m_nSelected < 0)
        return true;
    Marker& marker = *m_markers[m_nSelected];
    // The step is clamped to the range first and then held between neighbours, so a marker already
    // against its neighbour stays put.
    m_nPos = HoldBetweenNeighbours(m_nSelected, std::clamp(marker.value + step, m_nMin, m_nMax));
    marker.value = m_nPos;
    Notify(SB_THUMBPOSITION);
    update();
    return true;
}

void _CMySlider::OnKillFocus()
{
    // Losing focus ends a drag, so later moves change nothing until a new press.
    m_bDragging = 0;
}

// ---- Painting ---------------------------------------------------------------------------

void _CMySlider::paintEvent(QPaintEvent* e)
{
    CPaintDC paint(this, e->region());
    CMemoryDC dc(&paint);
    const CRect client(rect());
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    switch (m_nMode) {
    case ModeMarkers:
        DrawMarkers(dc);
        break;
    case ModeGroove:
        DrawGroove(dc);
        break;
    default:
        DrawScale(dc);
        break;
    }
}

void _CMySlider::DrawMarkers(CDC& dc)
{
    const int w = width();
    const int h = height();
    // The frame leaves 7 rows at the bottom for the marker triangles.
    const CRect frame(kInset, 0, w - kInset, h - 7);
    dc.Draw3dRect(&frame, RGB(0, 0, 0), RGB(255, 255, 255));
    const int span = w - 2 * kInset;
    // Draws one vertical line per column inside the frame, coloured from m_crFirst at the left to
    // m_crSecond at the right.
    for (int n = 1; n <= span - 1; ++n) {
        const COLORREF c = RGB(RampByte(GetRValue(m_crFirst), GetRValue(m_crSecond), n, span),
                               RampByte(GetGValue(m_crFirst), GetGValue(m_crSecond), n, span),
                               RampByte(GetBValue(m_crFirst), GetBValue(m_crSecond), n, span));
        CPen pen(PS_SOLID, 1, c);
        CPen* old = dc.SelectObject(&pen);
        dc.MoveTo(kInset - 1 + n, 1);
        dc.LineTo(kInset - 1 + n, h - 8);
        dc.SelectObject(old);
    }
    for (int i = 0; i < GetMarkerCount(); ++i) {
        const Marker& m = *m_markers[i];
        const int x0 = MarkerLeft(m.value);
        CBrush brush(m.selected ? kSelectedFill : m.colour);
        CBrush* old = dc.SelectObject(&brush);
        dc.BeginPath();
        // A triangle pointing up at the track, with its tip 5 pixels right of MarkerLeft and its
        // base along the bottom row.
        dc.MoveTo(x0 + 5, h - 7);
        dc.LineTo(x0 - 1, h - 1);
        dc.LineTo(x0 + 11, h - 1);
        dc.CloseFigure();
        dc.EndPath();
        // The triangle is filled with the selection colour or the marker's own, and outlined with
        // the current pen.
        dc.StrokeAndFillPath();
        dc.SelectObject(old);
    }
}

void _CMySlider::DrawScale(CDC& dc)
{
    const int w = width();
    const int h = height();
    // A bracket along the track's ends and bottom, with a tick at the middle of the window.
    dc.MoveTo(kInset, 0);
    dc.LineTo(kInset, h - 6);
    dc.LineTo(w - kInset, h - 6);
    dc.LineTo(w - kInset, 0);
    dc.MoveTo(w / 2, 0);
    dc.LineTo(w / 2, h - 6);
    const int x0 = MarkerLeft(m_nPos);
    // The thumb's tip sits at MarkerLeft + 6, which is ValueToX of the position.
    const POINT thumb[] = {{x0 + 6, h - 7}, {x0, h - 1}, {x0 + 12, h - 1}, {x0 + 6, h - 7}};
    dc.Polyline(thumb, 4);
}

void _CMySlider::DrawGroove(CDC& dc)
{
    CRect groove(rect());
    groove.DeflateRect(0, 3);
    dc.DrawEdge(&groove, EDGE_SUNKEN, BF_RECT);
    // The thumb is 6 pixels wide and centred on x0 + 6, ValueToX of the position.
    const int x0 = MarkerLeft(m_nPos);
    // The thumb stands 3 pixels past the groove above and below.
    CRect thumb(x0 + 3, 0, x0 + 9, height());
    dc.DrawEdge(&thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
}

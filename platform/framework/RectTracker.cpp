/*
 * Handles the tracker's geometry, hit testing, drawing and mouse tracking. Each step works on a
 * normalized copy of m_rect, so an inverted rectangle still hit-tests and draws correctly.
 * HandleRect places the eight handles used by both HitTest and Draw. BeginTrack records the start
 * point and rectangle, and TrackTo always recomputes from that record rather than from the last
 * move, until EndTrack clears the hit.
 */
#include "platform/framework/RectTracker.h"

#include "platform/gdi/DC.h"

#include <algorithm>

CRect CRectTracker::HandleRect(int hit) const
{
    CRect r = m_rect;
    r.NormalizeRect();
    const LONG s = m_nHandleSize;
    // Outside handles lie beyond the edges; inside ones just within them.
    const bool outside = (m_nStyle & resizeOutside) != 0;
    // Example: rectangle (10,10)-(50,30) with 6-pixel handles: outside handles start at x 4 or 50
    // and y 4 or 30, inside ones at x 10 or 44 and y 10 or 24, and the middle ones at x 10 +
    // (40-6)/2 = 27.
    const LONG l = outside ? r.left - s : r.left, t = outside ? r.top - s : r.top;
    const LONG rr = outside ? r.right : r.right - s, b = outside ? r.bottom : r.bottom - s;
    const LONG cx = r.left + (r.Width() - s) / 2, cy = r.top + (r.Height() - s) / 2;
    CPoint at;
    switch (hit) {
    case hitTopLeft: at = {l, t}; break;
    case hitTopRight: at = {rr, t}; break;
    case hitBottomRight: at = {rr, b}; break;
    case hitBottomLeft: at = {l, b}; break;
    case hitTop: at = {cx, t}; break;
    case hitRight: at = {rr, cy}; break;
    case hitBottom: at = {cx, b}; break;
    case hitLeft: at = {l, cy}; break;
    // hitMiddle and unknown codes give an empty rectangle; only codes 0 to 7 are handles.
    default: return {};
    }
    return {at.x, at.y, at.x + s, at.y + s};
}

void CRectTracker::GetTrueRect(CRect* rect) const
{
    CRect r = m_rect;
    r.NormalizeRect();
    // Outside handles add their size beyond each edge.
    if (m_nStyle & resizeOutside)
        r.InflateRect(m_nHandleSize, m_nHandleSize);
    *rect = r;
}

int CRectTracker::HitTest(CPoint point) const
{
    // Handles are tested before the body, so a handle lying inside the rectangle wins; without a
    // resize style only hitMiddle or hitNothing can come back.
    if (m_nStyle & (resizeInside | resizeOutside)) {
        for (int hit = hitTopLeft; hit <= hitLeft; ++hit)
            if (HandleRect(hit).PtInRect(point))
                return hit;
    }
    CRect r = m_rect;
    r.NormalizeRect();
    return r.PtInRect(point) ? hitMiddle : hitNothing;
}

Qt::CursorShape CRectTracker::CursorForHit(int hit)
{
    switch (hit) {
    case hitTopRight:
    case hitBottomLeft:
        return Qt::SizeBDiagCursor;
    case hitTopLeft:
    case hitBottomRight:
        return Qt::SizeFDiagCursor;
    case hitTop:
    case hitBottom:
        return Qt::SizeVerCursor;
    case hitLeft:
    case hitRight:
        return Qt::SizeHorCursor;
    case hitMiddle:
        return Qt::SizeAllCursor;
    default:
        return Qt::ArrowCursor;
    }
}

void CRectTracker::Draw(CDC* dc) const
{
    CRect r = m_rect;
    r.NormalizeRect();
    // The saved state is restored at the end, so the pen, brush and raster operation set here do
    // not stay in the caller's context.
    const int saved = dc->SaveDC();
    if (m_nStyle & (solidLine | dottedLine)) {
        CPen pen(m_nStyle & dottedLine ? PS_DOT : PS_SOLID, 1, RGB(0, 0, 0));
        dc->SelectObject(&pen);
        // The null brush leaves the inside unfilled, so only the outline is drawn.
        dc->SelectStockObject(NULL_BRUSH);
        dc->SetROP2(R2_COPYPEN);
        dc->Rectangle(&r);
    }
    if (m_nStyle & (resizeInside | resizeOutside)) {
        for (int hit = hitTopLeft; hit <= hitLeft; ++hit) {
            // Handles are filled solid black whatever the line style.
            const CRect handle = HandleRect(hit);
            dc->FillSolidRect(&handle, RGB(0, 0, 0));
        }
    }
    dc->RestoreDC(saved);
}

void CRectTracker::BeginTrack(CPoint point, int hit, bool allowInvert)
{
    m_nTrackHit = hit;
    m_bAllowInvert = allowInvert;
    m_ptStart = point;
    m_rectStart = m_rect;
    // The start rectangle is normalized, so the edge flags in TrackTo act on the true left, top,
    // right and bottom.
    m_rectStart.NormalizeRect();
}

void CRectTracker::BeginRubberBand(CPoint point, bool allowInvert)
{
    // A rubber band starts as an empty rectangle at the point and grows from its bottom-right
    // handle.
    m_rect = {point.x, point.y, point.x, point.y};
    BeginTrack(point, hitBottomRight, allowInvert);
}

void CRectTracker::TrackTo(CPoint point)
{
    if (m_nTrackHit == hitNothing)
        return;
    const LONG dx = point.x - m_ptStart.x, dy = point.y - m_ptStart.y;
    CRect r = m_rectStart;
    if (m_nTrackHit == hitMiddle) {
        // A move shifts the whole start rectangle by the total distance from the start point.
        r.OffsetRect(dx, dy);
        m_rect = r;
        return;
    }
    const int h = m_nTrackHit;
    // A corner handle sets two of these flags and an edge handle sets one.
    const bool left = h == hitTopLeft || h == hitBottomLeft || h == hitLeft;
    const bool right = h == hitTopRight || h == hitBottomRight || h == hitRight;
    const bool top = h == hitTopLeft || h == hitTopRight || h == hitTop;
    const bool bottom = h == hitBottomLeft || h == hitBottomRight || h == hitBottom;
    if (left)
        r.left = m_bAllowInvert ? r.left + dx : std::min(r.left + dx, r.right);
    if (right)
        r.right = m_bAllowInvert ? r.right + dx : std::max(r.right + dx, r.left);
    if (top)
        r.top = m_bAllowInvert ? r.top + dy : std::min(r.top + dy, r.bottom);
    if (bottom)
        r.bottom = m_bAllowInvert ? r.bottom + dy : std::max(r.bottom + dy, r.top);
    m_rect = r;
}

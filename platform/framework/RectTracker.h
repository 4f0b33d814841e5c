#pragma once
// The framework's rectangle tracker: a rectangle drawn with a dotted or solid outline and
// eight resize handles, hit-tested by point, and moved, resized or drawn anew with the mouse.
//
// Qt windows get their mouse events one at a time instead of from a modal loop, so tracking
// is split over the window's handlers:
//
//     press:   m_tracker.BeginTrack(point, m_tracker.HitTest(point));   // or BeginRubberBand
//     move:    m_tracker.TrackTo(point); update();
//     release: m_tracker.TrackTo(point); m_tracker.EndTrack(); m_tracker.m_rect.NormalizeRect();

#include "platform/gdi/Rect.h"

#include <Qt>

class CDC;

class CRectTracker {
public:
    enum StyleFlags : UINT {
        solidLine = 1,
        dottedLine = 2,
        hatchedBorder = 4,
        resizeInside = 8,
        resizeOutside = 16,
        hatchInside = 32,
    };
    enum TrackerHit : int {
        hitNothing = -1,
        hitTopLeft = 0,
        hitTopRight = 1,
        hitBottomRight = 2,
        hitBottomLeft = 3,
        hitTop = 4,
        hitRight = 5,
        hitBottom = 6,
        hitLeft = 7,
        hitMiddle = 8,
    };

    CRectTracker() = default;
    CRectTracker(const RECT& rect, UINT style) : m_rect(rect), m_nStyle(style) {}

    // The outline and, with a resize style, the handles, in the context's coordinates.
    void Draw(CDC* dc) const;
    // The rectangle with its handles: larger than m_rect when they lie outside.
    void GetTrueRect(CRect* rect) const;
    // Which handle or part of the rectangle lies under the point.
    int HitTest(CPoint point) const;
    // The size cursor for a hit code; the arrow for hitNothing.
    static Qt::CursorShape CursorForHit(int hit);

    // Starts moving (hitMiddle) or resizing by a handle from `point`. Without allowInvert a
    // resized edge stops at the opposite edge.
    void BeginTrack(CPoint point, int hit, bool allowInvert = false);
    // Starts a new rectangle at `point` whose bottom-right corner follows the mouse.
    void BeginRubberBand(CPoint point, bool allowInvert = true);
    void TrackTo(CPoint point);
    void EndTrack() { m_nTrackHit = hitNothing; }
    bool IsTracking() const { return m_nTrackHit != hitNothing; }

    CRect m_rect;
    UINT m_nStyle = 0;
    int m_nHandleSize = 6;

private:
    CRect HandleRect(int hit) const;

    int m_nTrackHit = hitNothing;
    bool m_bAllowInvert = false;
    CPoint m_ptStart;
    CRect m_rectStart;
};

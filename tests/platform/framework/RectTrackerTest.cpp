/*
 * Tests CRectTracker on one rectangle whose resize handles sit outside it. HitTest maps a point to
 * a handle, the middle or nothing, and GetTrueRect reports the rectangle grown by the handles. The
 * second test drives BeginTrack or BeginRubberBand, then TrackTo and EndTrack, and checks the
 * resulting m_rect, including that movement after EndTrack changes nothing.
 */
#include "platform/framework/RectTracker.h"

#include <gtest/gtest.h>

namespace {

// Rectangle (100, 100)-(200, 160) with 6-pixel handles outside it.
CRectTracker Tracker()
{
    return CRectTracker(CRect(100, 100, 200, 160), CRectTracker::dottedLine | CRectTracker::resizeOutside);
}

// Corner handles cover the 6-pixel squares beyond each corner, but edge handles cover only the
// middle of a side, so (120, 97) lies above the top edge yet hits nothing. The middle includes the
// left and top edges but not the right and bottom, so (199, 159) is inside and (200, 110) is not.
TEST(RectTrackerTest, HitTestFindsHandlesOutsideAndTheInside)
{
    struct Case {
        CPoint at;
        int hit;
    } cases[] = {
        {{97, 97}, CRectTracker::hitTopLeft},     {{203, 97}, CRectTracker::hitTopRight},
        {{203, 163}, CRectTracker::hitBottomRight}, {{97, 163}, CRectTracker::hitBottomLeft},
        {{150, 97}, CRectTracker::hitTop},        {{203, 130}, CRectTracker::hitRight},
        {{150, 163}, CRectTracker::hitBottom},    {{97, 130}, CRectTracker::hitLeft},
        {{100, 100}, CRectTracker::hitMiddle},    {{199, 159}, CRectTracker::hitMiddle},
        {{200, 110}, CRectTracker::hitNothing},   {{120, 97}, CRectTracker::hitNothing},
        {{300, 300}, CRectTracker::hitNothing},
    };
    const CRectTracker tracker = Tracker();
    for (const Case& c : cases)
        EXPECT_EQ(tracker.HitTest(c.at), c.hit) << c.at.x << "," << c.at.y;
    CRect whole;
    tracker.GetTrueRect(&whole);
    // Each side grows by the 6-pixel handle: 100 - 6 = 94 and 200 + 6 = 206.
    EXPECT_EQ(whole, CRect(94, 94, 206, 166));
}

TEST(RectTrackerTest, TrackingMovesResizesAndDrawsAnew)
{
    // Each result is the start rectangle with its dragged sides shifted by to - from: a move by
    // (+20, -20) gives (120, 80, 220, 140). Dragging the left edge 200 pixels right stops it at
    // the right edge, 200, because inversion is off, while the top edge with inversion allowed
    // passes the bottom to 200. A rubber band keeps from and to as its corners even when they are
    // reversed.
    struct Case {
        const char* name;
        int hit;          // hitNothing: a rubber band from `from`
        bool invert;
        CPoint from, to;
        CRect result;     // before normalising
    } cases[] = {
        {"Move", CRectTracker::hitMiddle, false, {150, 130}, {170, 110}, {120, 80, 220, 140}},
        {"BottomRightHandle", CRectTracker::hitBottomRight, false, {203, 163}, {243, 183}, {100, 100, 240, 180}},
        {"LeftEdgeStopsAtTheRight", CRectTracker::hitLeft, false, {97, 130}, {297, 130}, {200, 100, 200, 160}},
        {"TopEdgeMayInvertWhenAllowed", CRectTracker::hitTop, true, {150, 97}, {150, 197}, {100, 200, 200, 160}},
        {"RubberBand", CRectTracker::hitNothing, true, {50, 60}, {20, 90}, {50, 60, 20, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRectTracker tracker = Tracker();
        // A rubber band starts a new rectangle at `from` instead of grabbing a handle.
        if (c.hit == CRectTracker::hitNothing)
            tracker.BeginRubberBand(c.from, c.invert);
        else
            tracker.BeginTrack(c.from, c.hit, c.invert);
        EXPECT_TRUE(tracker.IsTracking());
        tracker.TrackTo(c.to);
        tracker.EndTrack();
        EXPECT_FALSE(tracker.IsTracking());
        EXPECT_EQ(tracker.m_rect, c.result);
        // After the end the mouse moves nothing.
        tracker.TrackTo({0, 0});
        EXPECT_EQ(tracker.m_rect, c.result);
    }
}

}   // namespace

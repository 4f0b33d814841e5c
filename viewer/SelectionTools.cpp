/*
 * Implements the select and crop tools over an ISelectionToolsView, which supplies the picture
 * size, the client-to-picture mappings and the canvas to repaint. The selection lives in the view
 * as a closed outline in picture coordinates and is drawn at paint time; the timer only shifts the
 * dash phase and invalidates the outline. The crop rectangle is kept in m_tracker in picture
 * coordinates, while m_tracking is a client-coordinate copy the mouse drives between button down
 * and up. EndCrop hands the rectangle to the view through the shared effect parameters.
 */
#include "viewer/SelectionTools.h"

#include "controls/AARender.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/LineDDA.h"
#include "viewer/core/EffectParams.h"
#include "viewer/ViewerCommands.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPolygon>
#include <QRegion>

#include <algorithm>

namespace {

CPoint ToCPoint(const QPoint& p)
{
    return {p.x(), p.y()};
}

}   // namespace

CSelectionTools::CSelectionTools(ISelectionToolsView& view) : m_view(view)
{
    m_tracker.m_nStyle = CRectTracker::dottedLine | CRectTracker::resizeOutside;
}

// --- Select tool ---------------------------------------------------------------------------

void CSelectionTools::OnSelectButtonUp(const CRect& drag)
{
    // A drag under 2 pixels either way counts as a click and drops any selection.
    if (drag.Width() < 2 || drag.Height() < 2 || !m_view.HasImage()) {
        ClearSelection(true);
        return;
    }
    const CSize size = m_view.GetImageSize();
    CPoint a = m_view.ClientToImage(drag.left, drag.top);
    CPoint b = m_view.ClientToImage(drag.right, drag.bottom);
    // A drag partly outside the picture keeps only the part on it.
    for (CPoint* p : {&a, &b}) {
        p->y = std::min(p->y, size.cy);
        p->x = std::max<LONG>(p->x, 0);
        p->y = std::max<LONG>(p->y, 0);
        p->x = std::min(p->x, size.cx);
    }
    // For a 640x480 picture, a drag mapping to (-10,20) and (700,300) is clamped to
    // (0,20)-(640,300). Normalising then orders the corners whichever way the drag went.
    CRect r(a, b);
    r.NormalizeRect();
    // Five points are stored: the first corner is repeated, so every consecutive pair is one edge
    // of the closed outline.
    m_view.SetSelection({{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}});
    SetTimer(m_view.TimerTarget(), SELECTION_OUTLINE_TIMER, kSelectionOutlineMs);
    m_view.Canvas()->update();
}

void CSelectionTools::ClearSelection(bool repaint)
{
    m_view.SetSelection({});
    KillTimer(m_view.TimerTarget(), SELECTION_OUTLINE_TIMER);
    if (repaint)
        m_view.Canvas()->update();
}

void CSelectionTools::OnTimer()
{
    // Dragging a new rubber band over the outline would smear it.
    if (m_view.IsButtonDown() || (QGuiApplication::mouseButtons() & Qt::LeftButton))
        return;
    // There are eight phases, one per pixel of a four-white, four-black dash cycle.
    m_nAntsPhase = (m_nAntsPhase + 1) % 8;
    DrawSelectionOutline();
}

std::vector<POINT> CSelectionTools::ClientOutline() const
{
    std::vector<POINT> points;
    points.reserve(m_view.GetSelection().size());
    for (const POINT& p : m_view.GetSelection())
        points.push_back(m_view.ImageToClient(p.x, p.y));
    return points;
}

void CSelectionTools::DrawSelectionOutline()
{
    const std::vector<POINT> points = ClientOutline();
    QRegion region;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        CRect segment(points[i], points[i + 1]);
        segment.NormalizeRect();
        // CRect's right and bottom are exclusive, so one pixel is added to cover the segment's far
        // end; a horizontal edge still gets a rectangle one pixel high.
        region += QRect(segment.left, segment.top, segment.Width() + 1, segment.Height() + 1);
    }
    m_view.Canvas()->update(region);
}

COLORREF CSelectionTools::SelectionOutlinePixel()
{
    // The counter starts from 1 here: steps 1 to 4 give white, steps 5 to 8 give black, and then
    // it wraps to 0.
    ++m_nAntsStep;
    const COLORREF colour = m_nAntsStep <= 4 ? RGB(255, 255, 255) : RGB(0, 0, 0);
    if (m_nAntsStep == 8)
        m_nAntsStep = 0;
    return colour;
}

// --- Crop tool -------------------------------------------------------------------------------

CRectTracker CSelectionTools::ClientTracker() const
{
    CRectTracker tracker = m_tracker;
    tracker.m_rect = m_tracker.m_rect.IsRectEmpty() ? CRect() : m_view.ImageToClientRect(m_tracker.m_rect);
    return tracker;
}

void CSelectionTools::OnCropButtonDown(const QPoint& point)
{
    m_tracking = ClientTracker();
    const CPoint at = ToCPoint(point);
    // Outside any handle or the rectangle a new rubber band starts; on a handle or inside, that
    // part is dragged.
    const int hit = m_tracking.m_rect.IsRectEmpty() ? CRectTracker::hitNothing : m_tracking.HitTest(at);
    if (hit == CRectTracker::hitNothing)
        m_tracking.BeginRubberBand(at, true);
    else
        m_tracking.BeginTrack(at, hit, false);
}

void CSelectionTools::OnCropMouseMove(const QPoint& point)
{
    if (!m_tracking.IsTracking())
        return;
    m_tracking.TrackTo(ToCPoint(point));
    TakeTrackedRect();
}

void CSelectionTools::OnCropButtonUp(const QPoint& point)
{
    if (!m_tracking.IsTracking())
        return;
    m_tracking.TrackTo(ToCPoint(point));
    m_tracking.EndTrack();
    TakeTrackedRect();
}

void CSelectionTools::TakeTrackedRect()
{
    CRect client = m_tracking.m_rect;
    client.NormalizeRect();
    // The rectangle is clamped to the picture after mapping, so dragging past the picture's edge
    // stops at it.
    CRect r = m_view.ClientToImageRect(client);
    const CSize size = m_view.GetImageSize();
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min(r.right, size.cx);
    r.bottom = std::min(r.bottom, size.cy);
    // Wholly outside the picture, or a click: nothing is pending.
    m_tracker.m_rect = r.IsRectEmpty() ? CRect() : r;
    m_view.Canvas()->update();
}

bool CSelectionTools::OnCropDoubleClick(const QPoint& point)
{
    // Only a double click in the middle crops; on a handle or outside, the click is left to the
    // caller.
    if (m_tracker.m_rect.IsRectEmpty() || ClientTracker().HitTest(ToCPoint(point)) != CRectTracker::hitMiddle)
        return false;
    EndCrop(false);
    m_view.SelectPanTool();
    return true;
}

void CSelectionTools::EndCrop(bool cancel)
{
    const CRect r = m_tracker.m_rect;
    if (r.IsRectEmpty())
        return;
    m_tracker.m_rect = CRect();
    m_view.Canvas()->update();
    if (cancel)
        return;
    // Left, top, right and bottom go into p0 to p3 in picture coordinates, where StartCrop reads
    // them.
    EffectParams.p[0] = static_cast<float>(r.left);
    EffectParams.p[1] = static_cast<float>(r.top);
    EffectParams.p[2] = static_cast<float>(r.right);
    EffectParams.p[3] = static_cast<float>(r.bottom);
    m_view.StartCrop();
}

Qt::CursorShape CSelectionTools::CropCursor(const QPoint& point) const
{
    const CRectTracker tracker = ClientTracker();
    const int hit = tracker.m_rect.IsRectEmpty() ? CRectTracker::hitNothing : tracker.HitTest(ToCPoint(point));
    return hit == CRectTracker::hitNothing ? Qt::CrossCursor : CRectTracker::CursorForHit(hit);
}

// --- Painting --------------------------------------------------------------------------------

void CSelectionTools::Paint(CDC& dc)
{
    if (QPainter* painter = dc.GetPainter(); painter && m_view.GetSelection().size() > 1) {
        const std::vector<POINT> points = ClientOutline();
        const QRect client = m_view.Canvas()->rect();
        QPolygon white, black;
        // Starting the counter at the phase shifts the dash pattern by one pixel per tick: with
        // phase 3, the first pixel is white, then come four black and four white.
        m_nAntsStep = m_nAntsPhase;
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            LineDDA(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, [&](int x, int y) {
                const COLORREF colour = SelectionOutlinePixel();
                // Pixels outside the canvas are dropped, but the counter has still advanced, so
                // the dashes stay aligned along the edge.
                if (client.contains(x, y))
                    (colour ? white : black).append(QPoint(x, y));
            });
        }
        painter->save();
        painter->setPen(Qt::white);
        painter->drawPoints(white);
        painter->setPen(Qt::black);
        painter->drawPoints(black);
        painter->restore();
    }
    if (!m_tracker.m_rect.IsRectEmpty())
        PaintCrop(dc);
}

void CSelectionTools::PaintCrop(CDC& dc)
{
    const CRectTracker tracker = ClientTracker();
    const CRect& k = tracker.m_rect;
    const CRect d = m_view.ImageToClientRect(m_view.GetVisibleImageRect());
    const QRect client = m_view.Canvas()->rect();
    // Everything of the picture outside the rectangle is tinted; inside stays clear.
    CAARender veil;
    // The veil covers the whole canvas; if Begin fails, the tracker and label are still drawn.
    if (veil.Begin(dc.GetSafeHdc(), 0, 0, client.width(), client.height(), 0, false)) {
        veil.BeginPath();
        for (const CRect* r : {&d, &k}) {
            veil.MoveTo(r->left, r->top);
            veil.LineTo(r->right, r->top);
            veil.LineTo(r->right, r->bottom);
            veil.LineTo(r->left, r->bottom);
            veil.LineTo(r->left, r->top);
            veil.ClosePolygon();
        }
        veil.FillPath(kCropVeilColor, true);
        veil.EndPath();
        veil.End();
    }
    tracker.Draw(&dc);

    const CRect& crop = m_tracker.m_rect;
    // The label uses the picture-coordinate rectangle, so at zoom 2 a crop covering 400x200 screen
    // pixels reads "200 x 100".
    const QString label = QString::asprintf("%d x %d", static_cast<int>(crop.Width()), static_cast<int>(crop.Height()));
    const int saved = dc.SaveDC();
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kCropLabelColor);
    const CSize extent = dc.GetTextExtent(label);
    dc.FillSolidRect(k.left, k.top, extent.cx, extent.cy, RGB(255, 255, 255));
    CRect text = k;
    dc.DrawText(label, &text, 0);
    dc.RestoreDC(saved);
}

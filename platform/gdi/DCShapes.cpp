// The device context's lines, shapes and fills.
#include "platform/gdi/DC.h"

#include "platform/gdi/GdiColor.h"
#include "platform/gdi/LineDDA.h"

#include <cstdlib>


// ---- Lines and shapes ---------------------------------------------------------------------

bool CDC::PenIsThin() const
{
    // Thin pens are plotted pixel by pixel through ThinPolyline. A null pen is never thin, and
    // every other pen is stroked by Qt through StrokeWide.
    return m_state.penWidth <= 1 && m_state.penStyle != PS_NULL;
}

// The points are walked segment by segment with LineDDA, and each visited pixel is kept or dropped
// by the pen's dash pattern. One step counter runs across all segments, so a dash carries on
// around a corner instead of restarting at each vertex.
void CDC::ThinPolyline(const QPoint* points, int count, bool closed)
{
    if (!Active() || count < 2)
        return;
    int runCount = 0;
    // When there are no runs the period stays 0 and every pixel is drawn, which is how a solid
    // line is plotted.
    const int* runs = CPen::DashRuns(m_state.penStyle, runCount);
    int period = 0;
    for (int i = 0; i < runCount; ++i)
        period += runs[i];

    QPolygon pixels;
    int step = 0;
    auto visit = [&](int x, int y) {
        bool on = true;
        if (period > 0) {
            // The phase is found by peeling whole runs off step % period. Even runs are drawn and
            // odd runs are gaps. With runs {3,1}, step 5 gives phase 1 in run 0, so it is drawn;
            // step 3 peels off 3 to reach run 1, so it is skipped.
            int phase = step % period, run = 0;
            while (phase >= runs[run])
                phase -= runs[run++];
            on = (run % 2) == 0;
        }
        if (on)
            pixels.append(QPoint(x, y));
        ++step;
    };
    for (int i = 0; i + 1 < count; ++i)
        LineDDA(points[i].x(), points[i].y(), points[i + 1].x(), points[i + 1].y(), visit);
    // A closed outline adds the segment from the last point back to the first, with the step count
    // continuing.
    if (closed)
        LineDDA(points[count - 1].x(), points[count - 1].y(), points[0].x(), points[0].y(), visit);

    // The pixels are drawn with a solid one-pixel pen in the pen's colour, so that each point sets
    // exactly one pixel whatever the context's pen is. save and restore keep the context's pen
    // unchanged.
    m_painter->save();
    m_painter->setPen(QPen(ToQColor(m_state.penColor), 1, Qt::SolidLine, Qt::FlatCap));
    m_painter->drawPoints(pixels);
    m_painter->restore();
}

void CDC::StrokeWide(const QPainterPath& path)
{
    // A wide pen is stroked with the QPen kept in the state, which carries its width, style, caps
    // and joins.
    if (!Active() || m_state.penStyle == PS_NULL)
        return;
    m_painter->strokePath(path, m_state.pen);
}

void CDC::FillWithBrush(const QPainterPath& path, const QBrush& brush, bool hatched)
{
    // When the background mode is opaque, a hatched brush first fills the path with the background
    // colour, then lays the hatch on top.
    if (!Active() || brush.style() == Qt::NoBrush)
        return;
    // A hatch is laid over the background colour when the background mode is opaque.
    if (hatched && m_state.bkMode == OPAQUE)
        m_painter->fillPath(path, ToQColor(m_state.bkColor));
    m_painter->fillPath(path, brush);
}

CPoint CDC::MoveTo(int x, int y)
{
    // MoveTo only moves the current position and returns the old one. Inside an open path it also
    // starts a new subpath there.
    const CPoint old = m_state.position;
    m_state.position = CPoint(x, y);
    if (m_pathOpen)
        m_path.moveTo(x, y);
    return old;
}

BOOL CDC::LineTo(int x, int y)
{
    const QPoint from = m_state.position.ToQPoint();
    const QPoint to(x, y);
    // The current position moves to the end point even when nothing is drawn, so a later LineTo
    // continues from here.
    m_state.position = CPoint(x, y);
    if (m_pathOpen) {
        // If the path is still empty, it is started at the current position, so the first LineTo
        // after opening a path begins where the pen stands.
        if (m_path.elementCount() == 0)
            m_path.moveTo(from);
        m_path.lineTo(to);
        return TRUE;
    }
    if (PenIsThin()) {
        const QPoint line[] = {from, to};
        ThinPolyline(line, 2, false);
    } else {
        QPainterPath path(from);
        path.lineTo(to);
        StrokeWide(path);
    }
    return TRUE;
}

BOOL CDC::Polyline(const POINT* points, int count)
{
    // Fewer than two points draws nothing and returns FALSE. Unlike LineTo, Polyline leaves the
    // current position where it was.
    if (!points || count < 2)
        return FALSE;
    QPolygon poly;
    for (int i = 0; i < count; ++i)
        poly.append(QPoint(points[i].x, points[i].y));
    if (m_pathOpen) {
        // In path mode each polyline opens its own subpath at its first point.
        m_path.moveTo(poly[0]);
        for (int i = 1; i < count; ++i)
            m_path.lineTo(poly[i]);
        return TRUE;
    }
    if (PenIsThin()) {
        ThinPolyline(poly.constData(), count, false);
    } else {
        QPainterPath path;
        path.addPolygon(poly);
        StrokeWide(path);
    }
    return TRUE;
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom)
{
    const QRect r = NormalizedRect(left, top, right, bottom);
    if (m_pathOpen) {
        m_path.addRect(QRectF(r));
        return TRUE;
    }
    // A rectangle one pixel wide or high has no inside, so it becomes a solid block in the pen
    // colour, and it is skipped entirely when the pen is null.
    if (r.width() < 2 || r.height() < 2) {
        // Too small to hold an interior: the pen's pixels cover the whole rectangle.
        if (m_state.penStyle != PS_NULL)
            FillDeviceRect(r, ToQColor(m_state.penColor));
        return TRUE;
    }
    if (m_state.penStyle == PS_NULL) {
        // Without a pen the system leaves out the last column and row of the fill as well.
        FillWithBrush([&] { QPainterPath p; p.addRect(r.adjusted(0, 0, -1, -1)); return p; }(), m_state.brush,
                      m_state.brushHatched);
        return TRUE;
    }
    // The interior leaves out the one-pixel frame on every side, so the brush and the pen's
    // outline never overlap.
    QPainterPath inside;
    inside.addRect(r.adjusted(1, 1, -1, -1));
    FillWithBrush(inside, m_state.brush, m_state.brushHatched);
    if (PenIsThin()) {
        const QPoint corners[] = {r.topLeft(), QPoint(r.right(), r.top()), r.bottomRight(), QPoint(r.left(), r.bottom())};
        ThinPolyline(corners, 4, true);
    } else {
        // Offsetting by half a pixel puts the stroke's centre line on the outer pixels' centres.
        // With PS_INSIDEFRAME and width 5, the inset is 2, so the left edge's centre lies at
        // r.left+2.5 and the 5-pixel stroke covers columns r.left to r.left+4, all inside r.
        QRectF frame(r.left() + 0.5, r.top() + 0.5, r.width() - 1, r.height() - 1);
        if (m_state.penStyle == PS_INSIDEFRAME) {
            const double inset = (m_state.penWidth - 1) / 2.0;
            frame.adjust(inset, inset, -inset, -inset);
        }
        QPainterPath outline;
        outline.addRect(frame);
        StrokeWide(outline);
    }
    return TRUE;
}

BOOL CDC::Ellipse(int left, int top, int right, int bottom)
{
    const QRect r = NormalizedRect(left, top, right, bottom);
    QPainterPath path;
    // The ellipse is fitted to a box one pixel smaller in width and height, the same box the
    // outline is drawn in below, so the fill and the outline match.
    path.addEllipse(QRectF(r.left(), r.top(), r.width() - 1, r.height() - 1));
    if (m_pathOpen) {
        m_path.addPath(path);
        return TRUE;
    }
    // With no active painter the shape is still reported as drawn.
    if (!Active())
        return TRUE;
    FillWithBrush(path, m_state.brush, m_state.brushHatched);
    m_painter->save();
    // The brush is switched off so drawEllipse only strokes; the fill has already been done by
    // FillWithBrush.
    m_painter->setBrush(Qt::NoBrush);
    m_painter->setPen(m_state.pen);
    m_painter->drawEllipse(QRect(r.left(), r.top(), r.width() - 1, r.height() - 1));
    m_painter->restore();
    return TRUE;
}

void CDC::FillDeviceRect(const QRect& logical, const QColor& color)
{
    // An empty rectangle or an inactive context draws nothing. The fill uses whatever composition
    // mode the painter currently has.
    if (!Active() || logical.isEmpty())
        return;
    m_painter->fillRect(logical, color);
}

void CDC::FillRect(const RECT* rect, CBrush* brush)
{
    if (!rect || !brush || !Active() || brush->IsNull())
        return;
    const QRect r = CRect(*rect).ToQRect();
    if (r.isEmpty())
        return;
    m_painter->save();
    // The fill is forced to plain source-over for this call, and the context's own mode comes back
    // with restore.
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (brush->IsHatched() && m_state.bkMode == OPAQUE)
        m_painter->fillRect(r, ToQColor(m_state.bkColor));
    m_painter->fillRect(r, brush->ToQBrush());
    m_painter->restore();
}

void CDC::FillSolidRect(const RECT* rect, COLORREF color)
{
    if (!rect)
        return;
    // The background colour is set to the fill colour even when nothing is drawn. Callers that
    // need the old background colour save and restore it, as Draw3dRect and DrawEdge do.
    SetBkColor(color);
    if (!Active())
        return;
    m_painter->save();
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    FillDeviceRect(NormalizedRect(rect->left, rect->top, rect->right, rect->bottom), ToQColor(color));
    m_painter->restore();
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    // cx and cy may be negative. The rectangle is normalised later, so it then covers the cells on
    // the other side of x or y.
    const CRect r(x, y, x + cx, y + cy);
    FillSolidRect(&r, color);
}

void CDC::FrameRect(const RECT* rect, CBrush* brush)
{
    if (!rect || !brush)
        return;
    const CRect r(*rect);
    if (r.IsRectEmpty())
        return;
    // The top and bottom edges span the full width and the side edges fit between them, so each
    // corner pixel is filled once. For (0,0,4,3) the edges are (0,0,4,1), (0,2,4,3), (0,1,1,2) and
    // (3,1,4,2).
    const CRect edges[] = {{r.left, r.top, r.right, r.top + 1},
                           {r.left, r.bottom - 1, r.right, r.bottom},
                           {r.left, r.top + 1, r.left + 1, r.bottom - 1},
                           {r.right - 1, r.top + 1, r.right, r.bottom - 1}};
    for (const CRect& e : edges)
        FillRect(&e, brush);
}

void CDC::Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight)
{
    const CRect r(*rect);
    Draw3dRect(r.left, r.top, r.Width(), r.Height(), topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
    // The top and left edges stop one pixel short; the right and bottom ones cover the corners.
    const COLORREF bk = m_state.bkColor;
    // For x=0, y=0, cx=4, cy=3: the top edge covers columns 0 to 2 of row 0 and the left edge
    // covers rows 0 and 1 of column 0. The right edge, (4,0,3,3) after normalising, is column 3,
    // rows 0 to 2. The bottom edge is row 2, columns 0 to 3.
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx, y, -1, cy, bottomRight);
    FillSolidRect(x, y + cy, cx, -1, bottomRight);
    SetBkColor(bk);
}

BOOL CDC::DrawEdge(RECT* rect, UINT edge, UINT flags)
{
    if (!rect)
        return FALSE;
    // r is shrunk after each ring, so the inner ring is drawn just inside the outer one.
    CRect r(*rect);
    // Outer ring first, then inner; each is (top-left colour, bottom-right colour).
    struct Ring {
        UINT raised, sunken;
        int raisedTL, raisedBR, sunkenTL, sunkenBR;
    };
    const Ring rings[] = {
        {BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DSHADOW, COLOR_3DHILIGHT},
        {BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_3DHILIGHT, COLOR_3DSHADOW, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
    };
    for (int ring = 0; ring < 2; ++ring) {
        const Ring& g = rings[ring];
        // A ring is drawn only when its raised or sunken bit is set. When both are set, raised
        // wins.
        if (!(edge & (g.raised | g.sunken)))
            continue;
        COLORREF tl, br;
        // BF_MONO is tested first, so it wins over BF_FLAT when both are given.
        if (flags & BF_MONO) {
            tl = br = GetSysColor(ring == 0 ? COLOR_WINDOWFRAME : COLOR_WINDOW);
        } else if (flags & BF_FLAT) {
            tl = br = GetSysColor(ring == 0 ? COLOR_3DSHADOW : COLOR_3DFACE);
        } else {
            const bool raised = (edge & g.raised) != 0;
            tl = GetSysColor(raised ? g.raisedTL : g.sunkenTL);
            br = GetSysColor(raised ? g.raisedBR : g.sunkenBR);
        }
        const COLORREF bk = m_state.bkColor;
        if (flags & BF_TOP)
            FillSolidRect(r.left, r.top, r.Width() - ((flags & BF_RIGHT) ? 1 : 0), 1, tl);
        if (flags & BF_LEFT)
            FillSolidRect(r.left, r.top, 1, r.Height() - ((flags & BF_BOTTOM) ? 1 : 0), tl);
        if (flags & BF_RIGHT)
            FillSolidRect(r.right - 1, r.top, 1, r.Height(), br);
        if (flags & BF_BOTTOM)
            FillSolidRect(r.left, r.bottom - 1, r.Width(), 1, br);
        SetBkColor(bk);
        // Only the sides that were drawn are pulled in. A (0,0,10,10) rectangle with BF_RECT and
        // both rings ends as (2,2,8,8).
        r.DeflateRect((flags & BF_LEFT) ? 1 : 0, (flags & BF_TOP) ? 1 : 0, (flags & BF_RIGHT) ? 1 : 0,
                      (flags & BF_BOTTOM) ? 1 : 0);
    }
    if (flags & BF_MIDDLE) {
        const COLORREF bk = m_state.bkColor;
        // The middle is whatever is left inside the rings, filled with the window colour for mono
        // edges and the 3D face colour otherwise.
        FillSolidRect(&r, GetSysColor((flags & BF_MONO) ? COLOR_WINDOW : COLOR_3DFACE));
        SetBkColor(bk);
    }
    // BF_ADJUST hands the caller the inner rectangle that is left after the rings.
    if (flags & BF_ADJUST)
        *rect = r;
    return TRUE;
}

void CDC::DrawFocusRect(const RECT* rect)
{
    if (!rect || !Active())
        return;
    CRect r(*rect);
    r.NormalizeRect();
    if (r.IsRectEmpty())
        return;
    // A checkerboard on the frame, anchored at the device origin; each pixel listed once so
    // that a second call restores the picture.
    CPoint origin(0, 0);
    // Logical (0,0) is mapped to the device, and its coordinates are added to x+y, so the parity
    // follows device pixels even when the logical origin is shifted.
    LPtoDP(&origin);
    QPolygon pixels;
    auto add = [&](int x, int y) {
        if (((x + origin.x + y + origin.y) & 1) == 0)
            pixels.append(QPoint(x, y));
    };
    for (int x = r.left; x < r.right; ++x) {
        add(x, r.top);
        // For a rectangle one pixel high, bottom-1 equals top, so the second add is skipped.
        // Likewise for one pixel wide below.
        if (r.bottom - 1 > r.top)
            add(x, r.bottom - 1);
    }
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        add(r.left, y);
        if (r.right - 1 > r.left)
            add(r.right - 1, y);
    }
    m_painter->save();
    // RasterOp_NotDestination inverts the pixels under each point. The pen only marks which pixels
    // are hit, so its colour does not matter.
    m_painter->setCompositionMode(QPainter::RasterOp_NotDestination);
    m_painter->setPen(QPen(Qt::white, 1));
    m_painter->drawPoints(pixels);
    m_painter->restore();
}

COLORREF CDC::SetPixel(int x, int y, COLORREF color)
{
    if (!Active())
        return CLR_INVALID;
    m_painter->save();
    // Source mode writes the colour as it is instead of blending it. The colour that was passed in
    // is returned, not one read back.
    m_painter->setCompositionMode(QPainter::CompositionMode_Source);
    m_painter->fillRect(QRect(x, y, 1, 1), ToQColor(color));
    m_painter->restore();
    return color;
}

COLORREF CDC::GetPixel(int x, int y) const
{
    // A context with no image behind it has no pixels to read and gives CLR_INVALID.
    const QImage* image = const_cast<CDC*>(this)->GetImage();
    CPoint p(x, y);
    LPtoDP(&p);
    // The image bounds are checked in device coordinates, while PtVisible takes the logical point.
    if (!image || !image->rect().contains(p.ToQPoint()) || !PtVisible(x, y))
        return CLR_INVALID;
    return FromQColor(image->pixelColor(p.ToQPoint()));
}

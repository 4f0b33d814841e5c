/*
 * Keeps device-context state for metafile playback and draws each record with one QPainter.
 * Drawing calls build a path or primitive in logical units. Prepare then sets the painter's
 * transform to world times page (window, viewport and mapping mode, then device to picture) and
 * restores the clip; when that transform cannot be inverted, the draw is dropped. Between
 * BeginPath and EndPath or FillPath, shapes and lines collect in m_path instead of being drawn.
 * Objects live in a map keyed by index, with a bitmap of used slots. SaveDC and RestoreDC copy the
 * whole State.
 */
#include "platform/kit/qt/MetafileCanvas.h"

#include "platform/gdi/Font.h"
#include "platform/gdi/GdiColor.h"

#include <QFontMetricsF>
#include <QGuiApplication>

#include <bit>
#include <cmath>

namespace {

// Mapping modes besides text (1, device units): metric and English units with y upwards, and
// the two modes scaled by window and viewport extents.
constexpr int MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5, MM_TWIPS = 6,
              MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8;
// The recording device is taken as 96 dots per inch.
constexpr double kDeviceDpi = 96;
// The text-alignment bit that makes text start at the current position and move it past the text.
constexpr UINT TA_UPDATECP = 1;
// Depth of the save stack; SaveDC calls beyond it are ignored.
constexpr int kMaxSavedStates = 1024;

// Logical units per inch for the fixed-scale modes; 0 for any other mode, which PageTransform then
// treats as one unit per device pixel.
double UnitsPerInch(int mode)
{
    switch (mode) {
    case MM_LOMETRIC: return 254;
    case MM_HIMETRIC: return 2540;
    case MM_LOENGLISH: return 100;
    case MM_HIENGLISH: return 1000;
    case MM_TWIPS: return 1440;
    default: return 0;
    }
}

// Text needs the font database, which only a GUI application has; without one (display-free
// tools) metafile text is left out.
bool CanDrawText()
{
    // The cast yields null both when there is no application and when it is only a
    // QCoreApplication.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

MetafileCanvas::MetafileCanvas(QPainter& painter, QSizeF picture, bool windowIsPicture, const QTransform& deviceToPicture)
    : m_painter(painter), m_picture(picture), m_windowIsPicture(windowIsPicture), m_deviceToPicture(deviceToPicture)
{
    // Defaults are a black cosmetic solid pen and a white solid brush.
    m_state.pen = MakePen(PS_SOLID, 0, 0);
    m_state.brush = MakeBrush(BS_SOLID, 0xFFFFFF, 0);
    // For WMF the window starts equal to the picture, giving scale 1 until a SetWindowExt call.
    m_state.windowExt = windowIsPicture ? picture : QSizeF(1, 1);
    m_painter.setRenderHint(QPainter::Antialiasing);
}

QPen MetafileCanvas::MakePen(UINT style, double width, COLORREF color)
{
    // The style is masked so that end-cap and join flags do not hide a null pen.
    if ((style & PS_STYLE_MASK) == PS_NULL)
        return Qt::NoPen;
    QPen pen(ToQColor(color));
    // Width 0 is one device pixel whatever the mapping; wider pens scale with it.
    pen.setWidthF(width);
    pen.setCosmetic(width <= 0);
    // Styles other than the four dashed ones keep the solid line that QPen starts with.
    switch (style & PS_STYLE_MASK) {
    case PS_DASH: pen.setStyle(Qt::DashLine); break;
    case PS_DOT: pen.setStyle(Qt::DotLine); break;
    case PS_DASHDOT: pen.setStyle(Qt::DashDotLine); break;
    case PS_DASHDOTDOT: pen.setStyle(Qt::DashDotDotLine); break;
    default: break;
    }
    const UINT cap = style & PS_ENDCAP_MASK, join = style & PS_JOIN_MASK;
    // Any cap or join value not matched here, zero included, gives round.
    pen.setCapStyle(cap == PS_ENDCAP_FLAT ? Qt::FlatCap : cap == PS_ENDCAP_SQUARE ? Qt::SquareCap : Qt::RoundCap);
    pen.setJoinStyle(join == PS_JOIN_BEVEL ? Qt::BevelJoin : join == PS_JOIN_MITER ? Qt::MiterJoin : Qt::RoundJoin);
    return pen;
}

QBrush MetafileCanvas::MakeBrush(UINT style, COLORREF color, int hatch)
{
    // Any style other than null or hatched, including pattern brushes, becomes a plain colour.
    if (style == BS_NULL)
        return Qt::NoBrush;
    if (style != BS_HATCHED)
        return QBrush(ToQColor(color));
    static constexpr Qt::BrushStyle kHatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                   Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    // A hatch index outside 0..5 falls back to a solid colour.
    return QBrush(ToQColor(color), hatch >= 0 && hatch < 6 ? kHatches[hatch] : Qt::SolidPattern);
}

void MetafileCanvas::PutObject(std::size_t index, Object object)
{
    // Indices at or beyond the cap are dropped silently, so m_taken is only indexed in range.
    if (index >= kMaxMetafileObjects)
        return;
    // An object already at this index is replaced.
    m_objects.insert_or_assign(index, std::move(object));
    m_taken[index / 64] |= std::uint64_t(1) << (index % 64);
}

std::size_t MetafileCanvas::FreeObjectIndex() const
{
    for (std::size_t word = 0; word < m_taken.size(); ++word) {
        // A word that is not all ones has a free slot; the count of trailing ones is the lowest
        // clear bit, so 0b0111 gives 3.
        if (~m_taken[word])
            return word * 64 + std::size_t(std::countr_one(m_taken[word]));
    }
    // When every slot is taken this returns the cap, which PutObject ignores.
    return kMaxMetafileObjects;
}

void MetafileCanvas::SelectObject(std::size_t index)
{
    const auto found = m_objects.find(index);
    // An unknown or deleted index leaves the selection unchanged.
    if (found == m_objects.end())
        return;
    const Object& o = found->second;
    switch (o.kind) {
    case Object::Kind::Pen: m_state.pen = o.pen; break;
    case Object::Kind::Brush: m_state.brush = o.brush; break;
    case Object::Kind::Font: m_state.font = o.font; break;
    case Object::Kind::Other: break;
    }
}

void MetafileCanvas::SelectStockObject(DWORD stock)
{
    static constexpr BYTE kBrushGreys[] = {255, 192, 128, 64, 0};
    // Stock brush indices up to BLACK_BRUSH pick from the grey table in order, from white to
    // black.
    if (stock <= BLACK_BRUSH)
        m_state.brush = MakeBrush(BS_SOLID, RGB(kBrushGreys[stock], kBrushGreys[stock], kBrushGreys[stock]), 0);
    else if (stock == NULL_BRUSH)
        m_state.brush = Qt::NoBrush;
    else if (stock == WHITE_PEN || stock == BLACK_PEN)
        m_state.pen = MakePen(PS_SOLID, 0, stock == WHITE_PEN ? 0xFFFFFF : 0);
    else if (stock == NULL_PEN)
        m_state.pen = Qt::NoPen;
    else if (stock >= 10 && stock <= DEFAULT_GUI_FONT)
        m_state.font = LOGFONT{};
}

void MetafileCanvas::DeleteObject(std::size_t index)
{
    // The slot's bit is cleared only when an object was actually removed.
    if (m_objects.erase(index))
        m_taken[index / 64] &= ~(std::uint64_t(1) << (index % 64));
}

void MetafileCanvas::SetWindowExt(QSizeF s)
{
    // A zero extent is ignored, so PageTransform never divides by zero.
    if (s.width() != 0 && s.height() != 0)
        m_state.windowExt = s;
}

void MetafileCanvas::SetViewportExt(QSizeF s)
{
    if (s.width() != 0 && s.height() != 0)
        m_state.viewportExt = s;
}

void MetafileCanvas::ModifyWorldTransform(const QTransform& t, int mode)
{
    switch (mode) {
    case 1: m_state.world.reset(); break;
    // QTransform applies the left factor first, so t acts before the existing world transform.
    case 2: m_state.world = t * m_state.world; break;
    case 3: m_state.world = m_state.world * t; break;
    case 4: m_state.world = t; break;
    default: break;
    }
}

QTransform MetafileCanvas::PageTransform() const
{
    const State& s = m_state;
    double sx = 1, sy = 1;
    // For WMF the window maps straight onto the picture: a window 2000 by 1000 on a 200 by 100
    // picture scales by 0.1. Mapping mode and viewport play no part.
    if (m_windowIsPicture) {
        sx = m_picture.width() / s.windowExt.width();
        sy = m_picture.height() / s.windowExt.height();
        return QTransform::fromTranslate(-s.windowOrg.x(), -s.windowOrg.y()) * QTransform::fromScale(sx, sy);
    }
    if (s.mapMode == MM_ISOTROPIC || s.mapMode == MM_ANISOTROPIC) {
        sx = s.viewportExt.width() / s.windowExt.width();
        sy = s.viewportExt.height() / s.windowExt.height();
        // The isotropic mode uses the smaller magnitude on both axes and keeps each sign, so sx 2
        // and sy -0.5 both become 0.5 in size, giving 0.5 and -0.5.
        if (s.mapMode == MM_ISOTROPIC) {
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
    } else if (const double units = UnitsPerInch(s.mapMode); units > 0) {
        // Fixed modes give 96 / units pixels per unit with y flipped; for MM_LOMETRIC that is 96 /
        // 254, about 0.378.
        sx = kDeviceDpi / units;
        sy = -sx;
    }
    // Order of steps: take off the window origin, scale, add the viewport origin, then map device
    // pixels to the picture.
    return QTransform::fromTranslate(-s.windowOrg.x(), -s.windowOrg.y()) * QTransform::fromScale(sx, sy)
           * QTransform::fromTranslate(s.viewportOrg.x(), s.viewportOrg.y()) * m_deviceToPicture;
}

bool MetafileCanvas::Prepare()
{
    const QTransform t = m_state.world * PageTransform();
    if (!t.isInvertible())
        return false;
    // The clip is held in picture pixels, and setClipPath maps through the current transform, so
    // the transform must be reset before the clip is set.
    m_painter.resetTransform();
    if (m_state.clip)
        m_painter.setClipPath(*m_state.clip);
    else
        m_painter.setClipping(false);
    m_painter.setTransform(t);
    return true;
}

void MetafileCanvas::IntersectClipRect(const QRectF& r)
{
    QPainterPath path;
    path.addRect(r.normalized());
    // The clip is stored already mapped, so later changes to the window, viewport or world
    // transform do not move it.
    path = (m_state.world * PageTransform()).map(path);
    // Successive rectangles intersect and narrow the clip; only ResetClip widens it again.
    m_state.clip = m_state.clip ? m_state.clip->intersected(path) : path;
}

void MetafileCanvas::SaveDC()
{
    if (m_saved.size() < kMaxSavedStates)
        m_saved.push_back(m_state);
}

void MetafileCanvas::RestoreDC(int level)
{
    // With 3 saved states, level -1 gives keep = 2, which restores the newest state and pops it;
    // level 1 gives keep = 0, which restores the oldest and empties the stack.
    const long long keep = level < 0 ? static_cast<long long>(m_saved.size()) + level : level - 1;
    // Level 0 and out-of-range levels change nothing.
    if (keep < 0 || keep >= static_cast<long long>(m_saved.size()))
        return;
    m_state = m_saved[static_cast<std::size_t>(keep)];
    m_saved.resize(static_cast<std::size_t>(keep));
}

void MetafileCanvas::Shape(const QPainterPath& path, bool fill)
{
    // Inside a path bracket, shapes are added to m_path and not drawn.
    if (m_inPath) {
        m_path.addPath(path);
        return;
    }
    if (!Prepare())
        return;
    m_painter.setPen(m_state.pen);
    m_painter.setBrush(fill ? m_state.brush : QBrush(Qt::NoBrush));
    m_painter.drawPath(path);
}

void MetafileCanvas::MoveTo(QPointF p)
{
    m_state.current = p;
    // Inside a path bracket, MoveTo starts a new subpath.
    if (m_inPath)
        m_path.moveTo(p);
}

void MetafileCanvas::LineTo(QPointF p)
{
    if (m_inPath) {
        m_path.lineTo(p);
    } else if (Prepare()) {
        m_painter.setPen(m_state.pen);
        m_painter.drawLine(m_state.current, p);
    }
    // The current position moves even when the line was not drawn.
    m_state.current = p;
}

void MetafileCanvas::Rectangle(const QRectF& r)
{
    QPainterPath path;
    path.addRect(r.normalized());
    Shape(path, true);
}

void MetafileCanvas::RoundRect(const QRectF& r, QSizeF corner)
{
    QPainterPath path;
    // The corner size is the ellipse's full width and height, while Qt takes radii, so both are
    // halved.
    path.addRoundedRect(r.normalized(), std::abs(corner.width()) / 2, std::abs(corner.height()) / 2);
    Shape(path, true);
}

void MetafileCanvas::Ellipse(const QRectF& r)
{
    QPainterPath path;
    path.addEllipse(r.normalized());
    Shape(path, true);
}

void MetafileCanvas::Arc(const QRectF& box, QPointF start, QPointF end, ArcKind kind)
{
    const QRectF r = box.normalized();
    const QPointF c = r.center();
    // Angles counter-clockwise from three o'clock, as the radials through the points give them.
    const auto angle = [&](QPointF p) { return std::atan2(c.y() - p.y(), p.x() - c.x()) * 180 / M_PI; };
    const double a0 = angle(start);
    double sweep = angle(end) - a0;
    // The sweep lies in (0, 360]: a start at 90 and an end at 0 give 270, and equal angles give a
    // full turn.
    if (sweep <= 0)
        sweep += 360;
    QPainterPath path;
    // A pie starts at the centre, so closing the path draws both radii; a chord closes with the
    // straight line between the arc's ends.
    if (kind == ArcKind::Pie)
        path.moveTo(c);
    else
        path.arcMoveTo(r, a0);
    path.arcTo(r, a0, sweep);
    if (kind != ArcKind::Arc)
        path.closeSubpath();
    // A plain arc is stroked only.
    Shape(path, kind != ArcKind::Arc);
}

void MetafileCanvas::Polygon(const QPolygonF& points)
{
    QPainterPath path;
    path.setFillRule(m_state.fillRule);
    path.addPolygon(points);
    path.closeSubpath();
    Shape(path, true);
}

void MetafileCanvas::Polyline(const QPolygonF& points)
{
    QPainterPath path;
    path.addPolygon(points);
    // A polyline is neither closed nor filled.
    Shape(path, false);
}

void MetafileCanvas::PolyPolygon(const std::vector<QPolygonF>& polygons)
{
    QPainterPath path;
    path.setFillRule(m_state.fillRule);
    for (const QPolygonF& p : polygons) {
        path.addPolygon(p);
        path.closeSubpath();
    }
    Shape(path, true);
}

void MetafileCanvas::PolyBezier(const QPolygonF& points, bool fromCurrent)
{
    QPainterPath path;
    qsizetype i = 0;
    // With fromCurrent, every point belongs to a control triple starting at the current position;
    // otherwise the first point is the start. An empty list starts at the current position.
    // Trailing points short of a triple are ignored.
    path.moveTo(fromCurrent || points.isEmpty() ? m_state.current : points[i++]);
    for (; i + 2 < points.size(); i += 3)
        path.cubicTo(points[i], points[i + 1], points[i + 2]);
    if (fromCurrent) {
        m_state.current = path.currentPosition();
        if (m_inPath) {
            // The curve starts at the current position, which is where m_path ends, so it
            // continues the open figure.
            m_path.connectPath(path);
            return;
        }
    }
    Shape(path, false);
}

void MetafileCanvas::PolylineTo(const QPolygonF& points)
{
    // Each point goes through LineTo, so inside a path the points extend it; outside, each segment
    // is drawn separately.
    for (const QPointF& p : points)
        LineTo(p);
}

void MetafileCanvas::SetPixel(QPointF p, COLORREF c)
{
    if (!Prepare())
        return;
    // The pixel is one logical unit square, so it scales with the transform.
    m_painter.fillRect(QRectF(p, QSizeF(1, 1)), ToQColor(c));
}

void MetafileCanvas::Text(QPointF at, const QString& text, UINT options, const QRectF& box)
{
    if (!Prepare())
        return;
    // The opaque box is filled even when the text is empty or fonts are unavailable.
    if ((options & ETO_OPAQUE) && !box.isNull())
        m_painter.fillRect(box.normalized(), ToQColor(m_state.bkColor));
    if (text.isEmpty() || !CanDrawText())
        return;
    const UINT align = m_state.textAlign;
    const QPointF origin = (align & TA_UPDATECP) ? m_state.current : at;
    const QFont font = LogFontToQFont(m_state.font);
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text);
    double x = 0, y = 0;
    // TA_CENTER includes the TA_RIGHT bit, so the full-mask test must come first; the same holds
    // for TA_BASELINE and TA_BOTTOM.
    if ((align & TA_CENTER) == TA_CENTER)
        x = -width / 2;
    else if (align & TA_RIGHT)
        x = -width;
    if ((align & TA_BASELINE) == TA_BASELINE)
        y = 0;
    else if (align & TA_BOTTOM)
        y = -metrics.descent();
    else
        y = metrics.ascent();
    m_painter.save();
    if ((options & ETO_CLIPPED) && !box.isNull())
        m_painter.setClipRect(box.normalized(), Qt::IntersectClip);
    m_painter.translate(origin);
    // Escapement turns the line counter-clockwise, in tenths of a degree.
    m_painter.rotate(-m_state.font.lfEscapement / 10.0);
    // The background spans the line from its top to below the descent, over the text's advance
    // width.
    const QRectF line(x, y - metrics.ascent(), width, metrics.height());
    if (m_state.bkMode == OPAQUE)
        m_painter.fillRect(line, ToQColor(m_state.bkColor));
    m_painter.setFont(font);
    m_painter.setPen(ToQColor(m_state.textColor));
    m_painter.drawText(QPointF(x, y), text);
    // Restoring drops the text clip, translation and rotation.
    m_painter.restore();
    if (align & TA_UPDATECP)
        m_state.current = origin + QPointF(align & TA_RIGHT ? -width : width, 0);
}

void MetafileCanvas::PatternFill(const QRectF& r, DWORD rop)
{
    if (!Prepare())
        return;
    // Other raster operations fill with the brush, and with no brush they draw nothing.
    if (rop == WHITENESS || rop == BLACKNESS)
        m_painter.fillRect(r.normalized(), rop == WHITENESS ? Qt::white : Qt::black);
    else if (m_state.brush.style() != Qt::NoBrush)
        m_painter.fillRect(r.normalized(), m_state.brush);
}

void MetafileCanvas::Image(const QRectF& dest, const QImage& image, const QRectF& source)
{
    const QRectF src = source.normalized();
    // Only the part of the source inside the bitmap is drawn, into its share of the target.
    const QRectF part = src.intersected(QRectF(image.rect()));
    // A null image, a source wholly outside the bitmap, or an unusable transform draws nothing.
    if (image.isNull() || part.isEmpty() || !Prepare())
        return;
    const QRectF d = dest.normalized();
    // A 100-wide source into a 200-wide destination gives sx = 2, so a part starting at source x
    // 10 lands at d.left() + 20.
    const double sx = d.width() / src.width(), sy = d.height() / src.height();
    // Negative extents mirror the picture; the offsets then count from the other side.
    const bool mirrorX = dest.width() < 0, mirrorY = dest.height() < 0;
    // Mirrored, the offset counts from the far side: with source 0..100 and part 0..80, left is
    // 20.
    const double left = mirrorX ? src.right() - part.right() : part.left() - src.left();
    const double top = mirrorY ? src.bottom() - part.bottom() : part.top() - src.top();
    const QRectF target(d.left() + left * sx, d.top() + top * sy, part.width() * sx, part.height() * sy);
    // toAlignedRect rounds the part outward to whole pixels before copying.
    m_painter.drawImage(target, image.copy(part.toAlignedRect()).mirrored(mirrorX, mirrorY));
}

void MetafileCanvas::BeginPath()
{
    m_inPath = true;
    m_path = QPainterPath();
    m_path.setFillRule(m_state.fillRule);
    // The fill rule comes from the state at BeginPath, and the path starts at the current
    // position.
    m_path.moveTo(m_state.current);
}

void MetafileCanvas::FillPath(bool stroke, bool fill)
{
    // The path is taken and cleared first, so path mode ends even when Prepare fails.
    const QPainterPath path = m_path;
    m_inPath = false;
    m_path = QPainterPath();
    if (!Prepare())
        return;
    m_painter.setPen(stroke ? m_state.pen : QPen(Qt::NoPen));
    m_painter.setBrush(fill ? m_state.brush : QBrush(Qt::NoBrush));
    m_painter.drawPath(path);
}

// The device context's text, state drawing, pictures and paths.
#include "platform/gdi/DC.h"

#include "platform/gdi/GdiColor.h"
#include "platform/gdi/TextLayout.h"

#include <QPaintDevice>

#include <cmath>

namespace {

QPainter::CompositionMode BlitMode(DWORD rop)
{
    switch (rop) {
    case SRCPAINT: return QPainter::RasterOp_SourceOrDestination;
    case SRCAND: return QPainter::RasterOp_SourceAndDestination;
    case SRCINVERT: return QPainter::RasterOp_SourceXorDestination;
    default: return QPainter::CompositionMode_Source;
    }
}

// The rectangle an extent covers: a negative one runs from the origin leftwards or upwards.
QRect SpanRect(int x, int y, int width, int height)
{
    return QRect(width < 0 ? x + width : x, height < 0 ? y + height : y, std::abs(width), std::abs(height));
}

} // namespace

// ---- Text ---------------------------------------------------------------------------------

const QFont& CDC::CurrentFont() const
{
    // With no font object selected, text uses the stock system font rather than the font held in
    // the state, so the state's default QFont is never drawn with.
    if (!m_state.fontObject)
        return static_cast<CFont*>(GetStockObject(SYSTEM_FONT))->ToQFont();
    return m_state.font;
}

QFontMetrics CDC::FontMetrics() const
{
    // With a device, the metrics follow that device's resolution; without one, Qt's default
    // resolution is used, which is how a context without a device can still measure text.
    return m_device ? QFontMetrics(CurrentFont(), m_device) : QFontMetrics(CurrentFont());
}

CSize CDC::GetTextExtent(const QString& text) const
{
    const QFontMetrics fm = FontMetrics();
    return CSize(fm.horizontalAdvance(text), fm.height());
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* tm) const
{
    if (!tm)
        return FALSE;
    const QFont& font = CurrentFont();
    const QFontMetrics fm = FontMetrics();
    tm->tmAscent = fm.ascent();
    tm->tmDescent = fm.descent();
    tm->tmHeight = fm.ascent() + fm.descent();
    // The em is the font's pixel size when it has one; otherwise the line height, which leaves no
    // internal leading.
    const int em = font.pixelSize() > 0 ? font.pixelSize() : fm.height();
    tm->tmInternalLeading = std::max(0, tm->tmHeight - em);
    tm->tmExternalLeading = std::max(0, fm.leading());
    // The average of the Latin letters, as the system gives it for CJK faces too (whose own
    // average is a full-width character).
    static const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Adding 26 before dividing by the 52 letters rounds to the nearest whole pixel: an advance of
    // 390 gives (390 + 26) / 52 = 8, where plain division would give 7.
    tm->tmAveCharWidth = (fm.horizontalAdvance(alphabet) + 26) / 52;
    tm->tmMaxCharWidth = fm.maxWidth();
    tm->tmWeight = font.weight();
    tm->tmItalic = font.italic() ? 1 : 0;
    tm->tmUnderlined = font.underline() ? 1 : 0;
    tm->tmStruckOut = font.strikeOut() ? 1 : 0;
    return TRUE;
}

void CDC::DrawTextLine(int x, int baseline, const QString& text, int underlineIndex)
{
    m_painter->drawText(QPoint(x, baseline), text);
    // The underline marks one character, such as the one after a prefix sign; an index of -1 or
    // one past the text draws none.
    if (underlineIndex >= 0 && underlineIndex < text.size()) {
        const QFontMetrics fm = FontMetrics();
        const int x0 = x + fm.horizontalAdvance(text.left(underlineIndex));
        const int w = fm.horizontalAdvance(text.at(underlineIndex));
        // The underline sits at least one pixel below the baseline and is at least one pixel
        // thick, even when the font reports zero.
        const int y = baseline + std::max(1, fm.underlinePos());
        m_painter->fillRect(QRect(x0, y, w, std::max(1, fm.lineWidth())), ToQColor(m_state.textColor));
    }
}

// Sets the painter up for text: the font, the text colour, plain painting.
void CDC::BeginText()
{
    // Every caller must pair this with m_painter->restore(), which brings back the pen, font and
    // composition mode set for drawing.
    m_painter->save();
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->setFont(CurrentFont());
    m_painter->setPen(ToQColor(m_state.textColor));
}

BOOL CDC::TextOut(int x, int y, const QString& text)
{
    if (!Active())
        return FALSE;
    const QFontMetrics fm = FontMetrics();
    const int width = fm.horizontalAdvance(text);
    BeginText();
    // y is the top of the text, not its baseline, so the line is drawn at the ascent below the
    // translated origin.
    m_painter->translate(x, y);
    if (m_state.escapement != 0)
        m_painter->rotate(-m_state.escapement / 10.0);
    if (m_state.bkMode == OPAQUE)
        m_painter->fillRect(QRect(0, 0, width, fm.ascent() + fm.descent()), ToQColor(m_state.bkColor));
    DrawTextLine(0, fm.ascent(), text, -1);
    m_painter->restore();
    return TRUE;
}

int CDC::DrawText(const QString& text, const RECT* rect, UINT format)
{
    CRect r(*rect);
    // A constant rectangle cannot be written back, so DT_CALCRECT is dropped and the text is drawn
    // into a copy.
    return DrawText(text, &r, format & ~DT_CALCRECT);
}

int CDC::DrawText(const QString& text, RECT* rect, UINT format)
{
    if (!rect)
        return 0;
    const QFontMetrics fm = FontMetrics();
    const CRect r(*rect);
    const TextLayout layout = LayoutDrawText(text, format, r.Width(), fm);
    const int lineHeight = fm.height();
    const int total = lineHeight * static_cast<int>(layout.lines.size());
    if (format & DT_CALCRECT) {
        // Only right and bottom change: the rectangle keeps its top-left corner and takes the
        // widest line and the height of all lines.
        rect->right = rect->left + layout.maxWidth;
        rect->bottom = rect->top + total;
        return total;
    }
    int top = r.top;
    const bool single = (format & DT_SINGLELINE) != 0;
    // Vertical placement only applies to a single line; e.g. top 10, bottom 40 and a line height
    // of 16 put the line at 10 + (30 - 16) / 2 = 17.
    if (single && (format & DT_VCENTER))
        top = r.top + (r.Height() - lineHeight) / 2;
    else if (single && (format & DT_BOTTOM))
        top = r.bottom - lineHeight;
    if (Active()) {
        BeginText();
        if (!(format & DT_NOCLIP))
            m_painter->setClipRect(r.ToQRect(), Qt::IntersectClip);
        int y = top;
        for (const TextLayoutLine& line : layout.lines) {
            int x = r.left;
            if (format & DT_CENTER)
                x = r.left + (r.Width() - line.width) / 2;
            else if (format & DT_RIGHT)
                x = r.right - line.width;
            if (m_state.bkMode == OPAQUE)
                m_painter->fillRect(QRect(x, y, line.width, lineHeight), ToQColor(m_state.bkColor));
            DrawTextLine(x, y + fm.ascent(), line.text, line.underline);
            y += lineHeight;
        }
        m_painter->restore();
    }
    // For the example above this returns 17 + 16 - 10 = 23, the distance from the rectangle's top
    // to the text's bottom.
    return single && (format & (DT_VCENTER | DT_BOTTOM)) ? top + total - r.top : total;
}

// ---- State drawing ------------------------------------------------------------------------

BOOL CDC::DrawState(CPoint pt, CSize size, const QString& text, UINT flags, BOOL prefixText, int length, CBrush* brush)
{
    const QString shown = length >= 0 ? text.left(length) : text;
    // The low four bits hold the DST_ kind; prefix signs are read only for DST_PREFIXTEXT or when
    // prefixText asks for them.
    const UINT format = DT_SINGLELINE | DT_LEFT | DT_TOP | (prefixText || (flags & 0x000F) == DST_PREFIXTEXT ? 0 : DT_NOPREFIX);
    // A zero or negative size is replaced by the text's own size, measured with DT_CALCRECT from a
    // rectangle at 0,0.
    if (size.cx <= 0 || size.cy <= 0) {
        CRect calc(0, 0, 0, 0);
        DrawText(shown, &calc, format | DT_CALCRECT);
        size = calc.Size();
    }
    if (size.cx <= 0 || size.cy <= 0)
        return FALSE;
    // The text is drawn into a transparent picture, which then gets the state's treatment.
    QImage picture(size.cx, size.cy, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        // The temporary context lives only in this block, so it is gone before the picture is
        // read; it gets this context's font and text colour, transparent background.
        CDC tmp;
        tmp.Attach(&picture);
        if (m_state.fontObject)
            tmp.SelectObject(m_state.fontObject);
        tmp.SetBkMode(TRANSPARENT);
        tmp.SetTextColor(m_state.textColor);
        const CRect box(0, 0, size.cx, size.cy);
        tmp.DrawText(shown, &box, format);
    }
    return DrawStatePicture(pt, picture, flags, brush, true);
}

BOOL CDC::DrawState(CPoint pt, CSize size, const QImage& image, UINT flags, CBrush* brush)
{
    if (image.isNull())
        return FALSE;
    // Every picture is brought to premultiplied ARGB so the pixel loops below can read each pixel
    // as a QRgb; a given size crops it from the top-left corner.
    QImage picture = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (size.cx > 0 && size.cy > 0 && (size.cx != picture.width() || size.cy != picture.height()))
        picture = picture.copy(0, 0, size.cx, size.cy);
    return DrawStatePicture(pt, picture, flags, brush, false);
}

BOOL CDC::DrawStatePicture(CPoint pt, QImage picture, UINT flags, CBrush* brush, bool shapeByAlpha)
{
    if (!Active())
        return FALSE;
    // The shape: drawn pixels of text, non-white pixels of a picture.
    auto inShape = [&](QRgb p) {
        // Text pictures start transparent, so any drawn pixel counts; other pictures drop fully
        // transparent and pure white pixels.
        return shapeByAlpha ? qAlpha(p) > 0 : qAlpha(p) > 0 && (p & 0x00FFFFFF) != 0x00FFFFFF;
    };
    auto shapeIn = [&](COLORREF color) {
        QImage mask(picture.size(), QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        const QRgb c = ToQColor(color).rgba();
        for (int y = 0; y < picture.height(); ++y) {
            const auto* src = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            auto* dst = reinterpret_cast<QRgb*>(mask.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                if (inShape(src[x]))
                    dst[x] = c;
        }
        return mask;
    };
    m_painter->save();
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (flags & DSS_DISABLED) {
        // The highlight copy goes one pixel down and right, then the shadow copy is drawn over it,
        // leaving highlight only where the shadow does not cover.
        m_painter->drawImage(QPoint(pt.x + 1, pt.y + 1), shapeIn(GetSysColor(COLOR_3DHILIGHT)));
        m_painter->drawImage(pt.ToQPoint(), shapeIn(GetSysColor(COLOR_3DSHADOW)));
    } else if (flags & DSS_MONO) {
        m_painter->drawImage(pt.ToQPoint(), shapeIn(brush ? brush->Color() : m_state.textColor));
    } else {
        if (flags & DSS_UNION) {
            // Every other pixel takes the brush's colour: the picture shows faded.
            const QRgb c = ToQColor(brush ? brush->Color() : RGB(255, 255, 255)).rgba();
            for (int y = 0; y < picture.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
                // Starting each row at x = y & 1 gives a checkerboard; text pictures keep their
                // transparent pixels untouched, other pictures have every second pixel replaced.
                for (int x = (y & 1); x < picture.width(); x += 2)
                    if (!shapeByAlpha || qAlpha(row[x]) > 0)
                        row[x] = c;
            }
        }
        m_painter->drawImage(pt.ToQPoint(), picture);
    }
    m_painter->restore();
    return TRUE;
}

// ---- Pictures -----------------------------------------------------------------------------

void CDC::BlitImage(const QRect& dst, const QImage& src, const QRect& srcRect, DWORD rop, bool mirrorX, bool mirrorY)
{
    if (!Active() || dst.isEmpty() || srcRect.isEmpty())
        return;
    // Only the part of the source inside the image is copied, and the destination shrinks to
    // match: a source from -2 that is 10 wide on an 8-wide image, drawn 20 wide, gives fx 2, left
    // 4 and width 16.
    const QRect inside = srcRect.intersected(src.rect());
    if (inside.isEmpty())
        return;
    // The destination part that matches the source part inside the picture.
    const double fx = double(dst.width()) / srcRect.width(), fy = double(dst.height()) / srcRect.height();
    double left = (inside.left() - srcRect.left()) * fx, top = (inside.top() - srcRect.top()) * fy;
    const double w = inside.width() * fx, h = inside.height() * fy;
    if (mirrorX)
        left = dst.width() - left - w;
    if (mirrorY)
        top = dst.height() - top - h;
    QImage piece = src.copy(inside);
    if (mirrorX || mirrorY)
        piece = piece.mirrored(mirrorX, mirrorY);
    m_painter->save();
    m_painter->setCompositionMode(BlitMode(rop));
    // Smoothing is off so stretched pixels stay sharp squares, as the system's stretching gives
    // them.
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    m_painter->drawImage(QRectF(dst.left() + left, dst.top() + top, w, h), piece);
    m_painter->restore();
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop)
{
    return StretchBlt(x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, int srcWidth, int srcHeight,
                     DWORD rop)
{
    // These operations use no source, so they go to PatBlt even when src is null.
    if (rop == PATCOPY || rop == PATINVERT || rop == DSTINVERT || rop == BLACKNESS || rop == WHITENESS)
        return PatBlt(x, y, width, height, rop);
    if (!Active() || !src)
        return FALSE;
    QImage* image = src->GetImage();
    if (!image)
        return FALSE;
    CPoint s(xSrc, ySrc);
    // The source image holds device pixels, so only the source origin is turned from the source's
    // logical coordinates into device ones.
    src->LPtoDP(&s);
    // A negative extent runs from its origin leftwards or upwards; opposite signs mirror.
    const QRect dst = SpanRect(x, y, width, height);
    const QRect from = SpanRect(s.x, s.y, srcWidth, srcHeight);
    // Opposite signs between destination and source extent mirror that axis; equal signs, even
    // both negative, do not.
    BlitImage(dst, *image, from, rop, (width < 0) != (srcWidth < 0), (height < 0) != (srcHeight < 0));
    return TRUE;
}

BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop)
{
    if (!Active())
        return FALSE;
    // normalized() turns a negative width or height into a rectangle running leftwards or upwards
    // from the given corner.
    const QRect r = QRect(x, y, width, height).normalized();
    m_painter->save();
    switch (rop) {
    case PATCOPY:
        m_painter->setCompositionMode(QPainter::CompositionMode_Source);
        m_painter->fillRect(r, m_state.brush);
        break;
    case PATINVERT:
        m_painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        m_painter->fillRect(r, m_state.brush);
        break;
    case DSTINVERT:
        m_painter->setCompositionMode(QPainter::RasterOp_NotDestination);
        // NotDestination ignores the fill colour; white only gives fillRect something to draw.
        m_painter->fillRect(r, Qt::white);
        break;
    case BLACKNESS:
    case WHITENESS:
        m_painter->setCompositionMode(QPainter::CompositionMode_Source);
        m_painter->fillRect(r, rop == BLACKNESS ? Qt::black : Qt::white);
        break;
    // Any other operation draws nothing but still reports success.
    default: break;
    }
    m_painter->restore();
    return TRUE;
}

BOOL CDC::DrawImage(const RECT* rect, const QImage& image)
{
    if (!rect || image.isNull() || !Active())
        return FALSE;
    m_painter->save();
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    m_painter->drawImage(CRect(*rect).ToQRect(), image);
    m_painter->restore();
    return TRUE;
}

// ---- Paths --------------------------------------------------------------------------------

BOOL CDC::BeginPath()
{
    // Starting a path throws away any path begun or finished before.
    m_path = QPainterPath();
    m_pathOpen = true;
    m_pathReady = false;
    return TRUE;
}

BOOL CDC::EndPath()
{
    if (!m_pathOpen)
        return FALSE;
    m_pathOpen = false;
    m_pathReady = true;
    return TRUE;
}

BOOL CDC::AbortPath()
{
    m_path = QPainterPath();
    m_pathOpen = m_pathReady = false;
    return TRUE;
}

BOOL CDC::CloseFigure()
{
    if (!m_pathOpen)
        return FALSE;
    m_path.closeSubpath();
    return TRUE;
}

BOOL CDC::FillPath()
{
    // Filling needs a path closed by EndPath; afterwards AbortPath clears it, so each finished
    // path is drawn once.
    if (!m_pathReady)
        return FALSE;
    FillWithBrush(m_path, m_state.brush, m_state.brushHatched);
    return AbortPath();
}

BOOL CDC::StrokeAndFillPath()
{
    if (!m_pathReady)
        return FALSE;
    FillWithBrush(m_path, m_state.brush, m_state.brushHatched);
    // The fill comes first so the outline is drawn over it.
    StrokeWide(m_path);
    return AbortPath();
}

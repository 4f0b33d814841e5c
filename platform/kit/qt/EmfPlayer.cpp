// Enhanced metafile records: each is a 32-bit type and size followed by 32-bit values (or
// 16-bit points in the compact polygon records). Offsets to bitmaps and strings count from
// the start of the record.
#include "platform/kit/qt/MetafilePlayers.h"

#include <cmath>
#include <cstring>

namespace {

// An object index with this top bit set names a stock object; the rest of the bits give its
// number.
constexpr DWORD kStockObject = 0x80000000;

// The values of one record after its type and size; a read past the record leaves `ok` false.
class Values {
public:
    // The reader starts past the record's type and size.
    explicit Values(const ByteReader& record) : m_in(record) { m_in.Seek(8); }

    // Once any read has failed, later reads are skipped and return 0, so a short record leaves
    // zeros and Ok() false and is never read beyond.
    LONG L()
    {
        DWORD v = 0;
        m_ok = m_ok && m_in.ReadLE32(v);
        return static_cast<LONG>(v);
    }
    DWORD U() { return static_cast<DWORD>(L()); }
    float F()
    {
        const DWORD v = U();
        float f = 0;
        std::memcpy(&f, &v, sizeof f);
        // Non-finite floats become 0 so they cannot spread into transforms.
        return std::isfinite(f) ? f : 0.0f;
    }
    // x is read in its own statement because the order in which function arguments are evaluated
    // is unspecified.
    QPointF Point() { const double x = L(); return {x, double(L())}; }
    QRectF Rect()
    {
        const double l = L(), t = L(), r = L(), b = L();
        return QRectF(QPointF(l, t), QPointF(r, b));
    }
    QPolygonF Points(std::size_t n, bool compact)
    {
        QPolygonF p;
        // Counts larger than the remaining bytes can hold fail before anything is allocated: 4
        // bytes a point when compact, 8 otherwise. This check also lets the compact reads below
        // always succeed.
        if (n > m_in.Remaining() / (compact ? 4 : 8)) {
            m_ok = false;
            return p;
        }
        for (std::size_t i = 0; i < n; ++i) {
            WORD x = 0, y = 0;
            if (compact && m_in.ReadLE16(x) && m_in.ReadLE16(y))
                p.append(QPointF(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)));
            else if (!compact)
                p.append(Point());
        }
        return p;
    }
    void Skip(std::size_t n) { m_ok = m_ok && m_in.Skip(n); }
    std::size_t Remaining() const { return m_in.Remaining(); }
    bool Ok() const { return m_ok; }

private:
    ByteReader m_in;
    bool m_ok = true;
};

// A bitmap given by header and pixel offsets and sizes inside the record; null when absent or
// outside the record.
QImage RecordDib(const ByteReader& record, DWORD offBmi, DWORD cbBmi, DWORD offBits, DWORD cbBits)
{
    const std::uint64_t size = record.Size();
    // Offsets and sizes are summed in 64 bits so that a large offset cannot wrap past the check. A
    // bitmap with no header is absent; pixel data of size 0 is allowed.
    if (cbBmi == 0 || std::uint64_t{offBmi} + cbBmi > size || std::uint64_t{offBits} + cbBits > size)
        return {};
    return MetafileDib(record, offBmi, offBits);
}

void PlayShape(DWORD type, Values& v, MetafileCanvas& canvas)
{
    // The 16-bit shape types are mapped onto the 32-bit ones by their offset from
    // EMR_POLYBEZIER16, since both sets run in the same order; EMR_POLYGON16 becomes EMR_POLYGON.
    const bool compact = type >= EMR_POLYBEZIER16;
    const DWORD kind = compact ? type - EMR_POLYBEZIER16 + EMR_POLYBEZIER : type;
    v.Rect();   // bounds
    if (kind == EMR_POLYPOLYLINE || kind == EMR_POLYPOLYGON) {
        const DWORD polys = v.U();
        v.U();   // total points
        // Each polygon's count is a value of the record: more than it holds is damage.
        if (polys > v.Remaining() / 4)
            return v.Skip(SIZE_MAX);
        std::vector<DWORD> counts(polys);
        for (DWORD& c : counts)
            c = v.U();
        std::vector<QPolygonF> shapes;
        for (DWORD c : counts)
            shapes.push_back(v.Points(c, compact));
        if (kind == EMR_POLYPOLYGON) {
            canvas.PolyPolygon(shapes);
        } else {
            for (const QPolygonF& s : shapes)
                canvas.Polyline(s);
        }
        return;
    }
    const QPolygonF points = v.Points(v.U(), compact);
    switch (kind) {
    case EMR_POLYBEZIER: canvas.PolyBezier(points, false); break;
    case EMR_POLYGON: canvas.Polygon(points); break;
    case EMR_POLYLINE: canvas.Polyline(points); break;
    case EMR_POLYBEZIERTO: canvas.PolyBezier(points, true); break;
    // Only EMR_POLYLINETO reaches the default.
    default: canvas.PolylineTo(points); break;
    }
}

// False when the record's bitmap is damaged.
bool PlayBitmap(DWORD type, const ByteReader& record, Values& v, MetafileCanvas& canvas)
{
    v.Rect();   // bounds
    if (type == EMR_STRETCHDIBITS) {
        // StretchDIBits fields in order: destination, source origin, source size, bitmap offsets
        // and sizes, usage, raster operation, then destination size.
        const QPointF dst = v.Point(), src = v.Point();
        const double sw = v.L(), sh = v.L();
        const DWORD offBmi = v.U(), cbBmi = v.U(), offBits = v.U(), cbBits = v.U();
        v.U();   // colour usage
        v.U();   // raster operation
        const double dw = v.L(), dh = v.L();
        const QImage image = RecordDib(record, offBmi, cbBmi, offBits, cbBits);
        if (image.isNull())
            return false;
        canvas.Image(QRectF(dst, QSizeF(dw, dh)), image, MetafileSourceRect(image, src.x(), src.y(), sw, sh));
        return true;
    }
    // BitBlt and StretchBlt put the destination size and raster operation before the source
    // origin; only StretchBlt adds a source size, so BitBlt copies at the same size.
    const QPointF dst = v.Point();
    const double dw = v.L(), dh = v.L();
    const DWORD rop = v.U();
    const QPointF src = v.Point();
    v.Skip(24 + 4 + 4);   // source transform, background colour, colour usage
    const DWORD offBmi = v.U(), cbBmi = v.U(), offBits = v.U(), cbBits = v.U();
    double sw = dw, sh = dh;
    if (type == EMR_STRETCHBLT) {
        sw = v.L();
        sh = v.L();
    }
    const QRectF dest(dst, QSizeF(dw, dh));
    // A record without a source bitmap only paints the destination with its raster operation.
    if (cbBmi == 0) {
        canvas.PatternFill(dest, rop);
        return true;
    }
    const QImage image = RecordDib(record, offBmi, cbBmi, offBits, cbBits);
    if (image.isNull())
        return false;
    canvas.Image(dest, image, MetafileSourceRect(image, src.x(), src.y(), sw, sh));
    return true;
}

void PlayText(const ByteReader& record, Values& v, MetafileCanvas& canvas)
{
    v.Rect();   // bounds
    // Graphics mode and the two scales take 12 bytes and are not used.
    v.Skip(12);  // graphics mode and scales
    const QPointF at = v.Point();
    const DWORD chars = v.U(), offString = v.U(), options = v.U();
    const QRectF box = v.Rect();
    // A failed read returns here and fails playback through Ok() in PlayEmf; a string outside the
    // record only drops this text.
    if (!v.Ok() || std::uint64_t{offString} + std::uint64_t{chars} * 2 > record.Size())
        return;
    QString text(static_cast<qsizetype>(chars), Qt::Uninitialized);
    const BYTE* s = record.Data() + offString;
    for (DWORD i = 0; i < chars; ++i)
        text[i] = QChar(static_cast<char16_t>(s[2 * i] | (s[2 * i + 1] << 8)));
    canvas.Text(at, text, options, box);
}

MetafileCanvas::Object MakeObject(DWORD type, const ByteReader& record, Values& v)
{
    MetafileCanvas::Object o;
    switch (type) {
    case EMR_CREATEPEN: {
        // The pen width is the x of a point; the y that follows is skipped.
        const DWORD style = v.U();
        const double width = v.L();
        v.L();
        o.kind = MetafileCanvas::Object::Kind::Pen;
        o.pen = MetafileCanvas::MakePen(style, width, v.U());
        break;
    }
    case EMR_EXTCREATEPEN: {
        v.Skip(16);   // pattern bitmap
        const DWORD style = v.U();
        const double width = v.U();
        const DWORD brushStyle = v.U();
        const COLORREF color = v.U();
        o.kind = MetafileCanvas::Object::Kind::Pen;
        // A pen with a null brush style draws nothing, so it becomes a null pen.
        o.pen = MetafileCanvas::MakePen(brushStyle == BS_NULL ? PS_NULL : style, width, color);
        break;
    }
    case EMR_CREATEBRUSHINDIRECT: {
        const DWORD style = v.U();
        const COLORREF color = v.U();
        o.kind = MetafileCanvas::Object::Kind::Brush;
        o.brush = MetafileCanvas::MakeBrush(style, color, static_cast<int>(v.U()));
        break;
    }
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT: {
        v.U();   // colour usage
        const DWORD offBmi = v.U(), cbBmi = v.U(), offBits = v.U(), cbBits = v.U();
        // A pattern bitmap that cannot be read falls back to a gray brush, so selecting it still
        // fills.
        const QImage pattern = RecordDib(record, offBmi, cbBmi, offBits, cbBits);
        o.kind = MetafileCanvas::Object::Kind::Brush;
        o.brush = pattern.isNull() ? QBrush(Qt::gray) : QBrush(pattern);
        break;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
        LONG* numbers[] = {&o.font.lfHeight, &o.font.lfWidth, &o.font.lfEscapement, &o.font.lfOrientation,
                           &o.font.lfWeight};
        for (LONG* n : numbers)
            *n = v.L();
        // The eight style bytes come as two little-endian words: italic, underline, strike-out and
        // character set in the first, and pitch and family in the top byte of the second.
        const DWORD flags = v.U(), more = v.U();
        o.font.lfItalic = BYTE(flags), o.font.lfUnderline = BYTE(flags >> 8), o.font.lfStrikeOut = BYTE(flags >> 16);
        o.font.lfCharSet = BYTE(flags >> 24), o.font.lfPitchAndFamily = BYTE(more >> 24);
        // The face name's 32 UTF-16 units arrive two to a 32-bit value, low half first.
        for (int i = 0; i < 32; i += 2) {
            const DWORD pair = v.U();
            o.font.lfFaceName[i] = static_cast<char16_t>(pair & 0xFFFF);
            o.font.lfFaceName[i + 1] = static_cast<char16_t>(pair >> 16);
        }
        // The last unit is forced to 0 so that the name always ends within the array.
        o.font.lfFaceName[31] = 0;
        o.kind = MetafileCanvas::Object::Kind::Font;
        break;
    }
    // A palette record returns the default Object, so its index is still filled in the table.
    default: break;
    }
    return o;
}

} // namespace

bool PlayEmf(ByteReader& in, MetafileCanvas& canvas, const std::function<bool()>& cancelled)
{
    // The record cap bounds the work a file can cause, and cancellation is checked before each
    // record.
    for (std::size_t n = 0; n < kMaxMetafileRecords && in.Remaining() >= 8; ++n) {
        if (cancelled())
            return false;
        const std::size_t start = in.Tell();
        DWORD type = 0, size = 0;
        // A record must hold at least its type and size, be a multiple of 4 bytes and end within
        // the file; start is never past the end, so the subtraction cannot wrap.
        if (!in.ReadLE32(type) || !in.ReadLE32(size) || size < 8 || size % 4 != 0 || size > in.Size() - start)
            return false;
        const ByteReader record(in.Data() + start, size);
        // The outer reader moves to the next record whatever this record's handler reads, so
        // unknown types are simply passed over.
        in.Seek(start + size);
        Values v(record);
        switch (type) {
        case EMR_EOF: return true;
        case EMR_SETWINDOWEXTEX: {
            const QPointF e = v.Point();
            canvas.SetWindowExt(QSizeF(e.x(), e.y()));
            break;
        }
        case EMR_SETWINDOWORGEX: canvas.SetWindowOrg(v.Point()); break;
        case EMR_SETVIEWPORTEXTEX: {
            const QPointF e = v.Point();
            canvas.SetViewportExt(QSizeF(e.x(), e.y()));
            break;
        }
        case EMR_SETVIEWPORTORGEX: canvas.SetViewportOrg(v.Point()); break;
        case EMR_SETMAPMODE: canvas.SetMapMode(v.L()); break;
        case EMR_SETBKMODE: canvas.SetBkMode(v.L()); break;
        case EMR_SETPOLYFILLMODE: canvas.SetPolyFillMode(v.L()); break;
        case EMR_SETTEXTALIGN: canvas.SetTextAlign(v.U()); break;
        case EMR_SETTEXTCOLOR: canvas.SetTextColor(v.U()); break;
        case EMR_SETBKCOLOR: canvas.SetBkColor(v.U()); break;
        case EMR_SETPIXELV: {
            const QPointF p = v.Point();
            canvas.SetPixel(p, v.U());
            break;
        }
        case EMR_MOVETOEX: canvas.MoveTo(v.Point()); break;
        case EMR_LINETO: canvas.LineTo(v.Point()); break;
        case EMR_INTERSECTCLIPRECT: canvas.IntersectClipRect(v.Rect()); break;
        case EMR_EXTSELECTCLIPRGN:
            // Only the reset of the clip (no region, copy mode) is followed.
            if (v.U() == 0 && v.U() == 5)
                canvas.ResetClip();
            break;
        case EMR_SAVEDC: canvas.SaveDC(); break;
        case EMR_RESTOREDC: canvas.RestoreDC(v.L()); break;
        case EMR_SETWORLDTRANSFORM:
        case EMR_MODIFYWORLDTRANSFORM: {
            const double m11 = v.F(), m12 = v.F(), m21 = v.F(), m22 = v.F(), dx = v.F(), dy = v.F();
            canvas.ModifyWorldTransform(QTransform(m11, m12, m21, m22, dx, dy),
                                        type == EMR_SETWORLDTRANSFORM ? 4 : static_cast<int>(v.U()));
            break;
        }
        case EMR_SELECTOBJECT: {
            const DWORD index = v.U();
            if (index & kStockObject)
                canvas.SelectStockObject(index & ~kStockObject);
            else
                canvas.SelectObject(index);
            break;
        }
        case EMR_DELETEOBJECT: canvas.DeleteObject(v.U()); break;
        case EMR_CREATEPEN:
        case EMR_EXTCREATEPEN:
        case EMR_CREATEBRUSHINDIRECT:
        case EMR_CREATEMONOBRUSH:
        case EMR_CREATEDIBPATTERNBRUSHPT:
        case EMR_EXTCREATEFONTINDIRECTW:
        case EMR_CREATEPALETTE: {
            // Each creating record starts with the table index its object goes to.
            const DWORD index = v.U();
            canvas.PutObject(index, MakeObject(type, record, v));
            break;
        }
        case EMR_RECTANGLE: canvas.Rectangle(v.Rect()); break;
        case EMR_ELLIPSE: canvas.Ellipse(v.Rect()); break;
        case EMR_ROUNDRECT: {
            const QRectF r = v.Rect();
            const QPointF corner = v.Point();
            canvas.RoundRect(r, QSizeF(corner.x(), corner.y()));
            break;
        }
        case EMR_ARC:
        case EMR_CHORD:
        case EMR_PIE: {
            const QRectF box = v.Rect();
            const QPointF from = v.Point(), to = v.Point();
            canvas.Arc(box, from, to,
                       type == EMR_ARC   ? MetafileCanvas::ArcKind::Arc
                       : type == EMR_PIE ? MetafileCanvas::ArcKind::Pie
                                         : MetafileCanvas::ArcKind::Chord);
            break;
        }
        case EMR_POLYBEZIER:
        case EMR_POLYGON:
        case EMR_POLYLINE:
        case EMR_POLYBEZIERTO:
        case EMR_POLYLINETO:
        case EMR_POLYPOLYLINE:
        case EMR_POLYPOLYGON:
        case EMR_POLYBEZIER16:
        case EMR_POLYGON16:
        case EMR_POLYLINE16:
        case EMR_POLYBEZIERTO16:
        case EMR_POLYLINETO16:
        case EMR_POLYPOLYLINE16:
        case EMR_POLYPOLYGON16: PlayShape(type, v, canvas); break;
        case EMR_BEGINPATH: canvas.BeginPath(); break;
        case EMR_ENDPATH: canvas.EndPath(); break;
        case EMR_CLOSEFIGURE: canvas.CloseFigure(); break;
        case EMR_FILLPATH: canvas.FillPath(false, true); break;
        case EMR_STROKEANDFILLPATH: canvas.FillPath(true, true); break;
        case EMR_STROKEPATH: canvas.FillPath(true, false); break;
        case EMR_BITBLT:
        case EMR_STRETCHBLT:
        case EMR_STRETCHDIBITS:
            if (!PlayBitmap(type, record, v, canvas))
                return false;
            break;
        case EMR_EXTTEXTOUTW: PlayText(record, v, canvas); break;
        default: break;
        }
        // Any read past the end of a record counts as damage and stops playback.
        if (!v.Ok())
            return false;
    }
    // No end record within the file or the record cap: a damaged file.
    return false;
}

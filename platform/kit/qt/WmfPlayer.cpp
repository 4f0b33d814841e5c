// Windows metafile records: each is a size in 16-bit words, a function number and its
// parameters, most of them signed 16-bit values stored in reverse order (y before x,
// bottom-right before top-left).
#include "platform/kit/qt/MetafilePlayers.h"

#include "platform/gdi/Font.h"
#include "platform/kit/codecs/BmpCodec.h"
#include "platform/kit/qt/KitDraw.h"

#include <QStringDecoder>

namespace {

// Parameters of one record, read in order; a read past the record leaves `ok` false.
class Params {
public:
    // Copies the reader, so the caller's record keeps its own position; reads start at the
    // record's first parameter byte.
    explicit Params(const ByteReader& record) : m_in(record) {}

    // Reads one 16-bit word as signed, so 0xFFFF gives -1. Once m_ok is false no further read
    // happens and 0 comes back, so the rest of a short record reads as zeros until the caller
    // checks Ok().
    double S()
    {
        WORD v = 0;
        m_ok = m_ok && m_in.ReadLE16(v);
        return static_cast<std::int16_t>(v);
    }
    WORD U16()
    {
        WORD v = 0;
        m_ok = m_ok && m_in.ReadLE16(v);
        return v;
    }
    DWORD U32()
    {
        DWORD v = 0;
        m_ok = m_ok && m_in.ReadLE32(v);
        return v;
    }
    // The stream holds y before x; y is read into its own variable first because the reads must
    // follow the stream's order.
    QPointF YX()
    {
        const double y = S();
        return {S(), y};
    }
    // Bottom, right, top, left.
    QRectF Box()
    {
        // Initializers in one declaration run in order, so the four words are taken as stored:
        // bottom, right, top, left.
        const double b = S(), r = S(), t = S(), l = S();
        return QRectF(QPointF(l, t), QPointF(r, b));
    }
    QPolygonF Points(std::size_t n)
    {
        QPolygonF p;
        // Each point takes two 16-bit words, four bytes, so 3 points need 12. The count is checked
        // against the bytes left before any point is read, so a huge count fails at once.
        if (n * 4 > m_in.Remaining()) {
            m_ok = false;
            return p;
        }
        for (std::size_t i = 0; i < n; ++i) {
            // Here x is stored first, unlike YX. It goes into a variable because two S() calls in
            // one argument list would run in an unspecified order.
            const double x = S();
            p.append(QPointF(x, S()));
        }
        return p;
    }
    QByteArray Bytes(std::size_t n)
    {
        QByteArray b;
        if (n > m_in.Remaining()) {
            m_ok = false;
            return b;
        }
        // The bytes are copied out, then one padding byte more is passed over when n is odd,
        // keeping the next read on a 16-bit boundary: 5 bytes of text advance the reader by 6.
        b = QByteArray(reinterpret_cast<const char*>(m_in.Data() + m_in.Tell()), static_cast<qsizetype>(n));
        m_in.Skip(n + (n & 1));
        return b;
    }
    std::size_t Tell() const { return m_in.Tell(); }
    const ByteReader& Reader() const { return m_in; }
    bool Ok() const { return m_ok; }

private:
    ByteReader m_in;
    bool m_ok = true;
};

// Text in the code page of the font's character set. The default character set is taken as
// simplified Chinese, the code page of the systems this program's metafiles come from.
QString DecodeText(const QByteArray& bytes, BYTE charset)
{
    // Any character set not matched here is decoded as windows-1252.
    const char* name = charset == 136 ? "Big5"
                       : charset == 128 ? "Shift_JIS"
                       : charset == 129 ? "EUC-KR"
                       : charset == 134 || charset == 1 ? "GB18030"
                                                        : "windows-1252";
    QStringDecoder decoder(name);
    // When Qt has no such codec, each byte becomes one Latin-1 character.
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

LOGFONT ReadFont(Params& p)
{
    LOGFONT lf;
    // Five signed words come first, in the record's order: height, width, escapement, orientation
    // and weight. Eight single bytes follow them.
    lf.lfHeight = static_cast<LONG>(p.S());
    lf.lfWidth = static_cast<LONG>(p.S());
    lf.lfEscapement = static_cast<LONG>(p.S());
    lf.lfOrientation = static_cast<LONG>(p.S());
    lf.lfWeight = static_cast<LONG>(p.S());
    const QByteArray flags = p.Bytes(8);
    // Of the eight flag bytes only italic, underline, strike-out, character set (index 3) and
    // pitch-and-family (index 7) are used; bytes 4 to 6 are passed over.
    if (flags.size() == 8) {
        lf.lfItalic = BYTE(flags[0]), lf.lfUnderline = BYTE(flags[1]), lf.lfStrikeOut = BYTE(flags[2]);
        lf.lfCharSet = BYTE(flags[3]), lf.lfPitchAndFamily = BYTE(flags[7]);
    }
    // The face name is at most 32 bytes, fewer when the record ends sooner. It is cut at its first
    // zero byte and decoded in the font's own character set.
    const QByteArray face = p.Bytes(std::min<std::size_t>(32, p.Reader().Remaining()));
    SetFaceName(lf, DecodeText(face.left(static_cast<qsizetype>(qstrnlen(face.constData(), face.size()))), lf.lfCharSet));
    return lf;
}

} // namespace

QImage MetafileDib(const ByteReader& record, std::size_t header, std::size_t bits)
{
    // A fresh reader over the same bytes, so seeking here never moves the caller's reader.
    ByteReader in(record.Data(), record.Size());
    CxImage picture, settings;
    DibHeader h;
    std::vector<RGBQUAD> palette;
    if (!in.Seek(header) || !ReadDibHeader(in, h, picture) || !ReadDibPalette(in, h, palette, picture))
        return {};
    // Zero means the pixels follow the header and palette directly, wherever reading them stopped.
    if (bits == 0)
        bits = in.Tell();
    if (!DecodeDibBits(in, bits, h, palette, picture, settings, false))
        return {};
    return MakeBitmap(picture);
}

bool PlayWmf(ByteReader& in, MetafileCanvas& canvas, const std::function<bool()>& cancelled)
{
    // Each record needs at least its 6-byte header: a 32-bit word count and a 16-bit function. The
    // loop also stops after kMaxMetafileRecords records.
    for (std::size_t n = 0; n < kMaxMetafileRecords && in.Remaining() >= 6; ++n) {
        if (cancelled())
            return false;
        DWORD words = 0;
        WORD function = 0;
        const std::size_t start = in.Tell();
        // A record is at least 3 words, its own header, and must end within the file. For example,
        // words = 5 at start 100 spans bytes 100 to 109 and leaves 4 parameter bytes.
        if (!in.ReadLE32(words) || !in.ReadLE16(function) || words < 3 || words > in.Size() / 2
            || start + std::size_t{words} * 2 > in.Size())
            return false;
        // The view holds only the parameters, and the main reader moves to the next record before
        // they are parsed. A misread parameter therefore cannot shift where the next record
        // starts.
        const ByteReader record(in.Data() + start + 6, std::size_t{words} * 2 - 6);
        in.Seek(start + std::size_t{words} * 2);
        Params p(record);
        MetafileCanvas::Object object;
        // Every created object takes the lowest free slot, whether it is used or not.
        const bool creates = function == META_CREATEPENINDIRECT || function == META_CREATEBRUSHINDIRECT
                             || function == META_CREATEFONTINDIRECT || function == META_DIBCREATEPATTERNBRUSH
                             || function == META_CREATEPALETTE || function == META_CREATEPATTERNBRUSH
                             || function == META_CREATEREGION;
        switch (function) {
        case META_EOF: return true;
        case META_SAVEDC: canvas.SaveDC(); break;
        case META_RESTOREDC: canvas.RestoreDC(static_cast<int>(p.S())); break;
        case META_SETBKMODE: canvas.SetBkMode(p.U16()); break;
        case META_SETPOLYFILLMODE: canvas.SetPolyFillMode(p.U16()); break;
        case META_SETTEXTALIGN: canvas.SetTextAlign(p.U16()); break;
        case META_SETBKCOLOR: canvas.SetBkColor(p.U32()); break;
        case META_SETTEXTCOLOR: canvas.SetTextColor(p.U32()); break;
        case META_SETWINDOWORG: canvas.SetWindowOrg(p.YX()); break;
        case META_SETWINDOWEXT: {
            const QPointF e = p.YX();
            // The YX pair becomes a size: x is the width and y the height.
            canvas.SetWindowExt(QSizeF(e.x(), e.y()));
            break;
        }
        case META_MOVETO: canvas.MoveTo(p.YX()); break;
        case META_LINETO: canvas.LineTo(p.YX()); break;
        case META_RECTANGLE: canvas.Rectangle(p.Box()); break;
        case META_ELLIPSE: canvas.Ellipse(p.Box()); break;
        case META_ROUNDRECT: {
            // The corner ellipse's height is stored before its width, and both come ahead of the
            // box.
            const double h = p.S(), w = p.S();
            canvas.RoundRect(p.Box(), QSizeF(w, h));
            break;
        }
        case META_ARC:
        case META_PIE:
        case META_CHORD: {
            // Stored in reverse: the end point, then the start point, then the box. The canvas
            // takes them start first.
            const QPointF end = p.YX(), start2 = p.YX();
            const auto kind = function == META_ARC   ? MetafileCanvas::ArcKind::Arc
                              : function == META_PIE ? MetafileCanvas::ArcKind::Pie
                                                     : MetafileCanvas::ArcKind::Chord;
            canvas.Arc(p.Box(), start2, end, kind);
            break;
        }
        case META_POLYGON:
        case META_POLYLINE: {
            const QPolygonF points = p.Points(p.U16());
            if (function == META_POLYGON)
                canvas.Polygon(points);
            else
                canvas.Polyline(points);
            break;
        }
        case META_POLYPOLYGON: {
            // The polygon count comes first, then every polygon's point count, then all the
            // points. Each count takes two bytes, so a count larger than the record could hold is
            // refused before the vector is filled.
            std::vector<WORD> counts(p.U16());
            if (counts.size() * 2 > record.Size())
                return false;
            for (WORD& c : counts)
                c = p.U16();
            std::vector<QPolygonF> polygons;
            for (WORD c : counts)
                polygons.push_back(p.Points(c));
            canvas.PolyPolygon(polygons);
            break;
        }
        case META_SETPIXEL: {
            // The colour comes before the position in this record.
            const COLORREF c = p.U32();
            canvas.SetPixel(p.YX(), c);
            break;
        }
        case META_INTERSECTCLIPRECT: canvas.IntersectClipRect(p.Box()); break;
        case META_CREATEPENINDIRECT: {
            const WORD style = p.U16();
            const double width = p.S();
            // The pen's second width word is read and dropped; only the first one sets the width.
            p.S();
            object.kind = MetafileCanvas::Object::Kind::Pen;
            object.pen = MetafileCanvas::MakePen(style, width, p.U32());
            break;
        }
        case META_CREATEBRUSHINDIRECT: {
            const WORD style = p.U16();
            const COLORREF color = p.U32();
            object.kind = MetafileCanvas::Object::Kind::Brush;
            object.brush = MetafileCanvas::MakeBrush(style, color, p.U16());
            break;
        }
        case META_DIBCREATEPATTERNBRUSH: {
            object.kind = MetafileCanvas::Object::Kind::Brush;
            // The packed bitmap starts 4 bytes into the parameters, after their first two words.
            const QImage pattern = MetafileDib(record, 4, 0);
            if (pattern.isNull())
                return false;
            object.brush = QBrush(pattern);
            break;
        }
        case META_CREATEFONTINDIRECT:
            object.kind = MetafileCanvas::Object::Kind::Font;
            object.font = ReadFont(p);
            break;
        case META_CREATEPALETTE:
        case META_CREATEPATTERNBRUSH:
        // These objects are not drawn but still take a slot below, so the file's later object
        // numbers stay in step.
        case META_CREATEREGION: break;
        case META_SELECTOBJECT: canvas.SelectObject(p.U16()); break;
        case META_DELETEOBJECT: canvas.DeleteObject(p.U16()); break;
        case META_TEXTOUT: {
            const QByteArray text = p.Bytes(p.U16());
            // The length comes first, then the padded bytes, then the position. The text is
            // decoded in the character set of the font that is selected at this point.
            canvas.Text(p.YX(), DecodeText(text, canvas.Font().lfCharSet));
            break;
        }
        case META_EXTTEXTOUT: {
            const QPointF at = p.YX();
            const WORD count = p.U16(), options = p.U16();
            QRectF box;
            if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
                // Unlike the other rectangles here, this one is stored left, top, right, bottom.
                // It is present only when one of these two options is set.
                const double l = p.S(), t = p.S(), r = p.S(), b = p.S();
                box = QRectF(QPointF(l, t), QPointF(r, b));
            }
            canvas.Text(at, DecodeText(p.Bytes(count), canvas.Font().lfCharSet), options, box);
            break;
        }
        case META_PATBLT: {
            // Stored as the operation, height and width, then the y and x of the corner.
            const DWORD rop = p.U32();
            const double h = p.S(), w = p.S();
            const QPointF at = p.YX();
            canvas.PatternFill(QRectF(at, QSizeF(w, h)), rop);
            break;
        }
        case META_DIBBITBLT:
        case META_DIBSTRETCHBLT:
        case META_STRETCHDIB: {
            const DWORD rop = p.U32();
            // Without a bitmap the record is a pattern fill with one reserved word more.
            const bool noBitmap = function != META_STRETCHDIB && words == (function >> 8) + 3u;
            if (function == META_STRETCHDIB || noBitmap)
                p.U16();
            double sh = 0, sw = 0;
            if (function != META_DIBBITBLT) {
                sh = p.S();
                sw = p.S();
            }
            const QPointF src = p.YX();
            const double dh = p.S(), dw = p.S();
            const QPointF dst = p.YX();
            // A plain blit has no source size of its own and copies a source as large as its
            // destination.
            if (function == META_DIBBITBLT)
                sw = dw, sh = dh;
            const QRectF dest(dst, QSizeF(dw, dh));
            if (noBitmap) {
                canvas.PatternFill(dest, rop);
                break;
            }
            // The bitmap header starts where the parameters stop, and its pixels follow its
            // palette.
            const QImage image = MetafileDib(record, p.Tell(), 0);
            if (image.isNull())
                return false;
            canvas.Image(dest, image, MetafileSourceRect(image, src.x(), src.y(), sw, sh));
            break;
        }
        default: break;
        }
        // A read past the record's end in any case above fails the whole playback.
        if (!p.Ok())
            return false;
        if (creates) {
            // The new object goes to the lowest slot the canvas reports free. When that slot
            // reaches kMaxMetafileObjects, the file is refused.
            const std::size_t slot = canvas.FreeObjectIndex();
            if (slot >= kMaxMetafileObjects)
                return false;
            canvas.PutObject(slot, object);
        }
    }
    // No end record within the file or the record cap: a damaged file.
    return false;
}

/*
 * Reads EMF, placeable WMF and plain WMF files. The header gives the logical or device area and a
 * picture size, which is capped. The records are then played through MetafileCanvas onto a white
 * RGB32 QImage, which is copied into a bottom-up 24-bit CxImage at 96 dpi. A probe stops after the
 * size. Encoding wraps the picture in a single stretched-DIB record, as EMF, or as placeable WMF
 * when the target's extension is .wmf.
 */
#include "platform/kit/qt/MetafileCodec.h"

#include "platform/kit/codecs/BmpCodec.h"
#include "platform/kit/codecs/CodecHelpers.h"
#include "platform/kit/qt/MetafilePlayers.h"

#include <QImage>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>

namespace {

constexpr DWORD kPlaceableKey = 0x9AC6CDD7;
constexpr DWORD kEmfSignature = 0x464D4520;   // " EMF"
constexpr std::size_t kPlaceableSize = 22;
constexpr std::size_t kWmfHeaderSize = 18;
constexpr std::size_t kEmfHeaderSize = 108;
constexpr double kDpi = 96;
// The reference device our EMF files name: 960 pixels on 254 mm, that is 96 dots per inch.
constexpr LONG kDevicePixels = 960, kDeviceMillimetres = 254;

// What a file's header says about the picture before any record is played.
struct Layout {
    bool emf = false;
    std::size_t records = 0;   // offset of the first record
    QSizeF size;               // picture size before the cap
    QRectF window;             // WMF: the logical area shown; EMF: the device area shown
};

// Little-endian reads; S16 sign-extends its 16 bits.
std::int16_t S16(const BYTE* p) { return static_cast<std::int16_t>(p[0] | (p[1] << 8)); }
LONG L32(const BYTE* p) { return static_cast<LONG>(p[0] | (p[1] << 8) | (p[2] << 16) | (DWORD(p[3]) << 24)); }

bool IsWmfHeader(const BYTE* p)
{
    const WORD type = static_cast<WORD>(S16(p)), words = static_cast<WORD>(S16(p + 2)),
               version = static_cast<WORD>(S16(p + 4));
    // The header must name type 1 or 2, a 9-word header and one of the two versions.
    return (type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300);
}

// A plain WMF names no size: its first window origin and extent give the area and the size.
bool FindWmfWindow(const ByteReader& file, std::size_t records, QRectF& window)
{
    ByteReader in(file.Data(), file.Size());
    in.Seek(records);
    QPointF origin;
    // Each record starts with its size in words (32 bits) and a function; it must be at least 3
    // words and fit in the file. The scan is bounded by kMaxMetafileRecords.
    for (std::size_t n = 0; n < kMaxMetafileRecords && in.Remaining() >= 10; ++n) {
        const std::size_t start = in.Tell();
        DWORD words = 0;
        WORD function = 0;
        if (!in.ReadLE32(words) || !in.ReadLE16(function) || words < 3 || words > (in.Size() - start) / 2)
            return false;
        const BYTE* p = in.Data() + start + 6;
        if (words >= 5 && function == META_SETWINDOWORG)
            origin = QPointF(S16(p + 2), S16(p));
        if (words >= 5 && function == META_SETWINDOWEXT) {
            window = QRectF(origin, QSizeF(S16(p + 2), S16(p)));
            // The first extent record ends the scan, with the origin from any earlier origin
            // record, or (0, 0). A zero extent fails.
            return window.width() != 0 && window.height() != 0;
        }
        // A zero function ends the scan without a window.
        if (function == 0)
            return false;
        in.Seek(start + std::size_t{words} * 2);
    }
    return false;
}

bool ReadLayout(const ByteReader& in, Layout& layout, CxImage& out)
{
    const BYTE* p = in.Data();
    const std::size_t size = in.Size();
    // Bounds are inclusive, hence the + 1: bounds 0..99 give a width of 100.
    if (size >= kEmfHeaderSize - 20 && L32(p) == EMR_HEADER && static_cast<DWORD>(L32(p + 40)) == kEmfSignature) {
        layout.emf = true;
        layout.records = 0;
        const QRectF bounds(QPointF(L32(p + 8), L32(p + 12)), QPointF(L32(p + 16) + 1.0, L32(p + 20) + 1.0));
        const QRectF frame(QPointF(L32(p + 24), L32(p + 28)), QPointF(L32(p + 32), L32(p + 36)));
        const double devX = L32(p + 72), devY = L32(p + 76), mmX = L32(p + 80), mmY = L32(p + 84);
        // The frame in hundredths of a millimetre, in the recording device's pixels.
        const double sx = devX > 0 && mmX > 0 ? devX / (mmX * 100) : kDpi / 2540;
        const double sy = devY > 0 && mmY > 0 ? devY / (mmY * 100) : kDpi / 2540;
        const QRectF framePixels(frame.left() * sx, frame.top() * sy, frame.width() * sx, frame.height() * sy);
        // The bounds are preferred when they are at least one pixel wide and tall; otherwise the
        // converted frame is used.
        layout.window = bounds.width() >= 1 && bounds.height() >= 1 ? bounds : framePixels;
        layout.size = layout.window.size();
    } else if (size >= kPlaceableSize + kWmfHeaderSize && static_cast<DWORD>(L32(p)) == kPlaceableKey) {
        // Units per inch from the placeable header: a width of 2880 units at 1440 per inch gives
        // 192 pixels.
        const double inch = static_cast<WORD>(S16(p + 14));
        layout.window = QRectF(QPointF(S16(p + 6), S16(p + 8)), QPointF(S16(p + 10), S16(p + 12)));
        if (inch <= 0 || !IsWmfHeader(p + kPlaceableSize))
            return kitcodec::Fail(out, "WMF: bad placeable header");
        layout.records = kPlaceableSize + kWmfHeaderSize;
        layout.size = QSizeF(std::abs(layout.window.width()) * kDpi / inch, std::abs(layout.window.height()) * kDpi / inch);
    } else if (size >= kWmfHeaderSize && IsWmfHeader(p)) {
        layout.records = kWmfHeaderSize;
        if (!FindWmfWindow(in, layout.records, layout.window))
            return kitcodec::Fail(out, "WMF: the file gives no picture size");
        // A plain WMF is taken as one logical unit per pixel.
        layout.size = QSizeF(std::abs(layout.window.width()), std::abs(layout.window.height()));
    } else {
        return kitcodec::Fail(out, "Not a metafile");
    }
    return true;
}

// The picture size: the header's, scaled down to the caps when it is larger.
bool PictureSize(const Layout& layout, DWORD& width, DWORD& height, CxImage& out)
{
    double w = std::round(layout.size.width()), h = std::round(layout.size.height());
    // The negated test also rejects NaN and infinite sizes.
    if (!(w >= 1 && h >= 1 && w < 1e9 && h < 1e9))
        return kitcodec::Fail(out, "Metafile: bad picture size");
    // fit is at most 1 and scales both sides by the same factor: with a pixel cap a quarter of w *
    // h, fit is 0.5 and each side halves.
    const double fit = std::min({1.0, kMaxMetafileSide / w, kMaxMetafileSide / h,
                                 std::sqrt(static_cast<double>(std::min(kMaxMetafilePixels, MaxDecodePixels())) / (w * h))});
    // The small allowance keeps a side scaled exactly to the cap from rounding below it.
    width = static_cast<DWORD>(std::clamp(std::floor(w * fit + 1e-6), 1.0, double(kMaxMetafileSide)));
    height = static_cast<DWORD>(std::clamp(std::floor(h * fit + 1e-6), 1.0, double(kMaxMetafileSide)));
    return true;
}

class MetafileCodec : public ImageCodec {
public:
    DWORD Type() const override { return CXIMAGE_FORMAT_WMF; }
    bool CanEncode() const override { return true; }

    bool Decode(ByteReader& in, CxImage& out, const CxImage& settings) const override
    {
        Layout layout;
        DWORD w = 0, h = 0;
        if (!ReadLayout(in, layout, out) || !PictureSize(layout, w, h, out))
            return false;
        // A probe reports the size and 24 bits without playing any record.
        if (IsProbe(settings)) {
            SetHeaderInfo(out, w, h, 24);
            return true;
        }
        QImage picture(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGB32);
        if (picture.isNull())
            return kitcodec::Fail(out, "Metafile: no memory for the picture");
        // Areas the records never paint stay white.
        picture.fill(Qt::white);
        bool played = false;
        {
            // The painter is scoped so that painting ends before the pixels are read.
            QPainter painter(&picture);
            const QRectF& area = layout.window;
            // EMF: the device area shown fills the picture.
            const QTransform toPicture = QTransform::fromTranslate(-area.left(), -area.top())
                                         * QTransform::fromScale(w / area.width(), h / area.height());
            // WMF: the window set next maps onto the picture. EMF: the page transform gives device
            // pixels, and toPicture stretches the header's device area to w by h.
            MetafileCanvas canvas(painter, QSizeF(w, h), !layout.emf, layout.emf ? toPicture : QTransform());
            if (!layout.emf) {
                canvas.SetWindowOrg(area.topLeft());
                canvas.SetWindowExt(area.size());
            }
            ByteReader records(in.Data(), in.Size());
            records.Seek(layout.records);
            const auto cancelled = [&settings] { return settings.bCancel != 0; };
            played = layout.emf ? PlayEmf(records, canvas, cancelled) : PlayWmf(records, canvas, cancelled);
        }
        // Cancellation is reported before any playback failure.
        if (settings.bCancel)
            return kitcodec::Fail(out, "Decode: cancelled");
        if (!played)
            return kitcodec::Fail(out, "Metafile: damaged record");
        if (!CreateImage(out, w, h, 24, Type()))
            return false;
        for (DWORD y = 0; y < h; ++y) {
            if (!RowDone(settings, out, y, h))
                return false;
            const QRgb* src = reinterpret_cast<const QRgb*>(picture.constScanLine(static_cast<int>(y)));
            // QImage rows run top-down and CxImage rows bottom-up; bytes are written blue, green,
            // red.
            BYTE* dst = out.GetBits(h - 1 - y);
            for (DWORD x = 0; x < w; ++x) {
                dst[3 * x] = static_cast<BYTE>(qBlue(src[x]));
                dst[3 * x + 1] = static_cast<BYTE>(qGreen(src[x]));
                dst[3 * x + 2] = static_cast<BYTE>(qRed(src[x]));
            }
        }
        out.SetXDPI(static_cast<long>(kDpi));
        out.SetYDPI(static_cast<long>(kDpi));
        return true;
    }

    bool Encode(const CxImage& image, ByteWriter& out) const override { return WriteEmf(image, out); }

    bool EncodeFile(const CxImage& image, ByteWriter& out, const std::filesystem::path& target) const override
    {
        std::string ext = target.extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        return ext == ".wmf" ? WritePlaceableWmf(image, out) : WriteEmf(image, out);
    }

private:
    // Bitmap size: a 40-byte info header, 4 bytes per palette entry, then the pixel data.
    static std::uint64_t DibBytes(const CxImage& image) { return 40 + image.GetNumColors() * 4ull + image.GetSize(); }

    // Header, one stretched-bitmap record drawing the picture at its own size, end record.
    static bool WriteEmf(const CxImage& image, ByteWriter& out)
    {
        const LONG w = static_cast<LONG>(image.GetWidth()), h = static_cast<LONG>(image.GetHeight());
        // The record is an 80-byte head plus the DIB, and the file adds the header and a 20-byte
        // end record; all must fit the 32-bit size fields.
        const std::uint64_t record = 80 + DibBytes(image), total = kEmfHeaderSize + record + 20;
        if (total > 0xFFFFFFFFull) {
            image.SetLastError("EMF: picture too large for the format");
            return false;
        }
        // The frame is in hundredths of a millimetre at 96 dpi: 96 pixels give 2540.
        const LONG frameW = static_cast<LONG>(std::lround(w * 2540 / kDpi));
        const LONG frameH = static_cast<LONG>(std::lround(h * 2540 / kDpi));
        const DWORD bmi = 40 + image.GetNumColors() * 4;
        bool ok = true;
        const auto put = [&](std::initializer_list<LONG> values) {
            for (LONG v : values)
                ok = ok && out.WriteLE32(static_cast<DWORD>(v));
        };
        // Bounds are inclusive, hence w - 1 and h - 1.
        put({EMR_HEADER, kEmfHeaderSize, 0, 0, w - 1, h - 1, 0, 0, frameW, frameH, static_cast<LONG>(kEmfSignature),
             0x10000, static_cast<LONG>(total), 3});
        ok = ok && out.WriteLE16(1) && out.WriteLE16(0);   // handles, reserved
        put({0, 0, 0, kDevicePixels, kDevicePixels, kDeviceMillimetres, kDeviceMillimetres, 0, 0, 0,
             kDeviceMillimetres * 1000, kDeviceMillimetres * 1000});
        // The bitmap info sits 80 bytes into the record, and the bits follow it at 80 + bmi.
        put({EMR_STRETCHDIBITS, static_cast<LONG>(record), 0, 0, w - 1, h - 1, 0, 0, 0, 0, w, h, 80,
             static_cast<LONG>(bmi), static_cast<LONG>(80 + bmi), static_cast<LONG>(image.GetSize()), 0,
             static_cast<LONG>(SRCCOPY), w, h});
        ok = ok && WritePackedDib(image, out);
        put({EMR_EOF, 20, 0, 16, 20});
        return ok;
    }

    // Placeable header (the picture's size in units of 1/96 inch), window, one stretched
    // bitmap, end record.
    static bool WritePlaceableWmf(const CxImage& image, ByteWriter& out)
    {
        const DWORD w = image.GetWidth(), h = image.GetHeight();
        const std::uint64_t recordBytes = 6 + 4 + 2 + 16 + DibBytes(image);
        // Total words: the header, two 10-byte window records, the bitmap record and a 6-byte end
        // record.
        const std::uint64_t words = (kWmfHeaderSize + 10 + 10 + recordBytes + 6) / 2;
        // Coordinates are signed 16-bit words, so each side is limited to 32767.
        if (w > 32767 || h > 32767 || words > 0xFFFFFFFFull) {
            image.SetLastError("WMF: picture too large for the format");
            return false;
        }
        // With 96 units per inch, the bounds 0, 0 to w, h give the picture's own pixel size.
        const WORD placeable[10] = {0xCDD7, 0x9AC6, 0, 0, 0, WORD(w), WORD(h), WORD(kDpi), 0, 0};
        // The checksum is the XOR of the ten words before it.
        WORD checksum = 0;
        for (WORD v : placeable)
            checksum ^= v;
        bool ok = true;
        const auto put16 = [&](std::initializer_list<std::int64_t> values) {
            for (std::int64_t v : values)
                ok = ok && out.WriteLE16(static_cast<WORD>(v));
        };
        for (WORD v : placeable)
            put16({v});
        // After the checksum comes the standard header: type 1, a 9-word header and the version.
        put16({checksum, 1, 9, 0x0300});
        ok = ok && out.WriteLE32(static_cast<DWORD>(words));
        put16({0});
        ok = ok && out.WriteLE32(static_cast<DWORD>(recordBytes / 2));
        put16({0});
        ok = ok && out.WriteLE32(5);
        put16({META_SETWINDOWORG, 0, 0});
        ok = ok && out.WriteLE32(5);
        // Extent parameters are stored y first, as FindWmfWindow reads them.
        put16({META_SETWINDOWEXT, h, w});
        ok = ok && out.WriteLE32(static_cast<DWORD>(recordBytes / 2));
        put16({META_STRETCHDIB});
        ok = ok && out.WriteLE32(SRCCOPY);
        put16({0, h, w, 0, 0, h, w, 0, 0});
        ok = ok && WritePackedDib(image, out);
        // A 3-word end record whose function is 0.
        ok = ok && out.WriteLE32(3);
        put16({0});
        return ok;
    }
};

} // namespace

void RegisterMetafileCodec()
{
    static std::once_flag once;
    // call_once registers the codec once, even when several threads call this.
    std::call_once(once, [] { RegisterCodec(std::make_unique<MetafileCodec>()); });
}

// Exact transforms that move pixels without changing them: flips, right-angle rotations,
// crop, expand and the thumbnail fit. Every depth keeps its depth and palette.
#include "platform/kit/CxImage.h"
#include "platform/kit/ImageOps.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Bytes a pixel takes where rows are byte-addressable (8 and 24 bits), 0 for 1 and 4 bits.
int BytesPerPixel(WORD bpp)
{
    return bpp == 24 ? 3 : bpp == 8 ? 1 : 0;
}

// Rows as arrays of whole pixels: bytes for 8 and 24 bits, unpacked indices for 1 and 4.
class RowAccess {
public:
    // The unpack buffers exist only for 1 and 4 bits, one byte per index: `m_in` as wide as the
    // source and `m_out` as wide as the result. For 8 and 24 bits both stay empty and rows are
    // used in place.
    explicit RowAccess(WORD bpp, DWORD srcWidth, DWORD dstWidth)
        : m_bpp(bpp), m_size(BytesPerPixel(bpp)), m_in(m_size ? 0 : srcWidth), m_out(m_size ? 0 : dstWidth)
    {
    }
    // Unpacked indices take one byte each, so offsets of x·PixelBytes() hold for every depth.
    int PixelBytes() const { return m_size ? m_size : 1; }
    // For sub-byte depths the returned pointer is `m_in`, which the next Read overwrites. Use each
    // row before reading another.
    const BYTE* Read(const CxImage& img, DWORD y)
    {
        if (m_size)
            return img.GetBits(y);
        UnpackIndices(img.GetBits(y), m_bpp, img.GetWidth(), m_in.data());
        return m_in.data();
    }
    // Calls go in order: WriteBuffer, fill the whole row, then Commit before the next WriteBuffer.
    // For sub-byte depths, writes land in `m_out` and reach the picture only through Commit.
    BYTE* WriteBuffer(CxImage& img, DWORD y) { return m_size ? img.GetBits(y) : m_out.data(); }
    void Commit(CxImage& img, DWORD y)
    {
        if (!m_size)
            PackIndices(m_out.data(), m_bpp, img.GetWidth(), img.GetBits(y));
    }

private:
    WORD m_bpp;
    int m_size;
    std::vector<BYTE> m_in;
    std::vector<BYTE> m_out;
};

// Pixel x of `in` goes to pixel width − 1 − x of `out`. For example, with width 3 and size 3,
// bytes 0–2 go to bytes 6–8.
void ReversePixels(const BYTE* in, BYTE* out, DWORD width, int size)
{
    for (DWORD x = 0; x < width; ++x)
        std::memcpy(out + std::size_t(width - 1 - x) * size, in + std::size_t(x) * size, size);
}

} // namespace

// Copies each whole stored row (`m_effWidth` bytes, padding included), so every depth works
// without unpacking. Result row y is source row H − 1 − y.
bool CxImage::Flip(CxImage* dst)
try {
    KitOperation op(*this, dst, "Flip");
    if (!IsValid())
        return op.Fail("no picture");
    if (!op.Create(m_width, m_height, m_bpp))
        return false;
    CxImage& out = op.Out();
    // Alpha is copied only when the source has it and the result's alpha plane was allocated.
    const bool alpha = AlphaIsValid() && ImageOps::AllocAlpha(out, 255);
    for (DWORD y = 0; y < m_height && !op.Cancelled(); ++y) {
        std::memcpy(out.GetBits(y), GetBits(m_height - 1 - y), m_effWidth);
        if (alpha)
            std::memcpy(ImageOps::Alpha(out, y), ImageOps::Alpha(*this, m_height - 1 - y), m_width);
        op.RowDone(y, m_height);
    }
    return op.Finish();
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

namespace {

// Mirror, optionally with the rows taken in reverse order (a half turn).
bool ReverseColumns(CxImage& src, CxImage* dst, bool reverseRows, const char* name)
{
    // Mirror and Rotate180 share this. A half turn is a mirror combined with taking the rows in
    // reverse order.
    KitOperation op(src, dst, name);
    if (!src.IsValid())
        return op.Fail("no picture");
    const DWORD w = src.GetWidth();
    const DWORD h = src.GetHeight();
    if (!op.Create(w, h, src.GetBpp()))
        return false;
    CxImage& out = op.Out();
    const bool alpha = src.AlphaIsValid() && ImageOps::AllocAlpha(out, 255);
    RowAccess rows(src.GetBpp(), w, w);
    for (DWORD y = 0; y < h && !op.Cancelled(); ++y) {
        const DWORD from = reverseRows ? h - 1 - y : y;
        ReversePixels(rows.Read(src, from), rows.WriteBuffer(out, y), w, rows.PixelBytes());
        rows.Commit(out, y);
        if (alpha)
            ReversePixels(ImageOps::Alpha(src, from), ImageOps::Alpha(out, y), w, 1);
        op.RowDone(y, h);
    }
    return op.Finish();
}

} // namespace

bool CxImage::Mirror(CxImage* dst)
try {
    return ReverseColumns(*this, dst, false, "Mirror");
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

bool CxImage::Rotate180(CxImage* dst)
try {
    return ReverseColumns(*this, dst, true, "Rotate180");
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

namespace {

// Quarter turn: result pixel (x, y) comes from source pixel (sx, sy), where a clockwise turn
// takes sx = W − 1 − y, sy = x and an anticlockwise one sx = y, sy = H − 1 − x (rows
// bottom-up). Result rows are made in bands so that each source row is read in short runs.
bool QuarterTurn(CxImage& src, CxImage* dst, bool clockwise, const char* name)
{
    // For the quarter-turn mapping, see the function comment. The result is H wide and W high.
    KitOperation op(src, dst, name);
    if (!src.IsValid())
        return op.Fail("no picture");
    const DWORD w = src.GetWidth();
    const DWORD h = src.GetHeight();
    const WORD bpp = src.GetBpp();
    if (!op.Create(h, w, bpp))
        return false;
    CxImage& out = op.Out();
    // The axes swap, so the horizontal and vertical resolutions swap too.
    out.SetXDPI(src.GetYDPI());
    out.SetYDPI(src.GetXDPI());
    const bool alpha = src.AlphaIsValid() && ImageOps::AllocAlpha(out, 255);
    const int size = BytesPerPixel(bpp);
    // Each pass fills 16 result rows. Each source row then gives up to 16 neighbouring pixels
    // together instead of one.
    constexpr DWORD kBand = 16;

    // Sub-byte depths work on unpacked rows of the whole source.
    std::vector<BYTE> unpacked;
    // This costs W·H bytes, one per index. It lets the inner loop copy single bytes at any source
    // column.
    if (!size) {
        unpacked.resize(std::size_t(w) * h);
        for (DWORD y = 0; y < h; ++y)
            UnpackIndices(src.GetBits(y), bpp, w, unpacked.data() + std::size_t(y) * w);
    }
    std::vector<BYTE> packRow(size ? 0 : h);
    const int ps = size ? size : 1;
    const auto sourceRow = [&](DWORD sy) -> const BYTE* {
        return size ? src.GetBits(sy) : unpacked.data() + std::size_t(sy) * w;
    };

    for (DWORD y0 = 0; y0 < w && !op.Cancelled(); y0 += kBand) {
        const DWORD y1 = std::min(w, y0 + kBand);
        std::vector<BYTE*> outRows(y1 - y0);
        // For sub-byte depths, each result row of the band is built unpacked (H indices) and
        // packed after the band is done.
        std::vector<std::vector<BYTE>> bandBuffers(size ? 0 : y1 - y0, std::vector<BYTE>(h));
        for (DWORD y = y0; y < y1; ++y)
            outRows[y - y0] = size ? out.GetBits(y) : bandBuffers[y - y0].data();
        for (DWORD x = 0; x < h; ++x) {
            // A band reads a run of every source row: look at the cancel byte along the way.
            if ((x & 63) == 0 && op.Cancelled())
                break;
            // Result column x comes from source row x (clockwise) or H − 1 − x. For example, with
            // H = 2 anticlockwise, column 0 reads source row 1.
            const DWORD sy = clockwise ? x : h - 1 - x;
            const BYTE* srow = sourceRow(sy);
            const BYTE* arow = alpha ? ImageOps::Alpha(src, sy) : nullptr;
            for (DWORD y = y0; y < y1; ++y) {
                // For example, with W = 4 clockwise, result row 0 takes source column 3.
                const DWORD sx = clockwise ? w - 1 - y : y;
                std::memcpy(outRows[y - y0] + std::size_t(x) * ps, srow + std::size_t(sx) * ps, ps);
                if (arow)
                    ImageOps::Alpha(out, y)[x] = arow[sx];
            }
        }
        // Rows are packed and reported only after every column of the band has been filled.
        for (DWORD y = y0; y < y1 && !op.Cancelled(); ++y) {
            if (!size)
                PackIndices(bandBuffers[y - y0].data(), bpp, h, out.GetBits(y));
            op.RowDone(y, w);
        }
    }
    return op.Finish();
}

} // namespace

bool CxImage::RotateRight(CxImage* dst)
try {
    return QuarterTurn(*this, dst, true, "RotateRight");
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

bool CxImage::RotateLeft(CxImage* dst)
try {
    return QuarterTurn(*this, dst, false, "RotateLeft");
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

// `top` and `bottom` count rows from the top of the picture, while stored rows run bottom-up.
// Right and bottom are exclusive. The corners may come in either order and are clamped to the
// picture.
bool CxImage::Crop(long left, long top, long right, long bottom, CxImage* dst)
try {
    KitOperation op(*this, dst, "Crop");
    if (!IsValid())
        return op.Fail("no picture");
    const long w = static_cast<long>(m_width);
    const long h = static_cast<long>(m_height);
    const long l = std::clamp(std::min(left, right), 0L, w);
    const long r = std::clamp(std::max(left, right), 0L, w);
    const long t = std::clamp(std::min(top, bottom), 0L, h);
    const long b = std::clamp(std::max(top, bottom), 0L, h);
    // A rectangle that lies wholly outside the picture, or is flat, becomes empty after clamping.
    if (l >= r || t >= b)
        return op.Fail("empty rectangle");
    if (!op.Create(r - l, b - t, m_bpp))
        return false;
    CxImage& out = op.Out();
    const bool alpha = AlphaIsValid() && ImageOps::AllocAlpha(out, 255);
    RowAccess rows(m_bpp, m_width, static_cast<DWORD>(r - l));
    const int ps = rows.PixelBytes();
    // For example, with H = 100, top 10 and bottom 30, stored rows 70–89 are copied, which are
    // rows 10–29 from the top.
    const DWORD firstRow = static_cast<DWORD>(h - b);
    const long outHeight = b - t;
    for (long y = 0; y < outHeight && !op.Cancelled(); ++y) {
        const DWORD sy = firstRow + static_cast<DWORD>(y);
        // `l * ps` is a byte offset into a 24-bit or 8-bit row, or an index offset into an
        // unpacked row.
        std::memcpy(rows.WriteBuffer(out, y), rows.Read(*this, sy) + std::size_t(l) * ps, std::size_t(r - l) * ps);
        rows.Commit(out, y);
        if (alpha)
            std::memcpy(ImageOps::Alpha(out, y), ImageOps::Alpha(*this, sy) + l, r - l);
        op.RowDone(y, outHeight);
    }
    return op.Finish();
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

bool CxImage::Expand(long newWidth, long newHeight, RGBQUAD canvasColor, CxImage* dst)
try {
    KitOperation op(*this, dst, "Expand");
    if (!IsValid())
        return op.Fail("no picture");
    const long w = static_cast<long>(m_width);
    const long h = static_cast<long>(m_height);
    if (newWidth < w || newHeight < h)
        return op.Fail("the new size is smaller than the picture");
    if (!op.Create(newWidth, newHeight, m_bpp))
        return false;
    CxImage& out = op.Out();
    // When the margins are odd, the extra pixel goes right and to the bottom margin (stored rows
    // start at the bottom). For example, with newHeight 11 and h 8: top = 1 and bottom = 2, so
    // stored rows 2–9 hold the picture.
    const long left = (newWidth - w) / 2;
    const long top = (newHeight - h) / 2;
    const long bottom = newHeight - h - top;

    RowAccess rows(m_bpp, m_width, static_cast<DWORD>(newWidth));
    const int ps = rows.PixelBytes();
    BYTE fill[3] = {canvasColor.rgbBlue, canvasColor.rgbGreen, canvasColor.rgbRed};
    // For palette depths `ps` is 1, so only the nearest palette index is written and the other two
    // bytes go unused.
    if (m_bpp <= 8)
        fill[0] = GetNearestIndex(canvasColor);
    // Alpha in the margins stays at the 255 that AllocAlpha filled in.
    const bool alpha = AlphaIsValid() && ImageOps::AllocAlpha(out, 255);
    for (long y = 0; y < newHeight && !op.Cancelled(); ++y) {
        BYTE* row = rows.WriteBuffer(out, y);
        // The whole row is painted first. Rows that hold the picture then have their middle
        // overwritten.
        for (long x = 0; x < newWidth; ++x)
            std::memcpy(row + std::size_t(x) * ps, fill, ps);
        const long sy = y - bottom;
        if (sy >= 0 && sy < h) {
            std::memcpy(row + std::size_t(left) * ps, rows.Read(*this, sy), std::size_t(w) * ps);
            if (alpha)
                std::memcpy(ImageOps::Alpha(out, y) + left, ImageOps::Alpha(*this, sy), w);
        }
        rows.Commit(out, y);
        op.RowDone(y, newHeight);
    }
    return op.Finish();
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

bool CxImage::Thumbnail(long newWidth, long newHeight, RGBQUAD canvasColor, CxImage* dst)
try {
    // There is no KitOperation here yet, so the error is set directly.
    if (!IsValid() || newWidth < 1 || newHeight < 1) {
        SetLastError("Thumbnail: no picture or a size below 1");
        return false;
    }
    const long w = static_cast<long>(m_width);
    const long h = static_cast<long>(m_height);
    // A picture that already fits is only centred, never enlarged.
    if (w <= newWidth && h <= newHeight)
        return Expand(newWidth, newHeight, canvasColor, dst);
    // The smaller ratio keeps the aspect. For example, 400×200 into 100×100 gives f = 0.25, so a
    // 100×50 picture with 25 rows of canvas above and below.
    const double f = std::min(double(newWidth) / w, double(newHeight) / h);
    // The clamp keeps each side between 1 and the box after rounding.
    const long fw = std::clamp(static_cast<long>(w * f + 0.5), 1L, newWidth);
    const long fh = std::clamp(static_cast<long>(h * f + 0.5), 1L, newHeight);
    CxImage small;
    if (!Resample(fw, fh, kResampleBilinear, &small))
        return false;
    // Without a separate destination, the expanded result stays in `small` and is then moved into
    // this picture.
    if (small.Expand(newWidth, newHeight, canvasColor, dst && dst != this ? dst : nullptr)) {
        if (!dst || dst == this)
            Transfer(small);
        return true;
    }
    // Passes on the failure that `small` recorded.
    SetLastError(small.GetLastError(), small.GetLastFailure());
    return false;
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

// Colour operations pixel by pixel: brightness and contrast, gamma, channel shifts, noise,
// and the histogram. They honour the selection; a paletted picture without a selection has
// its palette mapped instead of its pixels.
#include "platform/kit/CxImage.h"
#include "platform/kit/ImageOps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Prepares a true-colour result for a pixel-wise change inside the selection. A paletted
// picture without a selection gets its palette changed through `tables` instead, and true
// is returned in `done`.
bool StartPixelOperation(KitOperation& op, CxImage& src, bool& done, const BYTE* const tables[3])
{
    // Reset first so that every failing return leaves `done` false and a caller never finishes
    // early on a stale value.
    done = false;
    if (!src.IsValid())
        return op.Fail("no picture");
    // Only table-driven operations pass `tables`; Noise passes null, so its paletted picture
    // always takes the true-colour path below, because random noise cannot be expressed as a
    // palette mapping.
    if (src.GetBpp() < 24 && !src.SelectionIsValid() && tables) {
        if (!op.StartFromSource())
            return false;
        CxImage& out = op.Out();
        for (DWORD i = 0; i < out.GetNumColors(); ++i) {
            RGBQUAD c = out.GetPaletteColor(static_cast<BYTE>(i));
            c.rgbRed = tables[0][c.rgbRed];
            c.rgbGreen = tables[1][c.rgbGreen];
            c.rgbBlue = tables[2][c.rgbBlue];
            out.SetPaletteColor(static_cast<BYTE>(i), c);
        }
        done = true;
        return true;
    }
    // A selection on a paletted picture means only some pixels change, so the result becomes a
    // 24-bit copy whose selected pixels are then edited one by one.
    if (src.GetBpp() < 24) {
        if (!ImageOps::TrueColorCopy(src, op.Out()))
            return op.Fail(op.Out());
        return true;
    }
    return op.StartFromSource();
}

// Runs `pixel(bgr, x, y)` over the selected pixels of the result, row by row.
template <class Pixel>
bool ForSelectedPixels(KitOperation& op, Pixel&& pixel)
{
    CxImage& out = op.Out();
    // The box counts rows bottom-up with top above bottom, so a row is inside when bottom <= y <
    // top.
    const RECT box = ImageOps::WorkingBox(out);
    const long h = static_cast<long>(out.GetHeight());
    // Every row, inside the box or not, is walked so that cancelling and the progress reports
    // through RowDone follow the whole height.
    for (long y = 0; y < h && !op.Cancelled(); ++y) {
        if (y >= box.bottom && y < box.top) {
            const BYTE* mask = ImageOps::Selection(out, y);
            // Three bytes per pixel is safe here because StartPixelOperation has left the result
            // at 24 bits per pixel.
            BYTE* p = out.GetBits(y) + std::size_t(box.left) * 3;
            for (long x = box.left; x < box.right; ++x, p += 3)
                if (!mask || mask[x])
                    pixel(p, x, y);
        }
        op.RowDone(y, h);
    }
    return op.Finish();
}

bool ApplyTables(CxImage& src, CxImage* dst, const char* name, const BYTE* red, const BYTE* green, const BYTE* blue)
{
    KitOperation op(src, dst, name);
    const BYTE* const tables[3] = {red, green, blue};
    bool done = false;
    if (!StartPixelOperation(op, src, done, tables))
        return false;
    if (done)
        return op.Finish();
    // Bytes are stored blue, green, red, so p[0] takes the blue table and p[2] the red one.
    return ForSelectedPixels(op, [&](BYTE* p, long, long) {
        p[0] = blue[p[0]];
        p[1] = green[p[1]];
        p[2] = red[p[2]];
    });
}

// A small, fast generator with a fixed start, so that a preview and the final run agree.
class Random {
public:
    // xorshift32 steps; a zero state would stay zero forever, which the non-zero start avoids.
    std::uint32_t Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // Uniform in 0 .. n − 1.
    long Below(long n) { return static_cast<long>((std::uint64_t(Next()) * std::uint64_t(n)) >> 32); }

private:
    std::uint32_t m_state = 0x2545F491u;
};

} // namespace

bool CxImage::Light(long brightness, long contrast, CxImage* dst)
try {
    BYTE table[256];
    // Example: contrast 50 and v = 200 give t = 72·150 = 10800, q = 108 and 236 before brightness;
    // q rounds halves away from zero for negative t too.
    const long factor = 100 + contrast;
    for (int v = 0; v < 256; ++v) {
        const long t = (v - 128) * factor;
        const long q = t >= 0 ? (t + 50) / 100 : -((-t + 50) / 100);
        // Clamping to −1 .. 256 keeps a huge brightness from overflowing the int conversion while
        // still landing outside the byte range on both sides.
        table[v] = ClampToByte(static_cast<int>(std::clamp(q + 128 + brightness, -1L, 256L)));
    }
    return ApplyTables(*this, dst, "Light", table, table, table);
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

bool CxImage::Gamma(float gamma, CxImage* dst)
try {
    if (!std::isfinite(gamma) || gamma <= 0) {
        SetLastError("Gamma: the gamma must be a positive number");
        return false;
    }
    BYTE table[256];
    for (int v = 0; v < 256; ++v)
        table[v] = ClampToByte(static_cast<int>(255 * std::pow(v / 255.0, 1.0 / gamma) + 0.5));
    return ApplyTables(*this, dst, "Gamma", table, table, table);
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

bool CxImage::ShiftRGB(long r, long g, long b, CxImage* dst)
try {
    BYTE tables[3][256];
    const long shift[3] = {r, g, b};
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            tables[c][v] = ClampToByte(static_cast<int>(std::clamp(v + shift[c], -1L, 256L)));
    return ApplyTables(*this, dst, "ShiftRGB", tables[0], tables[1], tables[2]);
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

bool CxImage::Noise(long level, CxImage* dst)
try {
    KitOperation op(*this, dst, "Noise");
    bool done = false;
    // With null tables `done` stays false, so it need not be tested.
    if (!StartPixelOperation(op, *this, done, nullptr))
        return false;
    // A negative level gives span 0 and no noise; the upper bound keeps span + 1 and the product
    // in Below within range.
    const long span = std::clamp(level, 0L, 1L << 20);
    // A fresh generator per call gives the same picture the same noise each time.
    Random random;
    return ForSelectedPixels(op, [&](BYTE* p, long, long) {
        // Example: level 10 draws 0 .. 10 and subtracts 5, giving −5 .. 5.
        const int n = static_cast<int>(random.Below(span + 1) - span / 2);
        p[0] = ClampToByte(p[0] + n);
        p[1] = ClampToByte(p[1] + n);
        p[2] = ClampToByte(p[2] + n);
    });
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

long CxImage::Histogram(long* red, long* green, long* blue, long* gray, long colorSpace) const
{
    // Arrays are zeroed before the validity test, so a failed call still leaves every given array
    // all zeros.
    for (long* a : {red, green, blue, gray})
        if (a)
            std::fill_n(a, 256, 0L);
    if (!IsValid() || colorSpace != 0) {
        SetLastError("Histogram: no picture or an unknown colour space");
        return 0;
    }
    const RECT box = ImageOps::WorkingBox(*this);
    // A zero or negative step would divide by zero in the modulo below, so it is raised to 1.
    const int step = nProgressStep > 0 ? nProgressStep : 1;
    const long h = static_cast<long>(m_height);
    std::vector<BYTE> bgr(std::size_t(m_width) * 3);
    std::vector<BYTE> scratch;
    for (long y = box.bottom; y < box.top; ++y) {
        if (bCancel.load(std::memory_order_relaxed))
            break;
        const BYTE* row = GetBits(y);
        if (m_bpp < 24) {
            // Paletted rows are expanded into BGR triples so the counting below reads one layout;
            // scratch is reused across rows.
            ReadRowBgr(*this, y, bgr.data(), scratch);
            row = bgr.data();
        }
        const BYTE* mask = ImageOps::Selection(*this, y);
        for (long x = box.left; x < box.right; ++x) {
            if (mask && !mask[x])
                continue;
            const BYTE* p = row + 3 * x;
            if (red)
                ++red[p[2]];
            if (green)
                ++green[p[1]];
            if (blue)
                ++blue[p[0]];
            if (gray)
                ++gray[(19595 * p[2] + 38470 * p[1] + 7471 * p[0]) >> 16];
        }
        if (y % step == 0)
            NotifyProgress(static_cast<int>(y), static_cast<int>(h));
    }
    // Stays 0 when every array pointer is null.
    long largest = 0;
    for (const long* a : {red, green, blue, gray})
        if (a)
            largest = std::max(largest, *std::max_element(a, a + 256));
    return largest;
}

// Fit-and-pad, emboss, oil paint, mosaic and overlay blending.
#include "imaging/FilterPixels.h"
#include "imaging/ImageEx.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

int Step(const CxImage& img)
{
    // Keeps the step at least 1 so the progress modulus never divides by zero.
    return img.nProgressStep > 0 ? img.nProgressStep : 1;
}

} // namespace

bool CImageEx::FitAndPad(int width, int height, COLORREF pad, int resampleMode)
try {
    // COLORREF is unpacked into RGBQUAD's blue, green, red order.
    return FitAndPadRgb(width, height, RGBQUAD{GetBValue(pad), GetGValue(pad), GetRValue(pad), 0}, resampleMode);
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

bool CImageEx::FitAndPadRgb(int width, int height, RGBQUAD pad, int resampleMode)
try {
    if (!HasPicture(*this, "FitAndPad"))
        return false;
    if (width < 1 || height < 1)
        return Refuse(*this, "FitAndPad", "width and height must be greater than zero");
    // The resample reads this image, so its cancel byte stops it; a stopped resample fails.
    CxImage work;
    const long w = static_cast<long>(m_width);
    const long h = static_cast<long>(m_height);
    // Shrinks only when a side exceeds the box; a smaller picture is copied at its own size and
    // only padded.
    if (width < w || height < h) {
        // Picks the limiting side: a 400×400 picture in a 200×100 box gives 200/100 × 400 = 800 >
        // 400, so scale = 100/400 = 0.25 and the result is 100×100.
        const float scale = static_cast<float>(width) / static_cast<float>(height) * static_cast<float>(h) >
                                    static_cast<float>(w)
                                ? static_cast<float>(height) / static_cast<float>(h)
                                : static_cast<float>(width) / static_cast<float>(w);
        // The scaled size is kept between one pixel and the box, so float rounding cannot
        // overshoot it.
        const long nw = std::clamp(static_cast<long>(scale * static_cast<float>(w)), 1L, static_cast<long>(width));
        const long nh = std::clamp(static_cast<long>(scale * static_cast<float>(h)), 1L, static_cast<long>(height));
        if (!Resample(nw, nh, resampleMode, &work))
            return false;
    } else if (!work.Copy(*this)) {
        // A failed copy's error is moved onto this image, so callers read it here.
        SetLastError(work.GetLastError(), work.GetLastFailure());
        return false;
    }
    // Expand pads the work image out to exactly width × height with the pad colour.
    if (!work.Expand(width, height, pad)) {
        SetLastError(work.GetLastError(), work.GetLastFailure());
        return false;
    }
    // Only a fully built result replaces this picture; every failure above leaves it untouched.
    Transfer(work);
    return true;
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

bool CImageEx::Emboss(float angle, CxImage* dst)
try {
    if (!HasPicture(*this, "Emboss") || !FiniteOrFail(*this, angle, "Emboss", "angle"))
        return false;
    // Degrees to radians, since π/180 ≈ 0.017453292.
    const float theta = angle * 0.017453292f;
    // Each neighbour's weight is the cosine between the light direction and that neighbour's
    // direction, and the centre weight is 0; opposite neighbours cancel, so flat areas sum to 0.
    constexpr double pi = std::numbers::pi;
    // K[3·row + column], row and column offsets + 1, rows counted upwards.
    const double k[9] = {std::cos(theta + pi / 4), std::cos(theta + pi / 2), std::cos(theta + 3 * pi / 4),
                         std::cos(theta),          0.0,                      std::cos(theta + pi),
                         std::cos(theta - pi / 4), std::cos(theta - pi / 2), std::cos(theta - 3 * pi / 4)};
    return RunFilterRows(*this, dst, {}, [&](const FilterSource& source, FilterTarget& target, RECT box, long y) {
        // At the box's edge rows, the neighbour row outside the box is left out of the sum.
        const long r0 = y > box.bottom ? -1 : 0;
        const long r1 = y < box.top - 1 ? 1 : 0;
        for (long x = box.left; x < box.right && !IsCancelled(*this); ++x) {
            // Edge columns likewise drop the neighbour column outside the box.
            const long c0 = x > box.left ? -1 : 0;
            const long c1 = x < box.right - 1 ? 1 : 0;
            double sum = 0;
            for (long dy = r0; dy <= r1; ++dy) {
                const BYTE* row = source.Row(y + dy);
                for (long dx = c0; dx <= c1; ++dx) {
                    const BYTE* p = row + 3 * (x + dx);
                    sum += k[3 * (dy + 1) + (dx + 1)] * (0.299 * p[2] + 0.587 * p[1] + 0.114 * p[0]);
                }
            }
            // The sum is clamped before the int conversion to keep the cast in range, then offset
            // so a flat area is mid grey: a sum of -40 gives 88.
            const BYTE v = ClampByte(static_cast<int>(std::clamp(sum, -1e6, 1e6)) + 128);
            target.Put(x, v, v, v);
        }
    });
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

bool CImageEx::OilPaint(int radius, int levels, CxImage* dst)
try {
    if (!HasPicture(*this, "OilPaint"))
        return false;
    // The radius is limited to 1..8, so a window is at most 17×17; the levels are limited to
    // 3..255.
    const long r = std::clamp(radius, 1, 8);
    const int n = std::clamp(levels, 3, 255);
    std::vector<BYTE> band;   // the brightness band of every pixel a window can reach
    // The band values run 0..n (n × 255 / 255 = n), so each table has n + 1 bins.
    std::vector<int> count(n + 1);
    std::vector<int> sums(std::size_t(n + 1) * 3);
    return RunFilterRows(*this, dst, {}, [&](const FilterSource& source, FilterTarget& target, RECT box, long y) {
        const long R = box.right, T = box.top;
        // Built when row box.bottom runs: each pixel's luma is quantised to 0..n, e.g. n = 20 and
        // luma 128 give 10.
        if (y == box.bottom) {
            band.resize(std::size_t(R) * T);
            for (long t = 0; t < T; ++t) {
                const BYTE* p = source.Row(t);
                for (long x = 0; x < R; ++x, p += 3)
                    band[std::size_t(t) * R + x] = static_cast<BYTE>(n * Luma(p[2], p[1], p[0]) / 255);
            }
        }
        // Window rows are clipped to picture rows 0..T-1.
        const long top = std::max(y - r, 0L);
        const long bottom = std::min(y + r + 1, T);
        // The window slides along the row: a column enters on the right, one leaves on the left.
        const auto column = [&](long x, int sign) {
            // sign +1 adds a column's pixels to their bins' counts and channel sums, and -1
            // removes them.
            for (long t = top; t < bottom; ++t) {
                const int b = band[std::size_t(t) * R + x];
                const BYTE* p = source.Row(t) + 3 * x;
                count[b] += sign;
                sums[3 * b] += sign * p[0];
                sums[3 * b + 1] += sign * p[1];
                sums[3 * b + 2] += sign * p[2];
            }
        };
        // The window's rows differ for each output row, so the bins restart empty.
        std::fill(count.begin(), count.end(), 0);
        std::fill(sums.begin(), sums.end(), 0);
        // Primes the window with columns box.left - r .. box.left + r, clipped to the picture.
        for (long x = std::max(box.left - r, 0L); x < std::min(box.left + r + 1, R); ++x)
            column(x, 1);
        for (long x = box.left; x < R && !IsCancelled(*this); ++x) {
            // The first pixel uses the primed window; each later one slides it a column right.
            if (x > box.left) {
                if (x - r - 1 >= 0)
                    column(x - r - 1, -1);
                if (x + r < R)
                    column(x + r, 1);
            }
            // The most populated bin wins, and ties go to the lower bin.
            int best = 0;
            for (int b = 1; b <= n; ++b)
                if (count[b] > count[best])
                    best = b;
            // Guards the division; the output is the mean colour of the pixels in the winning bin.
            const int c = std::max(count[best], 1);
            target.Put(x, static_cast<BYTE>(sums[3 * best] / c), static_cast<BYTE>(sums[3 * best + 1] / c),
                       static_cast<BYTE>(sums[3 * best + 2] / c));
        }
    });
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

bool CImageEx::Mosaic(int blockSize, CxImage* dst)
try {
    if (!HasPicture(*this, "Mosaic"))
        return false;
    if (blockSize < 2)
        return Refuse(*this, "Mosaic", "the block size must be at least 2");
    const FilterSource source(*this);
    CxImage own;
    // Draws into dst unless it is null or this picture; otherwise into a local image that replaces
    // this one at the end.
    CxImage* out = dst && dst != this ? dst : &own;
    if (!source.Ok())
        return false;
    // Starts from a copy so pixels outside the selection keep their colour.
    if (!out->Copy(*this)) {
        SetLastError(out->GetLastError(), out->GetLastFailure());
        return false;
    }
    FilterTarget target(*this, out);
    const long s = blockSize;
    const long w = static_cast<long>(m_width);
    const long h = static_cast<long>(m_height);
    const bool alpha = AlphaIsValid() && out->AlphaIsValid();
    // Blocks run downward from row h-1 in steps of s, and each takes its colour from row start at
    // column x0; with s = 4 and h = 10 the starts are 9, 5 and 1, and the last block covers rows 1
    // and 0.
    for (long start = h - 1; start >= 0 && !IsCancelled(*this); start -= s) {
        for (long y = start; y > start - s && y >= 0 && !IsCancelled(*this); --y) {
            const BYTE* mask = ImageOps::Selection(*this, y);
            target.Begin(y);
            for (long x0 = 0; x0 < w && !IsCancelled(*this); x0 += s) {
                const BYTE* p = source.Row(start) + 3 * x0;
                for (long x = x0; x < std::min(x0 + s, w); ++x) {
                    if (mask && !mask[x])
                        continue;
                    target.Put(x, p[0], p[1], p[2]);
                    if (alpha)
                        ImageOps::Alpha(*out, y)[x] = ImageOps::Alpha(*this, start)[x0];
                }
            }
            target.End();
        }
        // The number of rows done so far: with h = 10, s = 4 and start = 9, it is 10 - 5 - 1 = 4,
        // which is rows 9..6.
        const long done = h - (start - s) - 1;
        if (done % Step(*this) == 0)
            NotifyProgress(static_cast<int>(done), static_cast<int>(h));
    }
    if (out == &own)
        Transfer(own);
    // Marks completion whatever step the loop last reported.
    NotifyProgress(100, 100);
    return true;
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

bool CImageEx::OverlayBlend(const CxImage* overlay, int x, int y, int opacity, CxImage* dst)
try {
    if (!overlay)
        return Refuse(*this, "OverlayBlend", "no overlay");
    // An empty picture on either side leaves nothing to blend, which counts as success.
    if (!IsValid() || !overlay->IsValid())
        return true;
    // An opacity of 0 keeps the base and 255 gives the overlay.
    const int a = std::clamp(opacity, 0, 255);
    const FilterSource base(*this);
    const FilterSource over(*overlay);
    CxImage own;
    CxImage* out = dst && dst != this ? dst : &own;
    // Only memory can fail here: a true-colour view or the copy that is drawn into.
    if (!base.Ok() || !over.Ok() || !out->Copy(*this))
        return ImageOps::OutOfMemory(*this);
    FilterTarget target(*this, out);
    const long w = static_cast<long>(m_width);
    const long h = static_cast<long>(m_height);
    const long ow = static_cast<long>(overlay->GetWidth());
    const long oh = static_cast<long>(overlay->GetHeight());
    // Clips the overlay's columns to the picture, widening to 64 bits so x + ow cannot overflow.
    const long j0 = std::max<long>(x, 0);
    const long j1 = std::min<long>(std::int64_t(x) + ow, w);
    for (long i = std::max<long>(y, 0); i < std::min<long>(std::int64_t(y) + oh, h); ++i) {
        // i counts rows from the top, with the overlay's corner at (x, y); stored rows run
        // bottom-up, so with h = 100, i = 0 is row 99.
        const long row = h - 1 - i;
        const BYTE* b = base.Row(row);
        // The overlay row is flipped the same way: i = y reads its stored row oh - 1, which is its
        // top.
        const BYTE* o = over.Row(y + oh - 1 - i);
        target.Begin(row);
        for (long j = j0; j < j1; ++j) {
            const BYTE* p = b + 3 * j;
            const BYTE* q = o + 3 * (j - x);
            // Weighted mix: base 200 and overlay 0 at a = 128 give 200 × 127 / 255 = 99.
            target.Put(j, static_cast<BYTE>((p[0] * (255 - a) + q[0] * a) / 255),
                       static_cast<BYTE>((p[1] * (255 - a) + q[1] * a) / 255),
                       static_cast<BYTE>((p[2] * (255 - a) + q[2] * a) / 255));
        }
        target.End();
    }
    if (out == &own)
        Transfer(own);
    return true;
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

// Operations that look at a pixel's neighbours: dilate and erode (the lightest and darkest
// channel values of a square), and jitter (a random neighbour's colour). They honour the
// selection: only selected pixels change, but any pixel of the picture may be read.
#include "platform/kit/CxImage.h"
#include "platform/kit/ImageOps.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Square window of k pixels: offsets −k/2 .. k − 1 − k/2 (k = 2 takes the pixel and the one
// before it), cut at the picture's edges. Max or min per channel, across then down; rows
// filtered across are kept in a ring of k rows.
template <class Pick>
bool RankFilter(CxImage& src, CxImage* dst, long ksize, const char* name, Pick pick)
{
    KitOperation op(src, dst, name);
    if (!src.IsValid())
        return op.Fail("no picture");
    // The size also sets how many filtered rows the ring keeps.
    if (ksize < 1 || ksize > 255)
        return op.Fail("the kernel size must be 1 to 255");
    CxImage converted;
    const CxImage* in = &src;
    // Working at 24 bits gives every row three bytes per pixel, so one code path serves all
    // depths.
    if (src.GetBpp() < 24) {
        if (!ImageOps::TrueColorCopy(src, converted))
            return op.Fail(converted);
        in = &converted;
    }
    // The output starts as a copy, so pixels outside the box or the selection keep their values.
    if (!op.Out().Copy(*in))
        return op.Fail(op.Out());
    CxImage& out = op.Out();
    const long w = static_cast<long>(in->GetWidth());
    const long h = static_cast<long>(in->GetHeight());
    // For k = 3 the offsets are −1..1; for k = 4 they are −2..1.
    const long lo = -(ksize / 2);
    const long hi = ksize - 1 - ksize / 2;
    const RECT box = ImageOps::WorkingBox(*in);

    std::vector<std::vector<BYTE>> ring(ksize, std::vector<BYTE>(std::size_t(w) * 3));
    std::vector<long> ringRow(ksize, -1);
    const auto across = [&](long sy) -> const BYTE* {
        // A window covers at most ksize consecutive rows, which fall in distinct slots, so moving
        // down one row filters only the new bottom row; −1 marks an empty slot.
        const long slot = sy % ksize;
        if (ringRow[slot] != sy) {
            const BYTE* row = in->GetBits(sy);
            BYTE* o = ring[slot].data();
            for (long x = 0; x < w; ++x) {
                // At the edges the window is clipped: with k = 3, x = 0 reads only columns 0 and
                // 1.
                const long a = std::max(0L, x + lo);
                const long b = std::min(w - 1, x + hi);
                for (int c = 0; c < 3; ++c) {
                    BYTE v = row[3 * a + c];
                    for (long k = a + 1; k <= b; ++k)
                        v = pick(v, row[3 * k + c]);
                    o[3 * x + c] = v;
                }
            }
            ringRow[slot] = sy;
        }
        return ring[slot].data();
    };

    std::vector<const BYTE*> rows(ksize);
    for (long y = 0; y < h && !op.Cancelled(); ++y) {
        // Only rows with bottom ≤ y < top are filtered; the rest stay as copied.
        if (y >= box.bottom && y < box.top) {
            const long a = std::max(0L, y + lo);
            const long b = std::min(h - 1, y + hi);
            for (long k = a; k <= b; ++k)
                rows[k - a] = across(k);
            const BYTE* mask = ImageOps::Selection(*in, y);
            BYTE* o = out.GetBits(y);
            for (long x = box.left; x < box.right; ++x) {
                if (mask && !mask[x])
                    continue;
                for (int c = 0; c < 3; ++c) {
                    // The max (or min) of the per-row results equals the max (or min) over the
                    // whole square.
                    BYTE v = rows[0][3 * x + c];
                    for (long k = 1; k <= b - a; ++k)
                        v = pick(v, rows[k][3 * x + c]);
                    o[3 * x + c] = v;
                }
            }
        }
        // Progress is reported for every row, including those skipped.
        op.RowDone(y, h);
    }
    return op.Finish();
}

BYTE Larger(BYTE a, BYTE b)
{
    return a > b ? a : b;
}

BYTE Smaller(BYTE a, BYTE b)
{
    return a < b ? a : b;
}

} // namespace

bool CxImage::Dilate(long ksize, CxImage* dst)
try {
    // Larger keeps the lightest channel value in the window.
    return RankFilter(*this, dst, ksize, "Dilate", Larger);
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

bool CxImage::Erode(long ksize, CxImage* dst)
try {
    // Smaller keeps the darkest channel value in the window.
    return RankFilter(*this, dst, ksize, "Erode", Smaller);
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

bool CxImage::Jitter(long radius, CxImage* dst)
try {
    KitOperation op(*this, dst, "Jitter");
    if (!IsValid())
        return op.Fail("no picture");
    if (!op.StartFromSource())
        return false;
    CxImage& out = op.Out();
    const long w = static_cast<long>(m_width);
    const long h = static_cast<long>(m_height);
    // A radius of 0 (and any negative one) makes random(1) always 0, so no pixel moves.
    const long r = std::clamp(radius, 0L, std::max(w, h));
    const RECT box = ImageOps::WorkingBox(*this);
    // Paletted pictures move indices: the whole source unpacked, one result row packed.
    const int size = m_bpp == 24 ? 3 : 1;
    std::vector<BYTE> indices;
    if (m_bpp < 24) {
        // All rows are unpacked up front, because a sample may come from any row within the
        // radius.
        indices.resize(std::size_t(w) * h);
        for (long y = 0; y < h; ++y)
            UnpackIndices(GetBits(y), m_bpp, m_width, indices.data() + std::size_t(y) * w);
    }
    const auto pixelAt = [&](long x, long y) -> const BYTE* {
        return m_bpp == 24 ? GetBits(y) + 3 * x : indices.data() + std::size_t(y) * w + x;
    };
    std::vector<BYTE> rowIndices(m_bpp < 24 ? w : 0);
    // Xorshift with a fixed seed: the same picture and radius give the same result on every call.
    std::uint32_t state = 0x9E3779B9u;
    const auto random = [&state](long n) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Multiplying by n and keeping the high 32 bits maps the state into 0..n − 1; for example,
        // state 2³¹ and n = 3 give 1.
        return static_cast<long>((std::uint64_t(state) * std::uint64_t(n)) >> 32);
    };
    for (long y = 0; y < h && !op.Cancelled(); ++y) {
        if (y >= box.bottom && y < box.top) {
            BYTE* o = m_bpp == 24 ? out.GetBits(y) : rowIndices.data();
            if (m_bpp < 24)
                std::memcpy(o, pixelAt(0, y), w);
            const BYTE* mask = ImageOps::Selection(*this, y);
            BYTE* alpha = out.AlphaIsValid() ? ImageOps::Alpha(out, y) : nullptr;
            for (long x = box.left; x < box.right; ++x) {
                const long sx = x + random(2 * r + 1) - r;
                const long sy = y + random(2 * r + 1) - r;
                // A sample that falls outside the picture leaves the pixel as it was.
                if ((mask && !mask[x]) || sx < 0 || sy < 0 || sx >= w || sy >= h)
                    continue;
                std::memcpy(o + std::size_t(x) * size, pixelAt(sx, sy), size);
                if (alpha)
                    alpha[x] = ImageOps::Alpha(*this, sy)[sx];
            }
            if (m_bpp < 24)
                PackIndices(o, m_bpp, m_width, out.GetBits(y));
        }
        op.RowDone(y, h);
    }
    return op.Finish();
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

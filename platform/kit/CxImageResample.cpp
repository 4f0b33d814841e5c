// Resampling to any size. Nearest neighbour keeps the depth and palette; every other method
// filters in two separable passes (across, then down) with fixed-point weights, widening the
// kernel when shrinking so that every source pixel contributes. Rows filtered across are kept
// in a small ring, so memory beyond the source and the result stays a few rows.
#include "platform/kit/CxImage.h"
#include "platform/kit/ImageOps.h"
#include "platform/kit/Interpolation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kWeightBits = 14;
constexpr int kMidBits = 4;   // extra precision of the rows filtered across

// Source taps of each result position: taps of position i are weights[offset[i] ..] over
// source indices first[i] ...
struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<int> offset;
    std::vector<std::int16_t> weights;
    int maxCount = 0;
};

Taps BuildTaps(long srcSize, long dstSize, const kitinterp::Kernel& kernel)
{
    Taps taps;
    taps.first.resize(dstSize);
    taps.count.resize(dstSize);
    taps.offset.resize(dstSize);
    const double scale = double(dstSize) / double(srcSize);
    const double widen = scale < 1 ? 1 / scale : 1;
    const double support = kernel.support * widen;
    std::vector<double> w;
    for (long i = 0; i < dstSize; ++i) {
        const double centre = (i + 0.5) / scale;
        const long lo = std::max(0L, static_cast<long>(std::floor(centre - support)));
        const long hi = std::min(srcSize - 1, static_cast<long>(std::ceil(centre + support)));
        // Samples beyond the edges repeat the edge pixel.
        w.assign(hi - lo + 1, 0.0);
        const long from = static_cast<long>(std::floor(centre - support));
        const long to = static_cast<long>(std::ceil(centre + support));
        double sum = 0;
        for (long j = from; j <= to; ++j) {
            const double v = kernel.weight((j + 0.5 - centre) / widen);
            w[std::clamp(j, lo, hi) - lo] += v;
            sum += v;
        }
        if (sum == 0) {
            w.assign(hi - lo + 1, 0.0);
            w[std::clamp(static_cast<long>(centre), lo, hi) - lo] = 1;
            sum = 1;
        }
        // Trim zero weights at both ends, then round so that the weights add up exactly.
        long a = 0;
        long b = static_cast<long>(w.size()) - 1;
        while (a < b && std::lround(w[a] / sum * (1 << kWeightBits)) == 0)
            ++a;
        while (b > a && std::lround(w[b] / sum * (1 << kWeightBits)) == 0)
            --b;
        taps.first[i] = static_cast<int>(lo + a);
        taps.count[i] = static_cast<int>(b - a + 1);
        taps.offset[i] = static_cast<int>(taps.weights.size());
        int total = 0;
        int largest = 0;
        for (long k = a; k <= b; ++k) {
            const int q = static_cast<int>(std::lround(w[k] / sum * (1 << kWeightBits)));
            taps.weights.push_back(static_cast<std::int16_t>(q));
            total += q;
            if (std::abs(q) > std::abs(taps.weights[taps.offset[i] + largest]))
                largest = static_cast<int>(k - a);
        }
        taps.weights[taps.offset[i] + largest] += static_cast<std::int16_t>((1 << kWeightBits) - total);
        taps.maxCount = std::max(taps.maxCount, taps.count[i]);
    }
    return taps;
}

// Filters one row of C (1 or 3) interleaved bytes a pixel across into 16-bit values scaled by
// 16. Each channel sums in a variable of its own, which the compiler keeps in a register: sums
// in an array stayed in memory, and every tap waited for the previous one's store.
template <int C>
void FilterAcross(const BYTE* in, std::int16_t* out, const Taps& t, long dstWidth)
{
    static_assert(C == 1 || C == 3);
    constexpr int kShift = kWeightBits - kMidBits;
    constexpr int kHalf = 1 << (kShift - 1);
    for (long x = 0; x < dstWidth; ++x) {
        const std::int16_t* w = t.weights.data() + t.offset[x];
        const BYTE* p = in + std::size_t(t.first[x]) * C;
        const int count = t.count[x];
        int sum0 = kHalf, sum1 = kHalf, sum2 = kHalf;
        for (int k = 0; k < count; ++k, p += C) {
            sum0 += w[k] * p[0];
            if constexpr (C == 3) {
                sum1 += w[k] * p[1];
                sum2 += w[k] * p[2];
            }
        }
        std::int16_t* o = out + x * C;
        o[0] = static_cast<std::int16_t>(sum0 >> kShift);
        if constexpr (C == 3) {
            o[1] = static_cast<std::int16_t>(sum1 >> kShift);
            o[2] = static_cast<std::int16_t>(sum2 >> kShift);
        }
    }
}

// Filters down: one result row from the ring rows of its taps.
void FilterDown(const std::vector<const std::int16_t*>& rows, const std::int16_t* w, int count, long n,
                std::vector<int>& acc, BYTE* out)
{
    std::fill_n(acc.begin(), n, 1 << (kWeightBits + kMidBits - 1));
    for (int k = 0; k < count; ++k) {
        const int wk = w[k];
        const std::int16_t* r = rows[k];
        int* a = acc.data();
        for (long i = 0; i < n; ++i)
            a[i] += wk * r[i];
    }
    for (long i = 0; i < n; ++i)
        out[i] = ClampToByte(acc[i] >> (kWeightBits + kMidBits));
}

// One plane (BGR or alpha) through both passes, row by row of the result.
template <int C>
class SeparablePlane {
public:
    SeparablePlane(const Taps& across, const Taps& down, long dstWidth)
        : m_across(across), m_down(down), m_width(dstWidth), m_ring(down.maxCount),
          m_ringRow(down.maxCount, -1), m_acc(std::size_t(dstWidth) * C), m_rows(down.maxCount)
    {
        for (auto& r : m_ring)
            r.resize(std::size_t(dstWidth) * C);
    }
    // readRow(sy) returns source row sy as C interleaved bytes a pixel.
    template <class ReadRow>
    void Row(long y, BYTE* out, ReadRow&& readRow)
    {
        const int first = m_down.first[y];
        const int count = m_down.count[y];
        for (int k = 0; k < count; ++k) {
            const int sy = first + k;
            const int slot = sy % m_down.maxCount;
            if (m_ringRow[slot] != sy) {
                FilterAcross<C>(readRow(sy), m_ring[slot].data(), m_across, m_width);
                m_ringRow[slot] = sy;
            }
            m_rows[k] = m_ring[slot].data();
        }
        FilterDown(m_rows, m_down.weights.data() + m_down.offset[y], count, m_width * C, m_acc, out);
    }

private:
    const Taps& m_across;
    const Taps& m_down;
    long m_width;
    std::vector<std::vector<std::int16_t>> m_ring;
    std::vector<int> m_ringRow;
    std::vector<int> m_acc;
    std::vector<const std::int16_t*> m_rows;
};

// Source position of result position i: the pixel whose span holds the result pixel's centre.
std::vector<DWORD> NearestMap(long srcSize, long dstSize)
{
    std::vector<DWORD> map(dstSize);
    for (long i = 0; i < dstSize; ++i)
        map[i] = static_cast<DWORD>((std::int64_t(2 * i + 1) * srcSize) / (std::int64_t(2) * dstSize));
    return map;
}

} // namespace

bool CxImage::Resample(long newWidth, long newHeight, int mode, CxImage* dst)
try {
    KitOperation op(*this, dst, "Resample");
    if (!IsValid())
        return op.Fail("no picture");
    if (newWidth < 1 || newHeight < 1)
        return op.Fail("width and height must be greater than zero");
    if (!kitinterp::IsKnownMethod(mode))
        return op.Fail("unknown interpolation method " + std::to_string(mode));
    const long w = static_cast<long>(m_width);
    const long h = static_cast<long>(m_height);
    const kitinterp::Kernel* kernel = kitinterp::FindKernel(mode);
    const bool alpha = AlphaIsValid();

    if (!kernel || (newWidth == w && newHeight == h)) {
        if (!op.Create(newWidth, newHeight, m_bpp))
            return false;
        CxImage& out = op.Out();
        if (alpha && !ImageOps::AllocAlpha(out, 255))
            return op.Fail(out);
        const std::vector<DWORD> xs = NearestMap(w, newWidth);
        const std::vector<DWORD> ys = NearestMap(h, newHeight);
        std::vector<BYTE> in(m_bpp < 24 ? w : 0);
        std::vector<BYTE> idx(m_bpp < 24 ? newWidth : 0);
        for (long y = 0; y < newHeight && !op.Cancelled(); ++y) {
            const BYTE* src = GetBits(ys[y]);
            BYTE* row = out.GetBits(y);
            if (m_bpp == 24) {
                for (long x = 0; x < newWidth; ++x)
                    std::memcpy(row + 3 * x, src + 3 * std::size_t(xs[x]), 3);
            } else {
                UnpackIndices(src, m_bpp, m_width, in.data());
                for (long x = 0; x < newWidth; ++x)
                    idx[x] = in[xs[x]];
                PackIndices(idx.data(), m_bpp, newWidth, row);
            }
            if (alpha) {
                const BYTE* a = ImageOps::Alpha(*this, ys[y]);
                BYTE* oa = ImageOps::Alpha(out, y);
                for (long x = 0; x < newWidth; ++x)
                    oa[x] = a[xs[x]];
            }
            op.RowDone(y, newHeight);
        }
        return op.Finish();
    }

    if (!op.Create(newWidth, newHeight, 24))
        return false;
    CxImage& out = op.Out();
    if (alpha && !ImageOps::AllocAlpha(out, 255))
        return op.Fail(out);
    const Taps across = BuildTaps(w, newWidth, *kernel);
    const Taps down = BuildTaps(h, newHeight, *kernel);
    SeparablePlane<3> colour(across, down, newWidth);
    SeparablePlane<1> alphaPlane(across, down, alpha ? newWidth : 0);
    std::vector<BYTE> bgr(m_bpp < 24 ? std::size_t(w) * 3 : 0);
    std::vector<BYTE> scratch;
    const auto readColour = [&](long sy) -> const BYTE* {
        if (m_bpp == 24)
            return GetBits(sy);
        ReadRowBgr(*this, sy, bgr.data(), scratch);
        return bgr.data();
    };
    const auto readAlpha = [&](long sy) -> const BYTE* { return ImageOps::Alpha(*this, sy); };
    for (long y = 0; y < newHeight && !op.Cancelled(); ++y) {
        colour.Row(y, out.GetBits(y), readColour);
        if (alpha)
            alphaPlane.Row(y, ImageOps::Alpha(out, y), readAlpha);
        op.RowDone(y, newHeight);
    }
    return op.Finish();
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

/*
 * Fills a warped picture by reading each result pixel back from the source. Source turns a
 * position into a BGRA sample: Map applies the edge rule, Fetch reads one pixel or the fill, and
 * Nearest, Bilinear and Filtered combine pixels, the last one through a KernelTable. AffineWarp
 * walks the result in bands and tiles and picks the sampler from the method, while paletted
 * results go through IndexRow, which moves indices instead of colours.
 */
#include "platform/kit/Warp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kitwarp {

namespace {

constexpr double kOne = 4294967296.0;   // 1.0 in 32.32 fixed point

// Mirrors v into 0..n-1 with the edge pixel repeated. For n = 4 the period is 8, so -1 becomes 7
// and then 8 - 1 - 7 = 0, while 4 becomes 3.
long Reflect(long v, long n)
{
    const long period = 2 * n;
    v %= period;
    if (v < 0)
        v += period;
    return v < n ? v : period - 1 - v;
}

long Wrap(long v, long n)
{
    // In C++ the remainder keeps the sign of v, so a negative result is moved up by n: -1 with n =
    // 5 gives 4.
    v %= n;
    return v < 0 ? v + n : v;
}

} // namespace

KernelTable::KernelTable(const kitinterp::Kernel& kernel)
{
    // Each phase holds 2·ceil(support) taps, and w has room for 8, so the support must not pass 4.
    // Tap k lies at floor + k - s + 1, the same first pixel Filtered uses; with s = 2 and f = 0.25
    // the distances are 1.25, 0.25, -0.75 and -1.75.
    const int s = static_cast<int>(std::ceil(kernel.support));
    taps = 2 * s;
    weights.resize(std::size_t(256) * taps);
    for (int phase = 0; phase < 256; ++phase) {
        const double f = phase / 256.0;
        double w[8] = {};
        double sum = 0;
        for (int k = 0; k < taps; ++k) {
            w[k] = kernel.weight(f - (k - s + 1));
            sum += w[k];
        }
        int total = 0;
        int largest = 0;
        for (int k = 0; k < taps; ++k) {
            const int q = static_cast<int>(std::lround(w[k] / sum * 4096));
            weights[phase * taps + k] = q;
            total += q;
            if (std::abs(q) > std::abs(weights[phase * taps + largest]))
                largest = k;
        }
        // Rounding can leave a phase slightly off 4096; the difference goes to the largest tap, so
        // each phase sums to exactly 4096.
        weights[phase * taps + largest] += 4096 - total;
    }
}

Source::Source(const CxImage& img, Edge edge, RGBQUAD fill)
    : m_bits(img.GetBits(0)), m_alpha(img.AlphaIsValid() ? img.AlphaGetPointer(0, 0) : nullptr),
      m_stride(img.GetEffWidth()), m_w(static_cast<long>(img.GetWidth())),
      m_h(static_cast<long>(img.GetHeight())), m_edge(edge),
      m_fill{fill.rgbBlue, fill.rgbGreen, fill.rgbRed, static_cast<BYTE>(edge == Edge::Transparent ? 0 : 255)}
{
}

bool Source::Map(long& x, long& y) const
{
    if (x >= 0 && y >= 0 && x < m_w && y < m_h)
        return true;
    switch (m_edge) {
    case Edge::Background:
    case Edge::Transparent:
        return false;
    case Edge::Wrap:
        x = Wrap(x, m_w);
        y = Wrap(y, m_h);
        return true;
    case Edge::Repeat:
        x = std::clamp(x, 0L, m_w - 1);
        y = std::clamp(y, 0L, m_h - 1);
        return true;
    case Edge::Mirror:
        x = Reflect(x, m_w);
        y = Reflect(y, m_h);
        return true;
    }
    return false;
}

void Source::Fetch(long x, long y, BYTE* out) const
{
    if (!Map(x, y)) {
        std::memcpy(out, m_fill, 4);
        return;
    }
    const BYTE* p = m_bits + std::size_t(y) * m_stride + std::size_t(x) * 3;
    out[0] = p[0];
    out[1] = p[1];
    out[2] = p[2];
    out[3] = m_alpha ? m_alpha[std::size_t(y) * m_w + x] : 255;
}

void Source::Nearest(double x, double y, BYTE* out) const
{
    // floor(x + 0.5) rounds halves up, below zero as well: -0.5 goes to pixel 0 and 2.5 to pixel
    // 3.
    Fetch(static_cast<long>(std::floor(x + 0.5)), static_cast<long>(std::floor(y + 0.5)), out);
}

void Source::Bilinear(std::int64_t fx, std::int64_t fy, BYTE* out) const
{
    // The shift floors negative positions too. For -0.25, fx = -2^30 gives x = -1 and (fx >> 24) &
    // 255 = 192, which is a weight of 0.75 toward x + 1.
    const long x = static_cast<long>(fx >> 32);
    const long y = static_cast<long>(fy >> 32);
    const int ax = static_cast<int>((fx >> 24) & 255);
    const int ay = static_cast<int>((fy >> 24) & 255);
    // The four weights sum to 65536, so adding 32768 and shifting by 16 rounds to the nearest
    // byte.
    const int w00 = (256 - ax) * (256 - ay), w10 = ax * (256 - ay), w01 = (256 - ax) * ay, w11 = ax * ay;
    // When all four neighbours lie inside, they are read straight from the rows; otherwise each
    // one goes through Fetch and the edge rule, fill alpha included.
    if (x >= 0 && y >= 0 && x + 1 < m_w && y + 1 < m_h) {
        const BYTE* p = m_bits + std::size_t(y) * m_stride + std::size_t(x) * 3;
        const BYTE* q = p + m_stride;
        for (int c = 0; c < 3; ++c)
            out[c] = static_cast<BYTE>((p[c] * w00 + p[c + 3] * w10 + q[c] * w01 + q[c + 3] * w11 + 32768) >> 16);
        if (m_alpha) {
            const BYTE* a = m_alpha + std::size_t(y) * m_w + x;
            out[3] = static_cast<BYTE>((a[0] * w00 + a[1] * w10 + a[m_w] * w01 + a[m_w + 1] * w11 + 32768) >> 16);
        } else {
            out[3] = 255;
        }
        return;
    }
    BYTE t[4][4];
    Fetch(x, y, t[0]);
    Fetch(x + 1, y, t[1]);
    Fetch(x, y + 1, t[2]);
    Fetch(x + 1, y + 1, t[3]);
    for (int c = 0; c < 4; ++c)
        out[c] = static_cast<BYTE>((t[0][c] * w00 + t[1][c] * w10 + t[2][c] * w01 + t[3][c] * w11 + 32768) >> 16);
}

void Source::Filtered(double x, double y, const KernelTable& table, BYTE* out) const
{
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    // The phase is the fraction in 256ths. The min covers x - floor(x) rounding to 1 for a tiny
    // negative x, which would otherwise index past the table.
    const int px = std::min(255, static_cast<int>((x - fx) * 256));
    const int py = std::min(255, static_cast<int>((y - fy) * 256));
    const int n = table.taps;
    const long x0 = static_cast<long>(fx) - n / 2 + 1;
    const long y0 = static_cast<long>(fy) - n / 2 + 1;
    const int* wx = table.weights.data() + px * n;
    const int* wy = table.weights.data() + py * n;
    std::int64_t acc[4] = {};
    for (int j = 0; j < n; ++j) {
        std::int64_t row[4] = {};
        for (int i = 0; i < n; ++i) {
            BYTE t[4];
            Fetch(x0 + i, y0 + j, t);
            for (int c = 0; c < 4; ++c)
                row[c] += std::int64_t(wx[i]) * t[c];
        }
        for (int c = 0; c < 4; ++c)
            acc[c] += row[c] * wy[j];
    }
    // Both weight sets are in 4096ths, so the sums carry a scale of 2^24. Adding 2^23 rounds the
    // result, and ClampToByte catches negative lobes that push a sum outside 0..255.
    for (int c = 0; c < 4; ++c)
        out[c] = ClampToByte(static_cast<int>((acc[c] + (1 << 23)) >> 24));
}

namespace {

// Nearest neighbour on paletted pictures: indices move, the palette stays.
void IndexRow(const CxImage& src, const std::vector<BYTE>& indices, const Affine& map, long Y, Edge edge,
              BYTE fillIndex, std::vector<BYTE>& outIndices, BYTE* alphaRow)
{
    const long w = static_cast<long>(src.GetWidth());
    const long h = static_cast<long>(src.GetHeight());
    const BYTE* srcAlpha = src.AlphaIsValid() ? src.AlphaGetPointer(0, 0) : nullptr;
    for (long X = 0; X < static_cast<long>(outIndices.size()); ++X) {
        // The position is rounded as in Source::Nearest, and the edge rules below match
        // Source::Map.
        long x = static_cast<long>(std::floor(map.x0 + X * map.dxx + Y * map.dxy + 0.5));
        long y = static_cast<long>(std::floor(map.y0 + X * map.dyx + Y * map.dyy + 0.5));
        bool inside = x >= 0 && y >= 0 && x < w && y < h;
        if (!inside && edge != Edge::Background && edge != Edge::Transparent) {
            x = edge == Edge::Wrap ? Wrap(x, w) : edge == Edge::Repeat ? std::clamp(x, 0L, w - 1) : Reflect(x, w);
            y = edge == Edge::Wrap ? Wrap(y, h) : edge == Edge::Repeat ? std::clamp(y, 0L, h - 1) : Reflect(y, h);
            inside = true;
        }
        // indices holds one byte per source pixel, w per row. Pixels outside the source take the
        // palette entry nearest the fill colour.
        outIndices[X] = inside ? indices[std::size_t(y) * w + x] : fillIndex;
        if (alphaRow)
            alphaRow[X] = !inside ? (edge == Edge::Transparent ? 0 : 255)
                          : srcAlpha ? srcAlpha[std::size_t(y) * w + x]
                                     : 255;
    }
}

} // namespace

bool AffineWarp(KitOperation& op, const CxImage& src, CxImage& out, const Affine& map, int method, Edge edge,
                RGBQUAD fill)
{
    const long ow = static_cast<long>(out.GetWidth());
    const long oh = static_cast<long>(out.GetHeight());
    const bool alpha = out.AlphaIsValid();

    // Results below 24 bits are paletted. The source is unpacked once into a byte per pixel, each
    // row is mapped by index, and the row is then packed back to the result's depth.
    if (out.GetBpp() < 24) {
        const long w = static_cast<long>(src.GetWidth());
        std::vector<BYTE> indices(std::size_t(w) * src.GetHeight());
        for (DWORD y = 0; y < src.GetHeight(); ++y)
            UnpackIndices(src.GetBits(y), src.GetBpp(), src.GetWidth(), indices.data() + std::size_t(y) * w);
        const BYTE fillIndex = src.GetNearestIndex(fill);
        std::vector<BYTE> row(ow);
        for (long Y = 0; Y < oh && !op.Cancelled(); ++Y) {
            IndexRow(src, indices, map, Y, edge, fillIndex, row, alpha ? ImageOps::Alpha(out, Y) : nullptr);
            PackIndices(row.data(), out.GetBpp(), out.GetWidth(), out.GetBits(Y));
            op.RowDone(Y, oh);
        }
        return op.Finish();
    }

    const Source source(src, edge, fill);
    const kitinterp::Kernel* kernel = kitinterp::FindKernel(method);
    // A method without a kernel samples the nearest pixel, and bilinear takes the fixed-point
    // path.
    const bool bilinear = kernel && kernel == kitinterp::FindKernel(kResampleBilinear);
    // Only Filtered reads the table; in every other case it is built from the bilinear kernel so
    // that there is always a kernel to build it from.
    const KernelTable table(kernel && !bilinear ? *kernel : *kitinterp::FindKernel(kResampleBilinear));
    // Bands of rows made in tiles, so that the source pixels a tile reads stay in the cache
    // however steep the turn; the band's rows are reported once it is complete.
    constexpr long kBand = 16;
    constexpr long kTile = 64;
    // Along a row the position moves by (dxx, dyx) per pixel; Bilinear steps it in 32.32 fixed
    // point.
    const std::int64_t dfx = std::llround(map.dxx * kOne);
    const std::int64_t dfy = std::llround(map.dyx * kOne);
    for (long Y0 = 0; Y0 < oh && !op.Cancelled(); Y0 += kBand) {
        const long Y1 = std::min(oh, Y0 + kBand);
        for (long X0 = 0; X0 < ow && !op.Cancelled(); X0 += kTile) {
            const long X1 = std::min(ow, X0 + kTile);
            for (long Y = Y0; Y < Y1; ++Y) {
                BYTE* row = out.GetBits(Y);
                BYTE* arow = alpha ? ImageOps::Alpha(out, Y) : nullptr;
                const double sx = map.x0 + Y * map.dxy;
                const double sy = map.y0 + Y * map.dyy;
                // The start is computed again from doubles for each row of a tile, so rounding in
                // the step gathers over at most 64 pixels.
                std::int64_t fx = std::llround((sx + X0 * map.dxx) * kOne);
                std::int64_t fy = std::llround((sy + X0 * map.dyx) * kOne);
                BYTE px[4];
                for (long X = X0; X < X1; ++X, fx += dfx, fy += dfy) {
                    if (bilinear)
                        source.Bilinear(fx, fy, px);
                    else if (!kernel)
                        source.Nearest(sx + X * map.dxx, sy + X * map.dyx, px);
                    else
                        source.Filtered(sx + X * map.dxx, sy + X * map.dyx, table, px);
                    Store(row, arow, X, px);
                }
            }
        }
        // Rows are reported only after every tile of the band is written. A band cut short by
        // cancellation reports none of its rows.
        for (long Y = Y0; Y < Y1 && !op.Cancelled(); ++Y)
            op.RowDone(Y, oh);
    }
    return op.Finish();
}

} // namespace kitwarp

#pragma once
// Geometric warps: every result pixel is read from the source at a computed position (pixel
// centres at whole numbers, rows bottom-up), with an interpolation method and a rule for
// positions outside the source. Rotate2 and Skew are affine warps; CircleTransform reads
// one position a pixel.

#include "platform/kit/CxImage.h"
#include "platform/kit/Interpolation.h"

#include <cmath>
#include <cstdint>
#include <vector>

class KitOperation;

namespace kitwarp {

enum class Edge { Background, Transparent, Wrap, Repeat, Mirror };

// Interpolation weights of a kernel for 256 sub-pixel phases, in 1/4096.
struct KernelTable {
    int taps = 0;   // per axis
    std::vector<int> weights;   // phase * taps + tap
    explicit KernelTable(const kitinterp::Kernel& kernel);
};

// A 24-bit source with optional alpha, read as BGRA (alpha 255 without a plane).
class Source {
public:
    Source(const CxImage& img, Edge edge, RGBQUAD fill);
    void Nearest(double x, double y, BYTE* out) const;
    // Positions in 32.32 fixed point.
    void Bilinear(std::int64_t fx, std::int64_t fy, BYTE* out) const;
    void Filtered(double x, double y, const KernelTable& table, BYTE* out) const;

private:
    // Pixel (x, y) after the edge rule, as BGRA.
    void Fetch(long x, long y, BYTE* out) const;
    bool Map(long& x, long& y) const;

    const BYTE* m_bits;
    const BYTE* m_alpha;
    std::size_t m_stride;
    long m_w;
    long m_h;
    Edge m_edge;
    BYTE m_fill[4];
};

// Source position of result pixel (X, Y): (x0 + X·dxx + Y·dxy, y0 + X·dyx + Y·dyy).
struct Affine {
    double x0 = 0, y0 = 0;
    double dxx = 1, dyx = 0;
    double dxy = 0, dyy = 1;
};

// Fills `out` (already created: the source's depth for nearest neighbour on paletted
// pictures, 24 bits otherwise; an alpha plane when the result should have one) row by row.
// `src` is 24-bit unless method is nearest. Returns op.Finish().
bool AffineWarp(KitOperation& op, const CxImage& src, CxImage& out, const Affine& map, int method, Edge edge,
                RGBQUAD fill);

// Writes a BGRA sample into result pixel X of a row (and its alpha row when there is one).
inline void Store(BYTE* row, BYTE* alphaRow, long X, const BYTE* px)
{
    row[3 * X] = px[0];
    row[3 * X + 1] = px[1];
    row[3 * X + 2] = px[2];
    if (alphaRow)
        alphaRow[X] = px[3];
}

// Picks the source position of each result pixel through `where(X, Y, x, y)`; pixels for
// which it returns false keep the source colour. 24-bit source and result of equal size.
template <class Where>
bool PointWarp(KitOperation& op, const CxImage& src, CxImage& out, Edge edge, Where&& where);

} // namespace kitwarp

#include "platform/kit/ImageOps.h"

template <class Where>
bool kitwarp::PointWarp(KitOperation& op, const CxImage& src, CxImage& out, Edge edge, Where&& where)
{
    const Source source(src, edge, RGBQUAD{});
    const long w = static_cast<long>(out.GetWidth());
    const long h = static_cast<long>(out.GetHeight());
    const bool alpha = out.AlphaIsValid();
    constexpr double kOne = 4294967296.0;
    for (long Y = 0; Y < h && !op.Cancelled(); ++Y) {
        BYTE* row = out.GetBits(Y);
        BYTE* arow = alpha ? ImageOps::Alpha(out, Y) : nullptr;
        for (long X = 0; X < w; ++X) {
            double x, y;
            if (!where(X, Y, x, y))
                continue;
            BYTE px[4];
            source.Bilinear(std::llround(x * kOne), std::llround(y * kOne), px);
            Store(row, arow, X, px);
        }
        op.RowDone(Y, h);
    }
    return op.Finish();
}

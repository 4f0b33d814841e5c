// The blurs: motion (along a line), tent-weighted ("Gaussian") and radial (along arcs).
#include "imaging/FilterPixels.h"
#include "imaging/ImageEx.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

struct Offset {
    int x, y;
};

// The points of the Bresenham line from (x0, y0) to (x1, y1).
std::vector<Offset> LinePoints(int x0, int y0, int x1, int y1)
{
    const int ax = std::abs(x1 - x0);
    const int ay = std::abs(y1 - y0);
    const int sx = (x1 > x0) - (x1 < x0);
    const int sy = (y1 > y0) - (y1 < y0);
    const int n = std::max(ax, ay) + 1;
    std::vector<Offset> points;
    points.reserve(n);
    int x = x0, y = y0, e = 0;
    for (int i = 0; i < n; ++i) {
        if (ax > ay) {
            e += ay;
            if (e >= ax) {
                e -= ax;
                y += sy;
            }
            points.push_back({x, y});
            x += sx;
        } else if (ax == ay) {
            points.push_back({x, y});
            x += sx;
            y += sy;
        } else {
            e += ax;
            if (e >= ay) {
                e -= ay;
                x += sx;
            }
            points.push_back({x, y});
            y += sy;
        }
    }
    return points;
}

// Exact integer quotient of non-negative n by d > 0, through a reciprocal.
inline std::int64_t Divide(std::int64_t n, std::int64_t d, double reciprocal)
{
    auto q = static_cast<std::int64_t>(static_cast<double>(n) * reciprocal);
    while (q * d > n)
        --q;
    while ((q + 1) * d <= n)
        ++q;
    return q;
}

} // namespace

bool CImageEx::MotionBlur(int distance, float angle, bool centred, CxImage* dst)
try {
    if (!HasPicture(*this, "MotionBlur") || !FiniteOrFail(*this, angle, "MotionBlur", "angle"))
        return false;
    distance = std::clamp(distance, 1, 1 << 16);
    const float theta = (angle + 180.0f) * 6.2831855f / 360.0f;
    const int dx = static_cast<int>(distance * std::cos(theta));
    const int dy = -static_cast<int>(distance * std::sin(theta));
    const std::vector<Offset> line =
        centred ? LinePoints(-(dx / 2), -(dy / 2), dx / 2, dy / 2) : LinePoints(0, 0, dx, dy);
    const long w = static_cast<long>(m_width);
    const long h = static_cast<long>(m_height);
    const auto inside = [&](long x, long y) {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return false;
        const BYTE* mask = ImageOps::Selection(*this, y);
        return !mask || mask[x] != 0;
    };
    const FilterReports reports{.lastRow = true, .finished = false};
    return RunFilterRows(*this, dst, reports, [&](const FilterSource& source, FilterTarget& target, RECT box, long y) {
        for (long x = box.left; x < box.right && !IsCancelled(*this); ++x) {
            if (!inside(x, y))
                continue;
            const bool all = inside(x + line.front().x, y + line.front().y) && inside(x + line.back().x, y + line.back().y);
            std::int64_t sum[3] = {};
            std::int64_t count = 0;
            for (const Offset& o : line) {
                if (!all && !inside(x + o.x, y + o.y))
                    continue;
                const BYTE* p = source.Row(y + o.y) + 3 * (x + o.x);
                for (int c = 0; c < 3; ++c)
                    sum[c] += 255 * p[c];
                ++count;
            }
            const std::int64_t divisor = 1 + 255 * count;
            target.Put(x, static_cast<BYTE>(sum[0] / divisor), static_cast<BYTE>(sum[1] / divisor),
                       static_cast<BYTE>(sum[2] / divisor));
        }
    });
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

// Tent weights W[d] = r + 1 − |d| for d = −r..r in both directions, samples limited to rows
// 0 .. T − 1 and columns 0 .. R − 1, each channel Σ W·W·v / Σ W·W. A tent is a box of r + 1
// run over a box of r + 1, so both sums come from running box sums: each pixel costs the same
// whatever the radius, and the integer result is exactly that of the direct sums.
bool CImageEx::GaussianBlur(int radius, CxImage* dst)
try {
    if (!HasPicture(*this, "GaussianBlur"))
        return false;
    const long r = std::clamp(radius, 1, 1000);
    // Weight of the in-range samples along one axis: Σ W over positions 0 .. limit − 1.
    const auto weightSum = [r](long at, long limit) {
        std::int64_t sum = 0;
        for (long d = -r; d <= r; ++d)
            if (at + d >= 0 && at + d < limit)
                sum += r + 1 - std::abs(d);
        return sum;
    };
    // Down each column: s1 of row z = Σ v over rows z − r .. z (a ring of r + 2 rows) and
    // s2 = Σ s1 over rows y .. y + r, the weighted sum of y's window. Across: prefix sums p1
    // of s2, box sums q1 of column z = Σ s2 over z − r .. z, their prefix sums p2, and the
    // tent sum of column x = Σ q1 over x .. x + r. Columns start at c0, the first any window
    // of the box reaches.
    long c0 = 0, cols = 0;
    const long ring = r + 2;
    std::vector<std::int64_t> s1, s2, p1, p2, wx;
    const auto s1At = [&](long z) { return s1.data() + std::size_t(z % ring) * cols * 3; };

    return RunFilterRows(*this, dst, {}, [&](const FilterSource& source, FilterTarget& target, RECT box, long y) {
        const long L = box.left, R = box.right, T = box.top;
        const auto pixel = [&](long row) { return source.Row(row) + 3 * c0; };
        if (y == box.bottom) {
            c0 = std::max(0L, L - r);
            cols = R - c0;
            s1.assign(std::size_t(ring) * cols * 3, 0);
            s2.assign(std::size_t(cols) * 3, 0);
            p1.assign(std::size_t(cols + 1) * 3, 0);
            p2.assign(std::size_t(R + r + 1 - c0) * 3, 0);
            for (long z = y; z <= y + r; ++z) {
                std::int64_t* s = s1At(z);
                for (long t = std::max(0L, z - r); t <= std::min(z, T - 1); ++t)
                    for (long i = 0; i < cols * 3; ++i)
                        s[i] += pixel(t)[i];
                for (long i = 0; i < cols * 3; ++i)
                    s2[i] += s[i];
            }
            wx.resize(R - L);
            for (long x = L; x < R; ++x)
                wx[x - L] = weightSum(x, R);
        }
        for (long i = 0; i < cols; ++i)
            for (int c = 0; c < 3; ++c)
                p1[3 * (i + 1) + c] = p1[3 * i + c] + s2[3 * i + c];
        for (long i = 0; i < R + r - c0; ++i) {
            const long hi = std::min(i, cols - 1);
            const long lo = std::max(0L, i - r);
            for (int c = 0; c < 3; ++c)
                p2[3 * (i + 1) + c] = p2[3 * i + c] + (lo <= hi ? p1[3 * (hi + 1) + c] - p1[3 * lo + c] : 0);
        }
        const std::int64_t wy = weightSum(y, T);
        for (long x = L; x < R && !IsCancelled(*this); ++x) {
            const long i = x - c0;
            const std::int64_t d = wx[x - L] * wy;
            const double reciprocal = 1.0 / static_cast<double>(d);
            BYTE v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = static_cast<BYTE>(Divide(p2[3 * (i + r + 1) + c] - p2[3 * i + c], d, reciprocal));
            target.Put(x, v[0], v[1], v[2]);
        }
        // Slide the window up one row: s1 of y + r + 1 = s1 of y + r + v[y + r + 1] − v[y].
        if (y + 1 < T) {
            const std::int64_t* last = s1At(y + r);
            const std::int64_t* first = s1At(y);
            std::int64_t* next = s1At(y + r + 1);
            const BYTE* add = y + r + 1 < T ? pixel(y + r + 1) : nullptr;
            const BYTE* sub = pixel(y);
            for (long k = 0; k < cols * 3; ++k) {
                const std::int64_t v = last[k] + (add ? add[k] : 0) - sub[k];
                s2[k] += v - first[k];
                next[k] = v;
            }
        }
    });
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

void CImageEx::RotateStep(std::int64_t* x, std::int64_t* y, std::int64_t step)
{
    const std::int64_t a = step;
    const std::int64_t d = (a * a) >> 11;
    const std::int64_t x0 = *x;
    const std::int64_t y0 = *y;
    *x = x0 - ((d * (x0 >> 14)) >> 8) - ((a * (y0 >> 8)) >> 8);
    *y = ((a * (x0 >> 8)) >> 8) + y0 - ((d * (y0 >> 14)) >> 8);
}

bool CImageEx::RadialBlur(float amount, CxImage* dst)
try {
    if (!HasPicture(*this, "RadialBlur") || !FiniteOrFail(*this, amount, "RadialBlur", "amount"))
        return false;
    // 64-bit fixed point throughout: positions reach width · 65536 and the products of the
    // rotation step go far beyond 32 bits on large pictures.
    const std::int64_t a =
        static_cast<std::int64_t>(std::clamp<double>(amount, -1e6, 1e6) * 1137.4995683701657) / 64;
    return RunFilterRows(*this, dst, {}, [&](const FilterSource& source, FilterTarget& target, RECT box, long y) {
        const std::int64_t W = box.right - box.left;
        const std::int64_t H = box.top - box.bottom;
        for (long x = box.left; x < box.right && !IsCancelled(*this); ++x) {
            const std::int64_t p = (std::int64_t(x - box.left) << 16) - (W << 15);
            const std::int64_t q = (std::int64_t(y - box.bottom) << 16) - (H << 15);
            std::int64_t p1 = p, q1 = q, p2 = p, q2 = q;
            const BYTE* own = source.Row(y) + 3 * x;
            std::int64_t sum[3] = {255 * own[0], 255 * own[1], 255 * own[2]};
            std::int64_t count = 255;
            for (int i = 0; i < 64 && !IsCancelled(*this); ++i) {
                RotateStep(&p1, &q1, a);
                RotateStep(&p2, &q2, -a);
                for (const auto& [px, py] : {std::pair{p1, q1}, std::pair{p2, q2}}) {
                    const std::int64_t sx = ((W << 15) + px + 0x8000) >> 16;
                    const std::int64_t sy = ((H << 15) + py + 0x8000) >> 16;
                    if (sx < 0 || sx >= W || sy < 0 || sy >= H)
                        continue;
                    const BYTE* s = source.Row(static_cast<long>(box.bottom + sy)) + 3 * (box.left + sx);
                    for (int c = 0; c < 3; ++c)
                        sum[c] += 255 * s[c];
                    count += 255;
                }
            }
            target.Put(x, ClampByte(static_cast<int>(sum[0] / count)), ClampByte(static_cast<int>(sum[1] / count)),
                       ClampByte(static_cast<int>(sum[2] / count)));
        }
    });
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

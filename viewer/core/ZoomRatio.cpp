/*
 * Builds, steps and names the zoom fractions of the view. The constructor clamps every fraction
 * into the viewer's limits, while StepZoomRatio works in doubles and turns its result back into
 * thousandths. The preset lookups match zoom-box rows by value or by exact percentage, and
 * ZoomForMode turns a row into a fraction for the current client and image sizes.
 */
#include "viewer/core/ZoomRatio.h"

#include <algorithm>
#include <cmath>

ZoomRatio::ZoomRatio(int n, int d) : numerator(n), denominator(d)
{
    if (ZoomRatioLess(*this, g_zoomMinimum))
        *this = g_zoomMinimum;
    else if (ZoomRatioGreater(*this, g_zoomMaximum))
        *this = g_zoomMaximum;
}

ZoomRatio MakeClampedZoomRatio(int n, int d)
{
    if (n <= 0 || d <= 0)
        return g_zoomMinimum;
    return ZoomRatio(n, d);
}

ZoomRatio StepZoomRatio(ZoomRatio z, bool zoomIn)
{
    double m = z.Value();
    const int i = static_cast<int>(m);
    const bool whole = m == std::floor(m);
    if (!zoomIn) {
        // Below 1 a fraction halves; above 1 it drops to its whole part, so 2.5 steps out to 2.
        if (!whole)
            m = i < 1 ? m * 0.5 : std::floor(m);
        else
            m = i <= 1 ? m * 0.5 : i - 1;
        m = std::max(m, 0.0125);
    } else {
        if (!whole)
            m = i < 1 ? m * 2 : std::ceil(m);
        else
            m = i < 1 ? m * 2 : i + 1;
        m = std::min(m, 32.0);
    }
    // Thousandths are truncated: 1/3 stepped in is 0.666..., which gives 666/1000 and then 333/500
    // after the common factor 2 is taken out.
    int n = static_cast<int>(std::floor(m * 1000));
    int d = 1000;
    // k stays put after a division so a factor can be taken out again, and the loop ends once k
    // reaches the smaller part: 2000/1000 ends as 10/5.
    for (int k = 2; k < n && k < d;) {
        if (n % k == 0 && d % k == 0) {
            n /= k;
            d /= k;
        } else {
            ++k;
        }
    }
    return ZoomRatio(n, d);
}

int FindZoomPreset(int value)
{
    for (std::size_t row = 0; row < g_zoomPresets.size(); ++row)
        if (g_zoomPresets[row].value == value)
            return static_cast<int>(row);
    return -1;
}

int FindZoomPercent(ZoomRatio zoom)
{
    // Cross multiplication matches the fraction exactly, so 1/2 finds the 50 row; mode rows have
    // negative values and are skipped.
    for (std::size_t row = 0; row < g_zoomPresets.size(); ++row)
        if (g_zoomPresets[row].value > 0 && zoom.numerator * 100 == zoom.denominator * g_zoomPresets[row].value)
            return static_cast<int>(row);
    return -1;
}

QString ZoomPercentText(ZoomRatio zoom)
{
    // Rounded to hundredths of a percent: 1/3 gives 33.33.
    const double percent = std::round(zoom.Value() * 10000) / 100;
    return QStringLiteral("%1 %").arg(percent);
}

ZoomRatio ZoomForMode(int preset, int clientW, int clientH, int imageW, int imageH)
{
    auto noLarger = [](ZoomRatio z) { return ZoomRatioLess(z, g_zoomActualSize) ? z : g_zoomActualSize; };
    switch (preset) {
    case ZoomActualSize:
        return ZoomRatio(80, 80);
    case ZoomFitWindow: {
        // A client of 10 pixels or less, or an image with no size, gives the minimum here; the
        // smaller of the two fits is then taken.
        const ZoomRatio fx = MakeClampedZoomRatio(clientW - 10, imageW);
        const ZoomRatio fy = MakeClampedZoomRatio(clientH - 10, imageH);
        return noLarger(ZoomRatioLess(fx, fy) ? fx : fy);
    }
    case ZoomFitWidth:
        return noLarger(ZoomRatio(clientW - 10, imageW));
    case ZoomFitHeight:
        return noLarger(ZoomRatio(clientH - 10, imageH));
    default:
        // Any other value is taken as a percentage.
        return ZoomRatio(preset, 100);
    }
}

int CoveringReduction(ZoomRatio zoom)
{
    // The largest reduction is tried first: at 1/4, 1*8 > 4 but 1*4 <= 4, so 4 is returned.
    for (int s : {8, 4, 2})
        if (static_cast<long long>(zoom.numerator) * s <= zoom.denominator)
            return s;
    return 1;
}

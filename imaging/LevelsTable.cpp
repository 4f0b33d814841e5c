/*
 * Builds levels lookup tables and picks auto-levels points. Build stores per-channel input black
 * and white points, gammas and output points, validates them, then runs each level 0..255 through
 * MapColor to fill the red, green and blue arrays. The histogram helpers take three 256-bin
 * channel histograms and return the 0.5% point, the mean and the 99.5% point; BuildAutoLevelsTable
 * then picks gammas that move each mean to mid output. AutoLevelsImage chains these steps and
 * applies the result with ApplyLevels.
 */
#include "imaging/LevelsTable.h"

#include "imaging/FilterPixels.h"
#include "imaging/ImageEx.h"

#include <cmath>
#include <cstdint>

// Log of x in the given base in long double, e.g. LogBase(0.5, 0.25) = 0.5.
long double LogBase(double x, double base)
{
    return std::log(static_cast<long double>(x)) / std::log(static_cast<long double>(base));
}

double ClampDouble(double v, double low, double high)
{
    // NaN falls to the low bound.
    if (v < low || std::isnan(v))
        return low;
    if (v > high)
        return high;
    return v;
}

void ColorRefToBytes(BYTE out[3], COLORREF c)
{
    // Bytes come out in red, green, blue order.
    out[0] = GetRValue(c);
    out[1] = GetGValue(c);
    out[2] = GetBValue(c);
}

void LevelsTable::Build(COLORREF inBlack, COLORREF inWhite, const float gammas[3], COLORREF outBlack,
                        COLORREF outWhite)
{
    // The points are stored before validation because MapColor reads these members.
    inputBlack = inBlack;
    inputWhite = inWhite;
    outputBlack = outBlack;
    outputWhite = outWhite;
    for (int c = 0; c < 3; ++c)
        gamma[c] = gammas[c];
    valid = 1;

    BYTE ib[3], iw[3], ob[3], ow[3];
    ColorRefToBytes(ib, inBlack);
    ColorRefToBytes(iw, inWhite);
    ColorRefToBytes(ob, outBlack);
    ColorRefToBytes(ow, outWhite);
    for (int c = 0; c < 3; ++c) {
        // Rejects output white below output black, input black not below input white, and a
        // negative or NaN gamma (!(g >= 0) catches NaN); the tables are then left as they were.
        if (ow[c] < ob[c] || ib[c] >= iw[c] || !(gamma[c] >= 0)) {
            valid = 0;
            return;
        }
    }
    // Each level is run through all three channels at once; alpha maps to itself.
    for (int i = 0; i < 256; ++i) {
        const float level = static_cast<float>(i);
        const COLORREF c = MapColor(level, level, level);
        red[i] = GetRValue(c);
        green[i] = GetGValue(c);
        blue[i] = GetBValue(c);
        alpha[i] = static_cast<BYTE>(i);
    }
}

COLORREF LevelsTable::MapColor(float r, float g, float b) const
{
    BYTE ib[3], iw[3], ob[3], ow[3];
    ColorRefToBytes(ib, inputBlack);
    ColorRefToBytes(iw, inputWhite);
    ColorRefToBytes(ob, outputBlack);
    ColorRefToBytes(ow, outputWhite);
    const float levels[3] = {r, g, b};
    BYTE out[3];
    for (int c = 0; c < 3; ++c) {
        const float v = levels[c];
        // Below input black gives output black and at or above input white gives output white;
        // between them x in [0, 1) is raised to the gamma, e.g. full ranges with gamma 2 map 128
        // to about 0.252 × 255 ≈ 64.
        if (v < ib[c]) {
            out[c] = ob[c];
        } else if (v >= iw[c]) {
            out[c] = ow[c];
        } else {
            const float x = (v - ib[c]) / static_cast<float>(iw[c] - ib[c]);
            const double mapped = ob[c] + (ow[c] - ob[c]) * std::pow(static_cast<double>(x), gamma[c]);
            // The result is clamped, then truncated to a byte.
            out[c] = static_cast<BYTE>(ClampDouble(mapped, 0, 255));
        }
    }
    return RGB(out[0], out[1], out[2]);
}

LevelsTable NeutralLevelsTable()
{
    LevelsTable table{};
    const float gammas[3] = {1, 1, 1};
    table.Build(0, 0xFFFFFF, gammas, 0, 0xFFFFFF);
    return table;
}

COLORREF HistogramMeans(const long counts[][256])
{
    BYTE means[3];
    for (int c = 0; c < 3; ++c) {
        std::int64_t n = 0;
        std::int64_t weighted = 0;
        for (int j = 0; j < 256; ++j) {
            n += counts[c][j];
            weighted += std::int64_t(j) * counts[c][j];
        }
        // Dividing by n + 1 turns an empty channel into 0 instead of a division by zero.
        means[c] = static_cast<BYTE>(weighted / (n + 1));
    }
    return RGB(means[0], means[1], means[2]);
}

COLORREF HistogramUpperPoints(const long counts[][256], double fraction)
{
    BYTE points[3] = {};
    for (int c = 0; c < 3; ++c) {
        std::int64_t n = 0;
        for (int j = 0; j < 256; ++j)
            n += counts[c][j];
        std::int64_t running = 0;
        for (int j = 0; j < 256; ++j) {
            running += counts[c][j];
            // The first level whose running count passes the fraction of all pixels; with 1000
            // pixels and 0.005, the first running total above 5. An empty channel stays 0.
            if (running > fraction * n) {
                points[c] = static_cast<BYTE>(j);
                break;
            }
        }
    }
    return RGB(points[0], points[1], points[2]);
}

int MeanOfNonZeroChannels(COLORREF c)
{
    BYTE bytes[3];
    ColorRefToBytes(bytes, c);
    int sum = 0;
    int nonZero = 0;
    for (BYTE b : bytes) {
        sum += b;
        nonZero += b != 0;
    }
    // Averages only the non-zero bytes: (0, 100, 200) gives 150, and all zeros give 0.
    return nonZero ? sum / nonZero : 0;
}

float AverageGamma(const LevelsTable& table, COLORREF mask)
{
    BYTE bytes[3];
    ColorRefToBytes(bytes, mask);
    float sum = 0;
    int count = 0;
    for (int c = 0; c < 3; ++c)
        if (bytes[c]) {
            sum += table.gamma[c];
            ++count;
        }
    // Averages the gammas of the channels whose mask byte is non-zero, and gives 1 when there are
    // none.
    return count ? sum / static_cast<float>(count) : 1.0f;
}

void BuildAutoLevelsTable(LevelsTable* out, COLORREF black, COLORREF mean, COLORREF white)
{
    BYTE b[3], m[3], w[3];
    ColorRefToBytes(b, black);
    ColorRefToBytes(m, mean);
    ColorRefToBytes(w, white);
    float gammas[3];
    for (int c = 0; c < 3; ++c) {
        gammas[c] = 1;
        // Solves x^g = 0.5 for x = (m - b) / (w - b), so the mean lands at mid output: b 0, m 64,
        // w 255 give g ≈ 0.50. It is clamped to 0.1..10, and a channel whose mean is not strictly
        // between the points keeps 1.
        if (b[c] < m[c] && m[c] < w[c])
            gammas[c] = static_cast<float>(
                ClampDouble(static_cast<double>(LogBase(0.5, double(m[c] - b[c]) / double(w[c] - b[c]))), 0.1, 10));
    }
    // Output spans the full 0..255 range on every channel.
    out->Build(black, white, gammas, 0, 0xFFFFFF);
}

void AutoLevelsPoints(const long counts[][256], COLORREF& black, COLORREF& mean, COLORREF& white)
{
    // The 0.5% and 99.5% points trim stray extremes from the black and white points.
    black = HistogramUpperPoints(counts, 0.005);
    mean = HistogramMeans(counts);
    white = HistogramUpperPoints(counts, 0.995);
}

bool BuildAutoLevelsTable(const CxImage& image, LevelsTable& table)
{
    if (!image.IsValid())
        return false;
    long counts[3][256];
    image.Histogram(counts[0], counts[1], counts[2], nullptr, 0);
    COLORREF black, mean, white;
    AutoLevelsPoints(counts, black, mean, white);
    BuildAutoLevelsTable(&table, black, mean, white);
    // Build rejects a channel whose black point is not below its white point, as happens when
    // nearly all of its pixels share one level.
    return table.valid != 0;
}

bool AutoLevelsImage(CImageEx* image)
{
    LevelsTable table;
    if (!image || !HasPicture(*image, "AutoLevels"))
        return false;
    if (!BuildAutoLevelsTable(*image, table))
        return Refuse(*image, "AutoLevels", "a colour channel has (nearly) a single level");
    // Applies the table in place to all channels (channel 0, no destination).
    return image->ApplyLevels(&table, 0, nullptr);
}

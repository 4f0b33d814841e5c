#include "imaging/LevelsTable.h"

#include "imaging/ImageEx.h"

#include <cmath>

long double LogBase(double x, double base)
{
    return std::log(static_cast<long double>(x)) / std::log(static_cast<long double>(base));
}

double ClampDouble(double v, double low, double high)
{
    if (v < low || std::isnan(v))
        return low;
    if (v > high)
        return high;
    return v;
}

void ColorRefToBytes(BYTE out[3], COLORREF c)
{
    out[0] = GetRValue(c);
    out[1] = GetGValue(c);
    out[2] = GetBValue(c);
}

void LevelsTable::Build(COLORREF inBlack, COLORREF inWhite, const float gammas[3], COLORREF outBlack,
                        COLORREF outWhite)
{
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
        if (ow[c] < ob[c] || ib[c] >= iw[c] || !(gamma[c] >= 0)) {
            valid = 0;
            return;
        }
    }
    BYTE* tables[3] = {red, green, blue};
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 256; ++i) {
            if (i < ib[c]) {
                tables[c][i] = ob[c];
            } else if (i >= iw[c]) {
                tables[c][i] = ow[c];
            } else {
                const float x = static_cast<float>(i - ib[c]) / static_cast<float>(iw[c] - ib[c]);
                const double v = ob[c] + (ow[c] - ob[c]) * std::pow(static_cast<double>(x), gamma[c]);
                tables[c][i] = static_cast<BYTE>(ClampDouble(v, 0, 255));
            }
        }
    }
    for (int i = 0; i < 256; ++i)
        alpha[i] = static_cast<BYTE>(i);
}

bool BuildAutoLevelsTable(const CxImage& image, LevelsTable& table)
{
    if (!image.IsValid())
        return false;
    long counts[3][256];
    image.Histogram(counts[0], counts[1], counts[2], nullptr, 0);
    BYTE black[3] = {};
    BYTE white[3] = {};
    float gammas[3];
    for (int c = 0; c < 3; ++c) {
        const long* h = counts[c];
        std::int64_t n = 0;
        std::int64_t weighted = 0;
        for (int j = 0; j < 256; ++j) {
            n += h[j];
            weighted += std::int64_t(j) * h[j];
        }
        std::int64_t running = 0;
        bool blackFound = false;
        bool whiteFound = false;
        for (int j = 0; j < 256; ++j) {
            running += h[j];
            if (!blackFound && running > 0.005 * n) {
                black[c] = static_cast<BYTE>(j);
                blackFound = true;
            }
            if (!whiteFound && running > 0.995 * n) {
                white[c] = static_cast<BYTE>(j);
                whiteFound = true;
            }
        }
        const std::int64_t mean = weighted / (n + 1);
        gammas[c] = 1;
        if (black[c] < mean && mean < white[c])
            gammas[c] = static_cast<float>(ClampDouble(
                static_cast<double>(LogBase(0.5, double(mean - black[c]) / double(white[c] - black[c]))), 0.1, 10));
    }
    table.Build(RGB(black[0], black[1], black[2]), RGB(white[0], white[1], white[2]), gammas, 0, 0xFFFFFF);
    return table.valid != 0;
}

bool AutoLevelsImage(CImageEx* image)
{
    LevelsTable table;
    if (!image || !BuildAutoLevelsTable(*image, table))
        return false;
    return image->ApplyLevels(&table, 0, nullptr);
}

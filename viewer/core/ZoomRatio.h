#pragma once
// A zoom factor kept as a fraction, so that the arithmetic of the view stays exact, with the
// viewer's limits and the rows of its zoom box.

#include <QString>

#include <array>

struct ZoomRatio {
    int numerator = 1;
    int denominator = 1;

    constexpr ZoomRatio() = default;
    // Clamped into g_zoomMinimum..g_zoomMaximum; the fraction is kept unreduced.
    ZoomRatio(int n, int d);

    static constexpr ZoomRatio Raw(int n, int d)
    {
        ZoomRatio z;
        z.numerator = n;
        z.denominator = d;
        return z;
    }
    double Value() const { return double(numerator) / double(denominator); }
    bool operator==(const ZoomRatio&) const = default;
};

// Ordered by cross multiplication, never by a division, so zero parts are harmless.
constexpr bool ZoomRatioLess(ZoomRatio a, ZoomRatio b)
{
    return a.numerator * b.denominator < a.denominator * b.numerator;
}
constexpr bool ZoomRatioGreater(ZoomRatio a, ZoomRatio b)
{
    return a.denominator * b.numerator < a.numerator * b.denominator;
}

inline constexpr ZoomRatio g_zoomActualSize = ZoomRatio::Raw(1, 1);
inline constexpr ZoomRatio g_zoomMinimum = ZoomRatio::Raw(1, 100);
inline constexpr ZoomRatio g_zoomMaximum = ZoomRatio::Raw(32, 1);

// As the clamping constructor, but a part of zero or less gives the minimum.
ZoomRatio MakeClampedZoomRatio(int n, int d);

// One zoom step of the zoom tools and of Ctrl+wheel: whole factors step by one above 1,
// halve or double below it; the result is left partly reduced (1/1 steps in to 10/5).
ZoomRatio StepZoomRatio(ZoomRatio z, bool zoomIn);

// Zoom modes other than a percentage.
enum ZoomMode : int {
    ZoomActualSize = -10,
    ZoomFitWindow = -9,
    ZoomFitWidth = -8,
    ZoomFitHeight = -7,
};

// A row of the viewer's zoom box: a percentage (> 0) or a zoom mode.
struct ZoomPreset {
    const char* text;   // UTF-8
    int value;
};
inline constexpr std::array<ZoomPreset, 10> g_zoomPresets = {{
    {"1600 %", 1600},
    {"800 %", 800},
    {"400 %", 400},
    {"200 %", 200},
    {"100 %", 100},
    {"50 %", 50},
    {"图像大小", ZoomActualSize},
    {"适应窗口大小", ZoomFitWindow},
    {"适应窗口宽度", ZoomFitWidth},
    {"适应窗口高度", ZoomFitHeight},
}};
// The row holding `value`, or -1.
int FindZoomPreset(int value);
// The percentage row whose zoom is exactly `zoom`, or -1.
int FindZoomPercent(ZoomRatio zoom);
// `zoom` as the zoom box writes a percentage: "25 %", "62.5 %", "33.33 %".
QString ZoomPercentText(ZoomRatio zoom);

// The zoom a mode (or a percentage) gives an image of imageW x imageH in a client of
// clientW x clientH; the fit modes never enlarge and keep a margin of 5 pixels a side.
ZoomRatio ZoomForMode(int preset, int clientW, int clientH, int imageW, int imageH);
// The largest reduction of 2, 4 or 8 whose picture still has a pixel for every pixel shown
// at `zoom`; 1 when none has.
int CoveringReduction(ZoomRatio zoom);
inline QString ZoomPresetText(int row) { return QString::fromUtf8(g_zoomPresets[row].text); }

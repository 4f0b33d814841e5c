// Hue, saturation and lightness.
#include "imaging/FilterPixels.h"
#include "imaging/ImageEx.h"

#include <algorithm>
#include <cmath>

// Saturates any int to a byte: 300 gives 255 and -5 gives 0.
BYTE CImageEx::ClampByte(int v)
{
    return static_cast<BYTE>(v >= 256 ? 255 : v < 0 ? 0 : v);
}

HsvColor CImageEx::RgbToHsv(RGBQUAD c)
{
    const float r = c.rgbRed / 255.0f;
    const float g = c.rgbGreen / 255.0f;
    const float b = c.rgbBlue / 255.0f;
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    const float delta = max - min;
    // Saturation is zero for black (max 0) and for any grey (all channels equal), so such colours
    // keep hue 0.
    const float s = (max == 0 || max == min) ? 0.0f : delta / max;
    float h = 0;
    if (s != 0) {
        // The largest channel picks the sector: red gives -1..1, green 1..3 and blue 3..5 before
        // scaling by 60 degrees.
        if (max == r)
            h = (g - b) / delta;
        else if (max == g)
            h = (b - r) / delta + 2;
        else
            h = (r - g) / delta + 4;
        h *= 60;
        // Only the red sector can go negative, e.g. -0.5 × 60 = -30, which becomes 330.
        if (h < 0)
            h += 360;
    }
    // The percentages are truncated, and the hue is capped at 359 so float rounding cannot yield
    // 360.
    return {static_cast<int>(max * 100), static_cast<int>(s * 100), std::min(359, static_cast<int>(h))};
}

RGBQUAD CImageEx::HsvToRgb(HsvColor c)
{
    const float s = c.saturation / 100.0f;
    const float v = c.value / 100.0f;
    const auto byte = [](float f) { return ClampByte(static_cast<int>(f * 255)); };
    // A zero saturation gives a grey at the value's level, e.g. value 50 → 0.5 × 255 → 127.
    if (s == 0) {
        const BYTE g = byte(v);
        return {g, g, g, 0};
    }
    // The hue is wrapped into 0..359 even when negative (-30 → 330) and split into six 60-degree
    // sectors (330 → 5.5, sector 5).
    const float h = static_cast<float>(((c.hue % 360) + 360) % 360) / 60.0f;
    const int i = static_cast<int>(std::floor(h));
    const float f = h - static_cast<float>(i);
    const float p = v * (1 - s);
    const float q = v * (1 - s * f);
    const float t = v * (1 - s * (1 - f));
    float r, g, b;
    // The sector index is 0..5, and the default case takes sector 5.
    switch (i) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
    }
    // RGBQUAD stores blue, green, red, then the reserved byte.
    return {byte(b), byte(g), byte(r), 0};
}

bool CImageEx::AdjustHsl(int hueShift, int saturation, int lightness, CxImage* dst)
try {
    if (!HasPicture(*this, "AdjustHsl"))
        return false;
    // Saturation above 100 is amplified threefold past 100: 110 becomes 130 and 200 becomes 400.
    if (saturation > 100)
        saturation = 3 * saturation - 200;
    if (hueShift == 0 && saturation == 100 && lightness == 0)
        return true;
    // The gain is in 1/1024 steps: 100 gives 1024 (unchanged), 50 gives 512 and 0 gives pure grey.
    const int e = saturation * 1024 / 100;
    // The lightness magnitude is scaled to a byte: 50 gives 127.
    const int lift = std::abs(lightness) * 255 / 100;
    return RunFilterRows(*this, dst, {}, [&](const FilterSource& source, FilterTarget& target, RECT box, long y) {
        const BYTE* row = source.Row(y);
        for (long x = box.left; x < box.right && !IsCancelled(*this); ++x) {
            const BYTE* p = row + 3 * x;
            // The integer luma weights sum to 65536, so white stays (255 × 65536) >> 16 = 255;
            // p[2] is red and p[0] is blue.
            const int grey = (19595 * p[2] + 38470 * p[1] + 7471 * p[0]) >> 16;
            RGBQUAD c;
            // Each channel moves from the grey by the gain; with gain 512, channel 200 and grey
            // 100 give (51200 + 102400) >> 10 = 150.
            c.rgbBlue = ClampByte((e * (p[0] - grey) + grey * 1024) >> 10);
            c.rgbGreen = ClampByte((e * (p[1] - grey) + grey * 1024) >> 10);
            c.rgbRed = ClampByte((e * (p[2] - grey) + grey * 1024) >> 10);
            HsvColor hsv = RgbToHsv(c);
            int f = hsv.hue + hueShift;
            // Wraps the shifted hue: -30 → 359 - 389 % 360 = 330, and 370 → 369 % 360 + 1 = 10;
            // 360 is left for HsvToRgb to wrap to 0.
            if (f < 0)
                f = 359 - ((359 - f) % 360);
            else if (f > 360)
                f = ((f - 1) % 360) + 1;
            hsv.hue = f;
            c = HsvToRgb(hsv);
            // Positive lightness blends toward white: with lift 127, a channel at 0 becomes 255 ×
            // 127 / 256 = 126.
            if (lightness > 0) {
                for (BYTE* v : {&c.rgbBlue, &c.rgbGreen, &c.rgbRed})
                    *v = static_cast<BYTE>((255 * lift + *v * (255 - lift)) / 256);
            } else if (lightness < 0) {
                // Negative lightness scales toward black: with lift 127, a channel at 200 becomes
                // 200 × 128 / 256 = 100.
                for (BYTE* v : {&c.rgbBlue, &c.rgbGreen, &c.rgbRed})
                    *v = static_cast<BYTE>(*v * (255 - lift) / 256);
            }
            target.Put(x, c.rgbBlue, c.rgbGreen, c.rgbRed);
        }
    });
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

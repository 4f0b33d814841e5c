#pragma once
// Levels: each colour channel mapped through a 256-entry table built from an input range
// (black and white points), an output range and a gamma, and the automatic levels that find
// the range from the picture's histogram.

#include "platform/wintypes/WinTypes.h"

class CImageEx;
class CxImage;

// A plain record: filled through Build or field by field.
struct LevelsTable {
    BYTE valid;               // 1 when the tables hold a usable mapping
    COLORREF inputBlack;      // per channel, the input level mapped to output black
    COLORREF inputWhite;      // per channel, the input level mapped to output white
    COLORREF outputBlack;
    COLORREF outputWhite;
    float gamma[3];           // red, green, blue; above 1 darkens the middle tones
    BYTE red[256];
    BYTE green[256];
    BYTE blue[256];
    BYTE alpha[256];

    // Stores the settings and fills the tables; an impossible setting in any channel (output
    // white below output black, input black not below input white, a gamma that is negative
    // or not a number) clears the valid flag and leaves the tables as they were.
    void Build(COLORREF inBlack, COLORREF inWhite, const float gammas[3], COLORREF outBlack, COLORREF outWhite);
};

// ln x / ln base.
long double LogBase(double x, double base);
// low below low or for NaN, high above high, else v.
double ClampDouble(double v, double low, double high);
// out = red, green, blue of a COLORREF.
void ColorRefToBytes(BYTE out[3], COLORREF c);

// Stretches each channel so that 0.5 % of the pixels fall below its black point and 0.5 %
// above its white point, with a gamma that maps the channel's mean to mid-grey. False, with
// the picture unchanged, when a channel has (nearly) a single level.
bool AutoLevelsImage(CImageEx* image);
// The table AutoLevelsImage applies; false (the table invalid) when a channel has (nearly) a
// single level or there is no picture.
bool BuildAutoLevelsTable(const CxImage& image, LevelsTable& table);

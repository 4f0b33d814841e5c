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
    // Each level through its channel's settings: the output black below the input black, the
    // output white from the input white up, the gamma curve between; what Build puts in the
    // tables for whole levels.
    COLORREF MapColor(float r, float g, float b) const;
};

// The neutral table every levels setting starts from: the identity, valid.
LevelsTable NeutralLevelsTable();

// Per-level pixel counts of the red, green and blue channels; the functions below read the
// first three rows of any such array.
using ChannelCounts = long[3][256];

// Per channel (sum of level x count) / (sum of counts + 1), as a colour.
COLORREF HistogramMeans(const long counts[][256]);
// Per channel the first level at which the running sum of counts passes fraction x the
// channel's total (0 when none), as a colour.
COLORREF HistogramUpperPoints(const long counts[][256], double fraction);
// The mean of a colour's non-zero bytes (integer division), 0 for black.
int MeanOfNonZeroChannels(COLORREF c);
// The mean gamma of the channels whose byte in mask is non-zero; 1 when none is.
float AverageGamma(const LevelsTable& table, COLORREF mask);

// ln x / ln base.
long double LogBase(double x, double base);
// low below low or for NaN, high above high, else v.
double ClampDouble(double v, double low, double high);
// out = red, green, blue of a COLORREF.
void ColorRefToBytes(BYTE out[3], COLORREF c);

// Stretches each channel so that 0.5 % of the pixels fall below its black point and 0.5 %
// above its white point, with a gamma that maps the channel's mean to mid-grey. False, with
// the picture unchanged and the kit's text as its last error, when a channel has (nearly) a
// single level.
bool AutoLevelsImage(CImageEx* image);
// Input black and white per channel with a gamma that maps the mean to mid-grey (1 unless
// black < mean < white), output 0..255. An impossible channel leaves the table invalid.
void BuildAutoLevelsTable(LevelsTable* out, COLORREF black, COLORREF mean, COLORREF white);
// The black, mean and white points automatic levels take from a histogram: 0.5 % of the
// pixels below black, 0.5 % above white.
void AutoLevelsPoints(const long counts[][256], COLORREF& black, COLORREF& mean, COLORREF& white);
// The table AutoLevelsImage applies; false (the table invalid) when a channel has (nearly) a
// single level or there is no picture.
bool BuildAutoLevelsTable(const CxImage& image, LevelsTable& table);

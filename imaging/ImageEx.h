#pragma once
// The program's image: exactly a kit image, plus loading by the file name's format, the
// levels and the program's own filters.
//
// The filters (rows bottom-up) work inside the working box: the selection's box when there is
// a selection, else the whole picture. Each takes a destination (or null): with one the result
// goes there and this image is only read (pixels a filter skips keep what the destination
// held; a destination of another size or depth first becomes a copy of this image); with null
// the filter works on a private copy that replaces this image at the end. They test bCancel
// before each row and return true also when stopped; false only when there is no picture.

#include "platform/kit/CxImage.h"

#include <QString>

struct LevelsTable;

// Hue in degrees (0..359) and saturation and value in percent, as integers.
struct HsvColor {
    int value;
    int saturation;
    int hue;
};

class CImageEx : public CxImage {
public:
    // Makes sure the program's own decoders are registered before the first load.
    CImageEx();
    ~CImageEx() override;

    // Loads with the format the extension names as the typed attempt; an extension that names
    // no format goes straight to detection. False with the kit's last-error text.
    bool LoadByExtension(const QString& path);

    // --- Levels -----------------------------------------------------------------------
    // channel 1, 2, 3: only red, green or blue; anything else: all three (and alpha of
    // palette entries). Paletted pictures have their palette mapped.
    bool ApplyLevels(const LevelsTable* table, int channel, CxImage* dst);
    // Each pixel becomes its luma put through the three colour tables (a tint).
    bool ApplyLevelsToGray(const LevelsTable* table, CxImage* dst);

    // --- Filters ----------------------------------------------------------------------
    // Shrinks (never enlarges) to fit width × height keeping the aspect, with the kit's
    // resampling method, then pads to exactly that size with the colour. In place.
    bool FitAndPad(int width, int height, COLORREF pad, int resampleMode);
    bool FitAndPadRgb(int width, int height, RGBQUAD pad, int resampleMode);
    // Averages `distance` + 1 pixels along a line at `angle` degrees on screen.
    bool MotionBlur(int distance, float angle, bool centred, CxImage* dst);
    // Tent-weighted average over a (2·radius + 1)² square.
    bool GaussianBlur(int radius, CxImage* dst);
    // Averages along arcs about the box centre; amount 0 changes nothing.
    bool RadialBlur(float amount, CxImage* dst);
    // A small rotation of (x, y) by step / 65536 radians in 16.16 fixed point.
    static void RotateStep(std::int64_t* x, std::int64_t* y, std::int64_t step);
    // Grey relief lit from `angle` degrees.
    bool Emboss(float angle, CxImage* dst);
    // Each pixel takes the mean colour of the most common brightness band of its
    // neighbourhood (radius 1..8, levels 3..255).
    bool OilPaint(int radius, int levels, CxImage* dst);
    static BYTE ClampByte(int v);
    static HsvColor RgbToHsv(RGBQUAD c);
    static RGBQUAD HsvToRgb(HsvColor c);
    // Hue shift −180..180 degrees, saturation 0..200 percent, lightness −100..100.
    bool AdjustHsl(int hueShift, int saturation, int lightness, CxImage* dst);
    // Squares of `blockSize` pixels in one colour, in bands from the top of the picture.
    bool Mosaic(int blockSize, CxImage* dst);
    // Blends `overlay` with its top-left corner at (x, y), counted from the top-left of this
    // picture, with weight `opacity` (0 keeps this picture, 255 shows the overlay).
    bool OverlayBlend(const CxImage* overlay, int x, int y, int opacity, CxImage* dst);
};

#pragma once
// What a watermark is made of: a text with its font, colour, optional box behind it and
// optional shadow, and an optional picture mark, each placed at an offset from the corner its
// alignments choose. One process-wide record is edited by the watermark page, kept in the
// profile section "watermark" and copied into the watermark job, whose worker draws it onto
// every picture.

#include "imaging/ImageEx.h"

#include <QString>

class CDC;

struct WatermarkSettings {
    // Alignment values: the offset is counted from the top or left (0) or bottom or right (1).
    enum { AlignNear = 0, AlignFar = 1 };

    BYTE bHasText = 1;
    int nVertAlign = AlignNear;
    int nHorzAlign = AlignNear;
    LOGFONT lfFont{};
    COLORREF clrText = 0xA032FF;
    QString strText = QStringLiteral("Copyright");
    BYTE bHasBackground = 0;
    BYTE nOpacity = 40;            // see-through percentage of the box, 0..100
    COLORREF clrBack = 0x00C800;
    BYTE bHasShadow = 1;
    int nShadowOffsetX = 1;
    int nShadowOffsetY = 1;
    COLORREF clrShadow = 0xFFFFFF;
    int nTextPosX = 0;
    int nTextPosY = 0;
    BYTE bHasImage = 0;
    int nImageHorzAlign = AlignNear;
    int nImageVertAlign = AlignFar;
    QString strImageMark;          // full path of the mark picture
    BYTE nImageOpacity = 30;       // see-through percentage of the mark, 0..100
    int nImagePosX = 0;
    int nImagePosY = 0;
};

// The settings of this process, with the defaults above until the profile is read.
extern WatermarkSettings g_watermarkSettings;

// Reads the 27 values of section "watermark" into `settings`, each with its current value as
// the default; flags come back as 0 or 1, the two percentages keep their low byte.
void ReadWatermarkSettings(WatermarkSettings& settings);
// Writes the 27 values (flags as 0 or 1).
void WriteWatermarkSettings(const WatermarkSettings& settings);

// The blend weight of a see-through percentage: 0 shows fully (255), 100 hides (0).
int WatermarkWeight(int seeThrough);

// The extents the mark and the text are placed against when aligned to the right or bottom,
// and how far inside them the far side lies: the run places against the picture's last pixel
// (1); the watermark page's preview against the side itself (0), and its text against the
// preview's rectangle rather than the sample picture.
struct WatermarkPlacement {
    int markWidth = 0;
    int markHeight = 0;
    int textWidth = 0;
    int textHeight = 0;
    int farInset = 1;
};

// Width and height of the text as drawn with the settings' font (the text cut as the kit cuts
// it); `dc` measures (a measuring context of this thread is made when it is null).
SIZE MeasureWatermarkText(const WatermarkSettings& settings, CDC* dc);

// Draws the watermark into the picture in place, in the layers mark, box, shadow, text. `dc`
// only measures the text (a measuring context of this thread is made when it is null). False,
// with the kit's text as the picture's last error, when a layer could not be drawn (the picture
// may then hold the layers before it). A mark that cannot be read fails it with a text naming
// the mark's file and the reason, after the other layers are drawn.
bool DrawWatermark(WatermarkSettings settings, CImageEx* image, CDC* dc);
// The same, placed against the given extents.
bool DrawWatermark(const WatermarkSettings& settings, CImageEx* image, CDC* dc, const WatermarkPlacement& placement);

#pragma once
// Text drawn into a kit picture of any depth.

#include "platform/kit/CxImage.h"

#include <QString>

// What to draw: the text (at most kMaxTextLength characters are drawn; "\n" starts a line),
// its font, colour and alignment, and whether a box in the background colour goes behind it.
struct CxTextInfo {
    static constexpr int kMaxTextLength = 4095;
    static constexpr UINT kAlignLeft = 0;    // the drawing layer's DT_LEFT
    static constexpr UINT kAlignRight = 2;   // the drawing layer's DT_RIGHT

    QString text;
    LOGFONT lfont{};
    COLORREF fcolor = 0;
    UINT align = kAlignLeft;
    BYTE opaque = 0;
    COLORREF bcolor = 0xFFFFFF;
};

// Draws the text with the bottom edge of its lines' box at row y (counted from the top of the
// picture) and its left edge (left alignment) or right edge (right alignment) at column x.
// Paletted pictures take the nearest palette colours; an alpha plane becomes opaque under the
// text. False when the picture is empty, or with the kit's text when memory runs out.
bool DrawString(CxImage& image, long x, long y, const CxTextInfo& info);

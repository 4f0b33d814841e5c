#pragma once
// Pictures on the clipboard as device-independent bitmaps. Linux has no packed-DIB format, so
// the bitmap goes out as "image/bmp" (the file header and then the packed DIB the kit makes),
// and as a Qt image so that programs asking for PNG and the like get it too.

#include "platform/kit/CxImage.h"

inline constexpr char kClipboardDibType[] = "image/bmp";

// Replaces the clipboard's contents with the picture; false when the clipboard did not take it.
bool SetClipboardDib(const CxImage& image);

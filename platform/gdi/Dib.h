#pragma once
// Reading device-independent bitmaps (1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed,
// rows bottom-up or top-down, each padded to four bytes) into Qt images.

#include "platform/gdi/GdiTypes.h"

#include <QImage>
#include <QRect>

// The palette that follows the header: biClrUsed entries, or 2^bits when that is 0 and the
// picture has 8 bits or fewer; none for deeper pictures.
DWORD DibPaletteSize(const BITMAPINFOHEADER& header);

// The part `area` (in rows counted from the top) of the bitmap, as an opaque 32-bit image;
// null when the header is not one of the forms above or the area misses the picture.
QImage DibToQImage(const BITMAPINFO* info, const void* bits, const QRect& area);

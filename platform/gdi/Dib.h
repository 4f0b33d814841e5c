#pragma once
// Reading device-independent bitmaps (1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed,
// rows bottom-up or top-down, each padded to four bytes) into Qt images.

#include "platform/gdi/GdiTypes.h"

#include <QImage>
#include <QRect>

// The palette that follows the header: biClrUsed entries, or 2^bits when that is 0 and the
// picture has 8 bits or fewer; none for deeper pictures.
DWORD DibPaletteSize(const BITMAPINFOHEADER& header);

// A palette as Qt colours, for ReadDibRow: `count` entries (at most 256), the rest black.
void DibColorTable(const RGBQUAD* palette, DWORD count, QRgb (&table)[256]);

// The colours of pixels cols[0..n) of one row of a bitmap with `bpp` bits per pixel (1, 4, 8,
// 16, 24 or 32); indexed pixels take theirs from `table`.
void ReadDibRow(const BYTE* row, WORD bpp, const QRgb (&table)[256], const int* cols, int n, QRgb* out);

// The part `area` (in rows counted from the top) of the bitmap, as an opaque 32-bit image;
// null when the header is not one of the forms above or the area misses the picture.
QImage DibToQImage(const BITMAPINFO* info, const void* bits, const QRect& area);

/*
 * Converts an uncompressed device-independent bitmap into an opaque QImage. DibToQImage checks the
 * header, clips the requested area to the picture and builds a 256-entry colour table from the
 * palette found biSize bytes after the header. It then picks the source row for each output row,
 * counting from the bottom for positive heights, and lets ReadDibRow convert the chosen columns.
 * Passing a column list lets one row reader serve any horizontal window.
 */
#include "platform/gdi/Dib.h"

#include <cstdlib>
#include <numeric>
#include <vector>

DWORD DibPaletteSize(const BITMAPINFOHEADER& header)
{
    if (header.biClrUsed != 0)
        return std::min<DWORD>(header.biClrUsed, 256);
    // With biClrUsed 0, an 8-bit picture gets 256 entries and a 4-bit one gets 16.
    return header.biBitCount <= 8 ? (1u << header.biBitCount) : 0;
}

void DibColorTable(const RGBQUAD* palette, DWORD count, QRgb (&table)[256])
{
    for (DWORD i = 0; i < 256; ++i)
        table[i] = i < count ? qRgb(palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue) : qRgb(0, 0, 0);
}

void ReadDibRow(const BYTE* row, WORD bpp, const QRgb (&table)[256], const int* cols, int n, QRgb* out)
{
    switch (bpp) {
    case 32:
    case 24: {
        const int step = bpp / 8;
        for (int i = 0; i < n; ++i) {
            const BYTE* p = row + static_cast<std::size_t>(cols[i]) * step;
            out[i] = qRgb(p[2], p[1], p[0]);
        }
        break;
    }
    case 16:
        for (int i = 0; i < n; ++i) {
            const BYTE* p = row + static_cast<std::size_t>(cols[i]) * 2;
            const WORD v = static_cast<WORD>(p[0] | (p[1] << 8));
            // These are five-bit channels. Copying the top bits into the low bits stretches 0..31
            // to 0..255, so 31 gives 248|7 = 255.
            const int r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
            out[i] = qRgb((r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
        }
        break;
    case 8:
        for (int i = 0; i < n; ++i)
            out[i] = table[row[cols[i]]];
        break;
    default: {
        const int perByte = 8 / bpp;
        const unsigned mask = (1u << bpp) - 1;
        for (int i = 0; i < n; ++i) {
            const int col = cols[i];
            // Pixels are packed from the high bits down. At 4 bits, perByte is 2, so column 3
            // reads byte 1 with shift (2-1-1)*4 = 0, the low nibble.
            const int shift = (perByte - 1 - col % perByte) * bpp;
            out[i] = table[(row[col / perByte] >> shift) & mask];
        }
        break;
    }
    }
}

QImage DibToQImage(const BITMAPINFO* info, const void* bits, const QRect& area)
{
    if (!info || !bits)
        return {};
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const WORD bpp = h.biBitCount;
    // A height of INT32_MIN is turned away so that std::abs below is defined.
    if (h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN)
        return {};
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return {};
    const int width = h.biWidth;
    const int height = std::abs(h.biHeight);
    const QRect part = area.intersected(QRect(0, 0, width, height));
    if (part.isEmpty())
        return {};

    QRgb table[256];
    DibColorTable(reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(info) + h.biSize), DibPaletteSize(h),
                  table);
    const std::size_t stride = DibRowBytes(width, bpp);
    const bool bottomUp = h.biHeight > 0;
    std::vector<int> cols(static_cast<std::size_t>(part.width()));
    std::iota(cols.begin(), cols.end(), part.left());

    QImage out(part.size(), QImage::Format_RGB32);
    if (out.isNull())
        return {};
    for (int y = 0; y < part.height(); ++y) {
        const int row = part.top() + y;
        // Row 0 of the area maps to the last stored row when the picture is bottom-up.
        const BYTE* src = static_cast<const BYTE*>(bits) + stride * static_cast<std::size_t>(bottomUp ? height - 1 - row : row);
        ReadDibRow(src, bpp, table, cols.data(), part.width(), reinterpret_cast<QRgb*>(out.scanLine(y)));
    }
    return out;
}

#include "platform/gdi/Dib.h"

#include <cstdlib>

DWORD DibPaletteSize(const BITMAPINFOHEADER& header)
{
    if (header.biClrUsed != 0)
        return std::min<DWORD>(header.biClrUsed, 256);
    return header.biBitCount <= 8 ? (1u << header.biBitCount) : 0;
}

QImage DibToQImage(const BITMAPINFO* info, const void* bits, const QRect& area)
{
    if (!info || !bits)
        return {};
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const WORD bpp = h.biBitCount;
    if (h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN)
        return {};
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return {};
    const int width = h.biWidth;
    const int height = std::abs(h.biHeight);
    const QRect part = area.intersected(QRect(0, 0, width, height));
    if (part.isEmpty())
        return {};

    const auto* palette = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(info) + h.biSize);
    const DWORD paletteSize = DibPaletteSize(h);
    const std::size_t stride = DibRowBytes(width, bpp);
    const bool bottomUp = h.biHeight > 0;

    QImage out(part.size(), QImage::Format_RGB32);
    if (out.isNull())
        return {};
    for (int y = 0; y < part.height(); ++y) {
        const int row = part.top() + y;
        const BYTE* src = static_cast<const BYTE*>(bits) + stride * static_cast<std::size_t>(bottomUp ? height - 1 - row : row);
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < part.width(); ++x) {
            const int col = part.left() + x;
            QRgb rgb = 0;
            switch (bpp) {
            case 32:
            case 24: {
                const BYTE* p = src + static_cast<std::size_t>(col) * (bpp / 8);
                rgb = qRgb(p[2], p[1], p[0]);
                break;
            }
            case 16: {
                const WORD v = static_cast<WORD>(src[col * 2] | (src[col * 2 + 1] << 8));
                const int r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
                rgb = qRgb((r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
                break;
            }
            default: {
                const int perByte = 8 / bpp;
                const BYTE byte = src[col / perByte];
                const int shift = (perByte - 1 - col % perByte) * bpp;
                const DWORD index = (byte >> shift) & ((1u << bpp) - 1);
                if (index < paletteSize) {
                    const RGBQUAD& q = palette[index];
                    rgb = qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
                } else {
                    rgb = qRgb(0, 0, 0);
                }
                break;
            }
            }
            dst[x] = rgb;
        }
    }
    return out;
}

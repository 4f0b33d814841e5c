/*
 * Turns pictures into Qt images and draws them. QtRows reads bottom-up rows through a colour
 * table, with alpha premultiplied. Stretch builds only the part of a nearest-neighbour scaling
 * that both shows on the painter and reads inside the picture, then draws it once. Draw and
 * MakeBitmap wrap these two.
 */
#include "platform/kit/qt/KitDraw.h"

#include "platform/gdi/Dib.h"
#include "platform/kit/ImageOps.h"

#include <QPaintDevice>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Rows of a picture as Qt colours: premultiplied ARGB when the picture has transparency.
class QtRows {
public:
    explicit QtRows(const CxImage& img) : m_img(img), m_alpha(img.AlphaIsValid())
    {
        const auto& pal = ImageOps::Palette(img);
        DibColorTable(pal.data(), static_cast<DWORD>(pal.size()), m_table);
        const long trans = img.GetTransIndex();
        if (trans >= 0 && static_cast<std::size_t>(trans) < pal.size()) {
            // The transparent index becomes 0, which is fully transparent black and already
            // premultiplied.
            m_table[trans] = 0;
            m_transparent = true;
        }
    }
    bool Transparent() const { return m_alpha || m_transparent; }

    // out[i] = colour of pixel (cols[i], row), row counted from the bottom.
    void Fill(DWORD row, const int* cols, int n, QRgb* out)
    {
        ReadDibRow(m_img.GetBits(row), m_img.GetBpp(), m_table, cols, n, out);
        if (m_alpha) {
            const BYTE* a = ImageOps::Alpha(m_img, row);
            // The picture's alpha only applies where the table colour is not itself transparent;
            // qPremultiply matches the premultiplied format that Stretch and MakeBitmap use when
            // there is transparency.
            for (int i = 0; i < n; ++i)
                out[i] = qPremultiply(qRgba(qRed(out[i]), qGreen(out[i]), qBlue(out[i]),
                                            qAlpha(out[i]) ? a[cols[i]] : 0));
        }
    }

private:
    const CxImage& m_img;
    bool m_alpha;
    bool m_transparent = false;
    QRgb m_table[256] = {};
};

// What of the painter's surface can change, in the painter's coordinates.
QRect PaintableArea(const QPainter& painter)
{
    // Without a device or an invertible transform, a square 2^30 wide centred on the origin stands
    // for everything.
    QRect area(-(1 << 29), -(1 << 29), 1 << 30, 1 << 30);
    if (const QPaintDevice* device = painter.device()) {
        bool invertible = false;
        const QTransform back = painter.combinedTransform().inverted(&invertible);
        if (invertible)
            area = back.mapRect(QRectF(0, 0, device->width(), device->height())).toAlignedRect();
    }
    if (painter.hasClipping())
        area &= painter.clipBoundingRect().toAlignedRect();
    return area;
}

} // namespace

bool Stretch(QPainter& painter, const CxImage& image, int x, int y, int width, int height, int xSrc, int ySrc,
             int srcWidth, int srcHeight)
{
    if (!image.IsValid() || width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0)
        return false;
    const std::int64_t w = image.GetWidth();
    const std::int64_t h = image.GetHeight();
    // ySrc counts from the bottom: with h 100, ySrc 10 and srcHeight 30, srcTop is 60.
    const std::int64_t srcTop = h - std::int64_t(ySrc) - srcHeight;   // rows counted from the top

    // Destination pixel d reads source column xSrc + d·srcWidth/width and row srcTop +
    // d·srcHeight/height; keep the pixels that are visible and read inside the picture.
    const QRect visible = QRect(x, y, width, height) & PaintableArea(painter);
    if (visible.isEmpty())
        return true;
    std::vector<int> cols;
    int firstCol = -1;
    for (int dx = visible.left(); dx <= visible.right(); ++dx) {
        // Sixty-four-bit products avoid overflow. Since sx only grows with dx, the columns inside
        // the picture form one run, so the first column outside it after the run ends the search.
        // For example, width 200 over srcWidth 100 maps dx - x = 5 to column xSrc + 2.
        const std::int64_t sx = xSrc + std::int64_t(dx - x) * srcWidth / width;
        if (sx < 0 || sx >= w) {
            if (firstCol >= 0)
                break;
            continue;
        }
        if (firstCol < 0)
            firstCol = dx;
        cols.push_back(static_cast<int>(sx));
    }
    if (cols.empty())
        return true;
    int firstRow = -1, lastRow = -1;
    for (int dy = visible.top(); dy <= visible.bottom(); ++dy) {
        // As with columns, rows inside the picture form one run from firstRow to lastRow.
        const std::int64_t sy = srcTop + std::int64_t(dy - y) * srcHeight / height;
        if (sy >= 0 && sy < h) {
            if (firstRow < 0)
                firstRow = dy;
            lastRow = dy;
        }
    }
    if (firstRow < 0)
        return true;

    QtRows rows(image);
    QImage part(static_cast<int>(cols.size()), lastRow - firstRow + 1,
                rows.Transparent() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (part.isNull())
        return false;   // no memory for the visible part: it stays as it was
    std::int64_t previous = -1;
    for (int dy = firstRow; dy <= lastRow; ++dy) {
        const std::int64_t sy = srcTop + std::int64_t(dy - y) * srcHeight / height;
        auto* line = reinterpret_cast<QRgb*>(part.scanLine(dy - firstRow));
        // When scaling up, destination rows that read the same source row copy the line above
        // instead of reading it again.
        if (sy == previous)
            std::memcpy(line, part.constScanLine(dy - firstRow - 1), cols.size() * sizeof(QRgb));
        else
            rows.Fill(static_cast<DWORD>(h - 1 - sy), cols.data(), static_cast<int>(cols.size()), line);
        previous = sy;
    }
    painter.drawImage(QPoint(firstCol, firstRow), part);
    return true;
}

bool Draw(QPainter& painter, const CxImage& image, int x, int y, int width, int height)
{
    // Sizes are clamped so they fit in int.
    const int w = static_cast<int>(std::min<DWORD>(image.GetWidth(), INT32_MAX));
    const int h = static_cast<int>(std::min<DWORD>(image.GetHeight(), INT32_MAX));
    // A width or height of 0 or less draws at the picture's own size.
    return Stretch(painter, image, x, y, width > 0 ? width : w, height > 0 ? height : h, 0, 0, w, h);
}

QImage MakeBitmap(const CxImage& image)
{
    if (!image.IsValid())
        return {};
    const int w = static_cast<int>(image.GetWidth());
    const int h = static_cast<int>(image.GetHeight());
    QtRows rows(image);
    QImage out(w, h, rows.Transparent() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (out.isNull())
        return {};
    std::vector<int> cols(w);
    for (int i = 0; i < w; ++i)
        cols[i] = i;
    // Line t from the top takes stored row h - 1 - t, and every column is read.
    for (int t = 0; t < h; ++t)
        rows.Fill(static_cast<DWORD>(h - 1 - t), cols.data(), w, reinterpret_cast<QRgb*>(out.scanLine(t)));
    return out;
}

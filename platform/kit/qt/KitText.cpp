/*
 * Draws text into a CxImage by painting white text onto a transparent Qt mask that covers only the
 * visible part of the text box. Each mask pixel's alpha is then used as coverage to blend the
 * foreground colour over the existing pixel, or over the background colour when opaque. Pictures
 * that are not 24-bit are handled one row at a time: the row is expanded to BGR, blended, mapped
 * back to the nearest palette indices and repacked. When the picture has an alpha plane, that
 * plane gains the coverage.
 */
#include "platform/kit/qt/KitText.h"

#include "platform/gdi/Font.h"
#include "platform/kit/ImageOps.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <optional>

bool DrawString(CxImage& image, long x, long y, const CxTextInfo& info)
{
    if (!image.IsValid())
        return false;
    const QString text = info.text.left(CxTextInfo::kMaxTextLength);
    if (text.isEmpty())
        return true;
    const QFont font = LogFontToQFont(info.lfont);
    const QFontMetrics metrics(font);
    // A trailing carriage return is dropped from each line, so CRLF text gives the same lines and
    // widths as LF text.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    int boxWidth = 0;
    for (const QString& line : lines)
        boxWidth = std::max(boxWidth, metrics.horizontalAdvance(line));
    const int lineHeight = metrics.height();
    const int boxHeight = lineHeight * static_cast<int>(lines.size());
    // If every line is empty, the box is 0 wide, so the call succeeds and draws nothing.
    if (boxWidth <= 0 || boxHeight <= 0)
        return true;

    // The text's box in picture coordinates (rows from the top), cut to the picture.
    const long left = info.align == CxTextInfo::kAlignRight ? x - boxWidth : x;
    // y is the bottom of the box, so with 3 lines of 16 pixels at y = 100 the box spans rows 52 to
    // 99.
    const long top = y - boxHeight;
    const long w = static_cast<long>(image.GetWidth());
    const long h = static_cast<long>(image.GetHeight());
    // The box is cut to [x0, x1) by [y0, y1); an empty cut means the text lies wholly outside and
    // still counts as success.
    const long x0 = std::max(left, 0L), x1 = std::min<long>(left + boxWidth, w);
    const long y0 = std::max(top, 0L), y1 = std::min<long>(top + boxHeight, h);
    if (x0 >= x1 || y0 >= y1)
        return true;

    // Coverage of the visible part of the box, as the alpha of text painted on nothing.
    QImage mask(static_cast<int>(x1 - x0), static_cast<int>(y1 - y0), QImage::Format_ARGB32_Premultiplied);
    if (mask.isNull())
        return ImageOps::OutOfMemory(image);
    mask.fill(Qt::transparent);
    {
        QPainter painter(&mask);
        painter.setFont(font);
        painter.setPen(Qt::white);
        // This shifts the box onto the mask; with left = -10, x0 is 0 and the first 10 columns of
        // text fall off the mask's left edge.
        painter.translate(static_cast<qreal>(left - x0), static_cast<qreal>(top - y0));
        for (int i = 0; i < lines.size(); ++i) {
            // Shorter lines are indented by their shortfall, so every line ends at the box's right
            // edge.
            const int indent = info.align == CxTextInfo::kAlignRight ? boxWidth - metrics.horizontalAdvance(lines[i]) : 0;
            painter.drawText(indent, i * lineHeight + metrics.ascent(), lines[i]);
        }
    }

    // COLORREF channels are reordered to blue, green, red to match the byte order of picture rows.
    const int fg[3] = {GetBValue(info.fcolor), GetGValue(info.fcolor), GetRValue(info.fcolor)};
    const int bg[3] = {GetBValue(info.bcolor), GetGValue(info.bcolor), GetRValue(info.bcolor)};
    const bool trueColour = image.GetBpp() == 24;
    std::optional<NearestColor> nearest;
    std::vector<BYTE> bgr(std::size_t(w) * 3), scratch, indices(trueColour ? 0 : w);
    if (!trueColour)
        nearest.emplace(image.GetPalette(), static_cast<int>(image.GetNumColors()));
    for (long t = y0; t < y1; ++t) {
        // Picture rows are stored bottom-up, so mask row t (counted from the top) is stored row h
        // - 1 - t.
        const DWORD row = static_cast<DWORD>(h - 1 - t);
        const QRgb* cover = reinterpret_cast<const QRgb*>(mask.constScanLine(static_cast<int>(t - y0)));
        BYTE* bits = image.GetBits(row);
        BYTE* alpha = image.AlphaIsValid() ? ImageOps::Alpha(image, row) : nullptr;
        BYTE* px = bits;
        if (!trueColour) {
            ReadRowBgr(image, row, bgr.data(), scratch);
            UnpackIndices(bits, image.GetBpp(), image.GetWidth(), indices.data());
            px = bgr.data();
        }
        for (long c = x0; c < x1; ++c) {
            const int a = qAlpha(cover[c - x0]);
            // Uncovered pixels are skipped unless opaque; with a = 0 the blend below then yields
            // the background colour.
            if (a == 0 && !info.opaque)
                continue;
            BYTE* p = px + 3 * c;
            for (int k = 0; k < 3; ++k) {
                const int under = info.opaque ? bg[k] : p[k];
                // Rounded blend: fg 255 over 0 at a = 128 gives (32640 + 127) / 255 = 128.
                p[k] = static_cast<BYTE>((fg[k] * a + under * (255 - a) + 127) / 255);
            }
            if (!trueColour)
                indices[c] = nearest->Find(p[2], p[1], p[0]);
            if (alpha)
                alpha[c] = info.opaque ? 255 : static_cast<BYTE>(a + alpha[c] * (255 - a) / 255);
        }
        if (!trueColour)
            PackIndices(indices.data(), image.GetBpp(), image.GetWidth(), bits);
    }
    return true;
}

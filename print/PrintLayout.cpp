/*
 * Pure page arithmetic in device pixels, with no drawing and no state. ComputePageMetrics turns
 * paper and margins into pixels. LayoutPageBands cuts header and footer bands from the printable
 * rectangle. The bands then feed PlacePicture for a picture on its own page, or LayoutIndexSheet
 * for a grid whose cells FitPictureInCell fills. Because nothing is kept between calls, the
 * preview and the print worker get the same rectangles from the same inputs.
 */
#include "print/PrintLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Column 0 hugs the left edge and 1 centres with the offset floored at zero. Any other value ends
// at the right edge, even for a picture wider than the area; position 5, for example, is row 1,
// column 2.
LONG ColumnX(int column, const RECT& area, int areaWidth, int w)
{
    switch (column) {
    case 0: return area.left;
    case 1: return area.left + std::max(0, (areaWidth - w) / 2);
    default: return area.right - w;
    }
}

LONG RowY(int row, const RECT& area, int areaHeight, int h)
{
    switch (row) {
    case 0: return area.top;
    case 1: return area.top + std::max(0, (areaHeight - h) / 2);
    default: return area.bottom - h;
    }
}

} // namespace

PrintPageMetrics ComputePageMetrics(SIZE paperTenthsMm, bool portrait, int dpiX, int dpiY,
                                    const PrintMargins& marginsInches)
{
    if (!portrait)
        std::swap(paperTenthsMm.cx, paperTenthsMm.cy);
    PrintPageMetrics m;
    // Tenths of a millimetre become tenths * dpi / 254, computed in 64 bits. For example, A4's
    // 2100 x 2970 at 300 dpi gives 2480 x 3507; half-inch margins of 150 px then leave 2180 x
    // 3207.
    m.paper.cx = static_cast<LONG>(static_cast<long long>(paperTenthsMm.cx) * dpiX / 254);
    m.paper.cy = static_cast<LONG>(static_cast<long long>(paperTenthsMm.cy) * dpiY / 254);
    m.margins.left = marginsInches.left * static_cast<float>(dpiX);
    m.margins.right = marginsInches.right * static_cast<float>(dpiX);
    m.margins.top = marginsInches.top * static_cast<float>(dpiY);
    m.margins.bottom = marginsInches.bottom * static_cast<float>(dpiY);
    m.printable.cx = static_cast<LONG>(static_cast<float>(m.paper.cx) - (m.margins.left + m.margins.right));
    m.printable.cy = static_cast<LONG>(static_cast<float>(m.paper.cy) - (m.margins.top + m.margins.bottom));
    return m;
}

RECT PrintableRect(const PrintPageMetrics& metrics)
{
    return RECT{static_cast<LONG>(metrics.margins.left), static_cast<LONG>(metrics.margins.top),
                metrics.paper.cx - static_cast<LONG>(metrics.margins.right),
                metrics.paper.cy - static_cast<LONG>(metrics.margins.bottom)};
}

int IndexSheetCount(int pictures, int rows, int columns)
{
    // A grid without cells counts as one per sheet. 10 pictures on 3 x 3 give (10 + 8) / 9 = 2
    // sheets, and none still gives one.
    const int perSheet = std::max(1, rows * columns);
    return std::max(1, (pictures + perSheet - 1) / perSheet);
}

PrintPageRange ClampPageRange(PrintPageRange range, int lastPage)
{
    // The last page is clamped first so the first can be clamped against it: {9, 12} with 8 pages
    // becomes {8, 8}.
    lastPage = std::max(1, lastPage);
    range.to = std::clamp(range.to, 1, lastPage);
    range.from = std::clamp(range.from, 1, range.to);
    return range;
}

PrintPageBands LayoutPageBands(const RECT& printable, SIZE printableSize, int headerHeight,
                               int footerHeight)
{
    PrintPageBands b;
    b.area = printable;
    b.available = printableSize.cy;
    if (headerHeight > 0) {
        b.header = RECT{printable.left, printable.top, printable.right, printable.top + headerHeight};
        b.area.top += headerHeight;
        b.available -= headerHeight;
        b.gridTop = headerHeight;
    }
    if (footerHeight > 0) {
        // The footer band starts 1.5 lines above the printable bottom and is 2.4 lines tall. With
        // a 40 px footer it spans bottom - 60 to bottom + 36; available height loses 60 px, but
        // the area's bottom moves up only 40.
        const LONG top = static_cast<LONG>(printable.bottom - 1.5 * footerHeight);
        b.footer = RECT{printable.left, top, printable.right, top + static_cast<LONG>(2.4 * footerHeight)};
        b.available -= static_cast<int>(1.5 * footerHeight);
        b.area.bottom -= footerHeight;
    }
    return b;
}

RECT PlacePicture(int w, int h, const PrintPageBands& bands, SIZE printableSize, int position,
                  bool stretch)
{
    const int row = position / 3;
    const int column = position % 3;
    const RECT& area = bands.area;
    LONG x = 0;
    LONG y = 0;
    if (stretch && w > 0 && h > 0 && printableSize.cx > 0 && bands.available > 0) {
        // The larger overshoot ratio sets the scale. A 4000 x 3000 picture with 2180 x 3207 px
        // gives q 1.83 and r 0.94, so it becomes 2180 x about 1635.
        const float q = static_cast<float>(w) / static_cast<float>(printableSize.cx);
        const float r = static_cast<float>(h) / static_cast<float>(bands.available);
        const float m = std::max(q, r);
        // The side that limits the scale fills the area exactly, whatever the float rounding.
        w = q >= r ? static_cast<int>(printableSize.cx) : static_cast<int>(static_cast<float>(w) / m);
        h = q >= r ? static_cast<int>(static_cast<float>(h) / m) : bands.available;
        if (q > r) {
            x = area.left;
            y = RowY(row, area, bands.available, h);
        } else {
            y = area.top;
            x = ColumnX(column, area, printableSize.cx, w);
        }
    } else {
        // Unstretched pictures keep their pixel size and are aligned against the full printable
        // height, not the height left after the bands.
        x = ColumnX(column, area, printableSize.cx, w);
        y = RowY(row, area, printableSize.cy, h);
    }
    return RECT{x, y, x + w, y + h};
}

std::vector<IndexSheetCell> LayoutIndexSheet(int sheet, int pictures, const IndexSheetGrid& grid,
                                             const PrintPageMetrics& metrics,
                                             const PrintPageBands& bands)
{
    std::vector<IndexSheetCell> cells;
    if (grid.rows < 1 || grid.columns < 1)
        return cells;
    const int cw = (metrics.printable.cx - (grid.columns - 1) * grid.gapX) / grid.columns;
    const int ch = (bands.available - (grid.rows - 1) * grid.gapY) / grid.rows;
    if (cw <= 0 || ch <= 0)
        return cells;
    // The grid starts gridTop below the area under the header, which itself lies gridTop below
    // the top margin; the preview places it the same way.
    LONG y = static_cast<LONG>(metrics.margins.top + static_cast<float>(bands.gridTop));
    for (int r = 0; r < grid.rows; ++r) {
        LONG x = static_cast<LONG>(metrics.margins.left);
        for (int c = 0; c < grid.columns; ++c) {
            // Pictures are numbered row by row across sheets; on 3 x 3, sheet 2's first cell is
            // picture 9. The first index past the end stops the layout, so a last sheet may be
            // partly filled.
            const int index = c + (grid.rows * (sheet - 1) + r) * grid.columns;
            if (index >= pictures)
                return cells;
            const LONG top = y + bands.gridTop;
            cells.push_back({index, RECT{x, top, x + cw, top + ch}});
            x += cw + grid.gapX;
        }
        y += ch + grid.gapY;
    }
    return cells;
}

RECT FitPictureInCell(const PrintPictureSize& picture, int deviceDpiX, int deviceDpiY,
                      bool printing, const RECT& cell, int captionHeight)
{
    long long w = picture.width;
    long long h = picture.height;
    if (printing) {
        // A picture keeps its physical size when printed: 1200 px stored at 300 dpi becomes 2400
        // px on a 600 dpi device.
        w = w * deviceDpiX / (picture.xDpi > 0 ? picture.xDpi : kPrintDefaultDpi);
        h = h * deviceDpiY / (picture.yDpi > 0 ? picture.yDpi : kPrintDefaultDpi);
    }
    const LONG cw = cell.right - cell.left;
    const LONG room = cell.bottom - cell.top - captionHeight;
    if (cw <= 0 || room <= 0 || w <= 0 || h <= 0)
        return RECT{cell.left, cell.top, cell.left, cell.top};
    const double r = std::max(static_cast<double>(w) / cw, static_cast<double>(h) / room);
    // Only shrinking happens, and the limiting side is set to the room exactly. Centring below
    // uses the room above the caption band, so the band stays clear.
    if (r > 1) {
        const bool widthLimits = static_cast<double>(w) / cw >= static_cast<double>(h) / room;
        w = widthLimits ? cw : static_cast<long long>(static_cast<double>(w) / r);
        h = widthLimits ? static_cast<long long>(static_cast<double>(h) / r) : room;
    }
    const LONG x = cell.left + static_cast<LONG>((cw - w) / 2);
    const LONG y = cell.top + static_cast<LONG>((room - h) / 2);
    return RECT{x, y, x + static_cast<LONG>(w), y + static_cast<LONG>(h)};
}

int CopyProgress(int copy, int copies)
{
    // copies below 1 counts as 1. Copy 2 of 3 gives 100 / 3 * 2 = 66.67, truncated to 66.
    return static_cast<int>(100.0f / static_cast<float>(std::max(1, copies)) * static_cast<float>(copy));
}

int PrintFontHeight(int logicalHeight, int dpi)
{
    // The stored sign is dropped and the size rescaled from 96 dpi, with +48 rounding to nearest.
    // 16 at 600 dpi gives (9600 + 48) / 96 = 100, returned as -100 so GDI matches character
    // height.
    const long long scaled = static_cast<long long>(std::abs(logicalHeight)) * dpi;
    return -static_cast<int>((scaled + 48) / 96);
}

// Page arithmetic of a print run, shared by the print dialog's preview and the print worker:
// paper metrics, page counts and ranges, header and footer bands, where a picture goes on its
// page and where the cells of an index sheet lie. Everything is in device pixels.
#pragma once

#include "platform/wintypes/WinTypes.h"

#include <vector>

// A picture file that stores no resolution is taken as this many dots per inch.
inline constexpr long kPrintDefaultDpi = 96;

struct PrintMargins {
    float left = 0.5f;
    float right = 0.5f;
    float top = 0.5f;
    float bottom = 0.5f;
};

struct PrintPageMetrics {
    SIZE paper;            // paper in device pixels
    PrintMargins margins;  // unprintable border in device pixels
    SIZE printable;        // paper less the margins
};

// paperTenthsMm is the driver's paper size as listed for portrait; any other orientation turns
// it. Margins are in inches.
PrintPageMetrics ComputePageMetrics(SIZE paperTenthsMm, bool portrait, int dpiX, int dpiY,
                                    const PrintMargins& marginsInches = {});

// The printable rectangle of the paper, each margin truncated to whole pixels.
RECT PrintableRect(const PrintPageMetrics& metrics);

// Number of index sheets for the pictures: rounded up, at least one.
int IndexSheetCount(int pictures, int rows, int columns);

struct PrintPageRange {
    int from = 1;
    int to = 1;
    friend bool operator==(const PrintPageRange&, const PrintPageRange&) = default;
};

// A typed range brought inside 1..lastPage: the last page lowered to lastPage, the first page
// lowered to the last.
PrintPageRange ClampPageRange(PrintPageRange range, int lastPage);

// The bands a header and a footer take from a page and what is left for the pictures.
struct PrintPageBands {
    RECT area;          // the printable rectangle less the header and footer
    RECT header;        // where the header text goes, when there is one
    RECT footer;        // where the footer text goes (bottom-aligned), when there is one
    int available = 0;  // height left for the pictures
    int gridTop = 0;    // extra offset of an index sheet's grid
};

// headerHeight / footerHeight are the text heights of blocks that are printed, 0 for a block
// that is not printed.
PrintPageBands LayoutPageBands(const RECT& printable, SIZE printableSize, int headerHeight,
                               int footerHeight);

// Where a w by h picture goes on a page of its own. position 0..8 reads row by row from top
// left to bottom right; a stretched picture fills the width or the height of the area.
RECT PlacePicture(int w, int h, const PrintPageBands& bands, SIZE printableSize, int position,
                  bool stretch);

struct PrintPictureSize {
    long width = 0;
    long height = 0;
    long xDpi = 0;  // 0 when the file stores no resolution
    long yDpi = 0;
};

struct IndexSheetCell {
    int picture = 0;  // index into the run's pictures
    RECT cell;
};

struct IndexSheetGrid {
    int rows = 3;
    int columns = 3;
    int gapX = 0;
    int gapY = 0;
};

// The cells of sheet (1-based) holding pictures; empty when a cell would have no positive size.
std::vector<IndexSheetCell> LayoutIndexSheet(int sheet, int pictures, const IndexSheetGrid& grid,
                                             const PrintPageMetrics& metrics,
                                             const PrintPageBands& bands);

// Where a picture goes inside its cell above a caption band of captionHeight: shrunk to fit,
// never enlarged, centred. When printing the picture keeps its physical size at the device's
// resolution, a picture without a stored resolution counting as kPrintDefaultDpi.
RECT FitPictureInCell(const PrintPictureSize& picture, int deviceDpiX, int deviceDpiY,
                      bool printing, const RECT& cell, int captionHeight);

// Progress after the given copy (1-based) of a picture printed copies times.
int CopyProgress(int copy, int copies);

// A block font's height in device pixels for a printer of dpi dots per inch; heights are kept
// for a 96-dpi screen.
int PrintFontHeight(int logicalHeight, int dpi);

// The print dialog's picture of the page being set up: the paper scaled into a frame, the
// header and footer, the picture on its own page or the cells of an index sheet, laid out as
// the print run lays them out, in the screen's device pixels and then scaled down.
#pragma once

#include "print/PrintJob.h"

class CDC;

struct PrintPreviewPage {
    PrintPageMetrics metrics;  // paper and margins in the screen's device pixels
    int page = 1;              // the picture (1-based) or the index sheet shown
    int pageCount = 1;         // what "<PageCount>" shows: pictures, or index sheets
};

// Text drawn instead of an index sheet whose cells would have no size.
QString PrintPreviewInvalidText();

// Draws the page into frame (device pixels of dc). False when the index sheet's cells would
// have no positive size; the print button is then of no use.
bool DrawPrintPreview(CDC& dc, const RECT& frame, const PrintRunSettings& settings, const PrintPreviewPage& page);

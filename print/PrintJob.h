// The print run: lays out and draws the pages of a run of pictures on a paged device (a printer
// or a PDF file), reporting the file being printed and a percentage. Runs on a worker thread;
// it reads only its own copy of the settings and paths, so the file list may change meanwhile.
#pragma once

#include "platform/gdi/Font.h"
#include "platform/wintypes/WinTypes.h"
#include "print/PrintLayout.h"

#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <memory>

class CDC;
class CImageEx;
class QPagedPaintDevice;

// Caption, header or footer: printed when used, text with fields, alignment 0 left, 1 centre,
// 2 right, font kept for a 96-dpi screen.
struct PrintTextBlock {
    BOOL use = FALSE;
    int alignment = 1;
    LOGFONT font = DefaultPrintFont();
    QString text;

    // Printed at all: used and holding text.
    bool Printed() const { return use && !text.isEmpty(); }

    static LOGFONT DefaultPrintFont();
};

// The fonts of the three blocks on one device, and the height of a line in each.
struct PrintBlockFonts {
    CFont caption;
    CFont header;
    CFont footer;
    int captionHeight = 0;
    int headerHeight = 0;
    int footerHeight = 0;
};

struct PrintRunSettings {
    QStringList paths;  // full paths of the pictures, in order
    int fromPage = 1;
    int toPage = 1;
    int copies = 1;
    bool onePerPage = true;
    bool stretch = false;
    int position = 0;
    int rows = 3;
    int columns = 3;
    PrintTextBlock caption;
    PrintTextBlock header;
    PrintTextBlock footer;
    PrintMargins margins;
};

// Pictures loaded once per run; only pictures that loaded are kept.
class PrintImageCache {
public:
    PrintImageCache();
    ~PrintImageCache();
    // The cached picture, loading it on a miss; null when it cannot be loaded.
    const CImageEx* Load(const QString& path);
    void Clear();

private:
    std::map<QString, std::unique_ptr<CImageEx>> m_images;
};

// The pictures of the print dialog's preview and of the print run after it, emptied after
// each run.
PrintImageCache& PrintCache();
// The cached picture of a path, loaded on a miss; null when it cannot be loaded.
const CImageEx* LoadPrintImageCached(const QString& path);

struct PrintRunReport {
    std::function<void(const QString& path)> status;
    std::function<void(int percent)> progress;
    // Called while the document is still open when the run was cancelled or failed, so that a
    // printer can drop what it was given instead of printing the pages made so far.
    std::function<void()> abandon;
};

// NothingToPrint: no picture of the run could be loaded, so no page was made and the document
// was abandoned. NotStarted: no device or paper to print on; nothing was begun.
enum class PrintRunResult { Printed, Cancelled, Failed, NothingToPrint, NotStarted };

// Prints the run on the device, which must have no margins of its own. run is cleared by the
// user to cancel; the run checks it between drawing calls.
PrintRunResult RunPrintJob(const PrintRunSettings& settings, QPagedPaintDevice& device,
                           const std::atomic<bool>& run, const PrintRunReport& report = {});

// The name printed documents carry.
QString PrintDocumentName();

// A4 portrait without margins of the device's own.
QPageLayout DefaultPrintPage();

// Prints the run into a PDF file of the given paper at the given resolution.
// The file appears only when the run printed; a cancelled or failed run leaves no file behind.
PrintRunResult PrintToPdfFile(const PrintRunSettings& settings, const QString& path, int dpi,
                              const std::atomic<bool>& run, const PrintRunReport& report = {},
                              const QPageLayout& page = DefaultPrintPage());

// Draws a picture centred in the cell above the caption band of captionHeight, shrunk to fit;
// when printing at its physical size for the device. The caption block's text, already filled
// in as captionText, goes into the band when the block is used.
void DrawImageInCell(const CImageEx& image, CDC& dc, const RECT& cell, const PrintTextBlock& caption,
                     const QString& captionText, int captionHeight, bool printing);

// The DrawText format of a block's alignment.
UINT PrintAlignmentFormat(int alignment);

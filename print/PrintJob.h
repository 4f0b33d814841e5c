// The print run: lays out and draws the pages of a run of pictures on a paged device (a printer
// or a PDF file), reporting the file being printed and a percentage. Runs on a worker thread;
// it reads only its own copy of the settings and paths, so the file list may change meanwhile.
#pragma once

#include "platform/wintypes/WinTypes.h"
#include "print/PrintLayout.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <memory>

class CImageEx;
class QPagedPaintDevice;

// Caption, header or footer: printed when used, text with fields, alignment 0 left, 1 centre,
// 2 right, font kept for a 96-dpi screen.
struct PrintTextBlock {
    BOOL use = FALSE;
    int alignment = 1;
    LOGFONT font = DefaultPrintFont();
    QString text;

    static LOGFONT DefaultPrintFont();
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

struct PrintRunReport {
    std::function<void(const QString& path)> status;
    std::function<void(int percent)> progress;
};

enum class PrintRunResult { Printed, Cancelled, Failed, NothingToPrint };

// Prints the run on the device, which must have no margins of its own. run is cleared by the
// user to cancel; the run checks it between drawing calls.
PrintRunResult RunPrintJob(const PrintRunSettings& settings, QPagedPaintDevice& device,
                           const std::atomic<bool>& run, PrintImageCache& cache,
                           const PrintRunReport& report = {});

// The name printed documents carry.
QString PrintDocumentName();

// Prints the run into a PDF file of A4 portrait paper at the given resolution.
// The file appears only when the run printed; a cancelled or failed run leaves no file behind.
PrintRunResult PrintToPdfFile(const PrintRunSettings& settings, const QString& path, int dpi,
                              const std::atomic<bool>& run, PrintImageCache& cache,
                              const PrintRunReport& report = {});

/*
 * Prints a list of pictures to a paged Qt device, either one picture per page or several per index
 * sheet, and writes PDF files through the same path. RunPrintJob builds a PrintRun, which attaches
 * a CDC to the device and computes the page metrics, fonts and bands once. It then prints each
 * page of the range in order while the shared run flag stays set. Pictures come from a
 * process-wide PrintImageCache, so a picture printed on several pages or copies is loaded once.
 * PrintToPdfFile writes through a QPdfWriter under a temporary name and moves the file into place
 * only when the run printed.
 */
#include "print/PrintJob.h"

#include "imaging/ImageEx.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Font.h"
#include "platform/kit/qt/KitDraw.h"
#include "print/PrintFields.h"

#include <QFile>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPdfWriter>
#include <QRawFont>

#include <cmath>

namespace {

// The face of Chinese text on paper. A PDF maps each glyph back to one character, the lowest
// the face maps to it; the Noto CJK faces also map the Kangxi radicals (U+2F00 on) to the
// glyphs of many common ideographs, so "片" would come back as "⽚". This face maps each of its
// glyphs from one character only.
constexpr const char* kPrintChineseFace = "WenQuanYi Zen Hei";

// True when the font draws a Kangxi radical with the glyph of the ideograph it stands for.
bool SharesIdeographGlyphsWithRadicals(const QFont& font)
{
    const QRawFont raw = QRawFont::fromFont(font);
    for (char16_t radical = 0x2F00; radical <= 0x2FD5; ++radical) {
        // A radical's decomposition is the ideograph it stands for; both are mapped in one call so
        // their glyphs can be compared. Glyph 0 means the font lacks the character, so a match on
        // it does not count.
        const QList<quint32> glyphs = raw.glyphIndexesForString(QChar(radical) + QChar::decomposition(radical));
        if (glyphs.size() == 2 && glyphs[0] != 0 && glyphs[0] == glyphs[1])
            return true;
    }
    return false;
}

} // namespace

LOGFONT PrintTextBlock::DefaultPrintFont()
{
    LOGFONT lf;
    // Negative, so a character height of 9 before PrintFontHeight converts it; 400 is normal
    // weight.
    lf.lfHeight = -9;
    lf.lfWeight = 400;
    lf.lfCharSet = 1;
    lf.lfQuality = 4;
    SetFaceName(lf, QStringLiteral("Arial"));
    return lf;
}

PrintImageCache::PrintImageCache() = default;
PrintImageCache::~PrintImageCache() = default;

const CImageEx* PrintImageCache::Load(const QString& path)
{
    // A cached path returns the same pointer. Each image lives in its own heap object, so the
    // pointer stays valid until Clear.
    if (auto found = m_images.find(path); found != m_images.end())
        return found->second.get();
    auto image = std::make_unique<CImageEx>();
    // A failed load is not cached, so the next call tries the file again.
    if (!image->LoadByExtension(path) || !image->IsValid())
        return nullptr;
    return m_images.emplace(path, std::move(image)).first->second.get();
}

void PrintImageCache::Clear()
{
    m_images.clear();
}

PrintImageCache& PrintCache()
{
    static PrintImageCache cache;
    return cache;
}

const CImageEx* LoadPrintImageCached(const QString& path)
{
    return PrintCache().Load(path);
}

QString PrintDocumentName()
{
    return QStringLiteral("Image morphal printing");
}

UINT PrintAlignmentFormat(int alignment)
{
    // 0 gives left, 1 centred, and any other value right.
    return alignment == 0 ? DT_LEFT : alignment == 1 ? DT_CENTER : DT_RIGHT;
}

void DrawImageInCell(const CImageEx& image, CDC& dc, const RECT& cell, const PrintTextBlock& caption,
                     const QString& captionText, int captionHeight, bool printing)
{
    const PrintPictureSize size{static_cast<long>(image.GetWidth()), static_cast<long>(image.GetHeight()),
                                image.GetXDPI(), image.GetYDPI()};
    const RECT fit = FitPictureInCell(size, dc.GetDeviceCaps(LOGPIXELSX), dc.GetDeviceCaps(LOGPIXELSY), printing,
                                      cell, captionHeight);
    // Nothing is drawn when the device has no painter or the fitted rectangle is empty.
    if (QPainter* painter = dc.GetPainter(); painter && fit.right > fit.left && fit.bottom > fit.top)
        Draw(*painter, image, fit.left, fit.top, fit.right - fit.left, fit.bottom - fit.top);
    if (caption.use) {
        // The caption takes the bottom captionHeight of the cell and uses the font already
        // selected into dc.
        const RECT band{cell.left, cell.bottom - captionHeight, cell.right, cell.bottom};
        dc.DrawText(captionText, &band, PrintAlignmentFormat(caption.alignment) | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
}

namespace {


// One run on one device: the fonts, metrics and page bands that every page shares.
class PrintRun {
public:
    PrintRun(const PrintRunSettings& s, QPagedPaintDevice& device, const std::atomic<bool>& run,
             const PrintRunReport& report)
        : m_s(s), m_device(device), m_run(run), m_report(report)
    {
    }

    PrintRunResult Print()
    {
        // Checked before the device is attached, so an empty list leaves the device untouched.
        if (m_s.paths.isEmpty())
            return PrintRunResult::NothingToPrint;
        const QRectF paper = m_device.pageLayout().fullRect(QPageLayout::Millimeter);
        // The paper size in tenths of a millimetre, rounded; A4 (210 by 297 mm) gives 2100 by
        // 2970.
        const SIZE tenths{static_cast<LONG>(std::lround(paper.width() * 10)),
                          static_cast<LONG>(std::lround(paper.height() * 10))};
        if (!m_dc.Attach(&m_device))
            return PrintRunResult::Failed;
        m_dpiX = m_dc.GetDeviceCaps(LOGPIXELSX);
        m_dpiY = m_dc.GetDeviceCaps(LOGPIXELSY);
        m_metrics = ComputePageMetrics(tenths, true, m_dpiX, m_dpiY, m_s.margins);
        // Metrics without paper area end the run before any page is drawn, and the device is
        // detached on the way out.
        if (m_metrics.paper.cx <= 0 || m_metrics.paper.cy <= 0) {
            m_dc.Detach();
            return PrintRunResult::NotStarted;
        }
        m_dc.SetBkMode(TRANSPARENT);
        m_printable = PrintableRect(m_metrics);
        MakeFont(m_s.caption, m_fonts.caption, m_fonts.captionHeight);
        MakeFont(m_s.header, m_fonts.header, m_fonts.headerHeight);
        MakeFont(m_s.footer, m_fonts.footer, m_fonts.footerHeight);
        // A header or footer that is not printed gets a zero-height band, leaving its space to the
        // pictures.
        m_bands = LayoutPageBands(m_printable, m_metrics.printable, m_s.header.Printed() ? m_fonts.headerHeight : 0,
                                  m_s.footer.Printed() ? m_fonts.footerHeight : 0);
        // Pages run from fromPage to toPage inclusive, stopping early when run is cleared or a new
        // page could not be started.
        for (int p = m_s.fromPage; p <= m_s.toPage && m_run && !m_failed; ++p) {
            if (m_s.onePerPage)
                PrintPicturePage(p);
            else
                PrintIndexSheet(p);
        }
        // A document without pages is dropped too: a printer would put out a blank sheet.
        if ((m_failed || !m_run || m_pages == 0) && m_report.abandon)
            m_report.abandon();
        m_dc.Detach();
        // Failure outranks cancellation when both happened.
        if (m_failed)
            return PrintRunResult::Failed;
        if (!m_run)
            return PrintRunResult::Cancelled;
        return m_pages > 0 ? PrintRunResult::Printed : PrintRunResult::NothingToPrint;
    }

private:
    void MakeFont(const PrintTextBlock& block, CFont& font, int& height)
    {
        LOGFONT lf = block.font;
        // The stored height is converted with the device's horizontal resolution.
        lf.lfHeight = PrintFontHeight(lf.lfHeight, m_dpiX);
        // Text in such a face could not be found in the document: it is printed in one whose
        // characters come back as printed.
        if (SharesIdeographGlyphsWithRadicals(LogFontToQFont(lf)))
            SetFaceName(lf, QString::fromUtf8(kPrintChineseFace));
        font.CreateFontIndirect(&lf);
        // Every block also gets kPrintChineseFace as its fallback face.
        font.SetFallbackFaces({QString::fromUtf8(kPrintChineseFace)});
        // The line height is measured on the device itself, so the bands match the printed text.
        height = QFontMetrics(font.ToQFont(), &m_device).height();
    }

    void Status(const QString& path, int percent)
    {
        if (m_report.status)
            m_report.status(path);
        Progress(percent);
    }

    void Progress(int percent)
    {
        if (m_report.progress)
            m_report.progress(percent);
    }

    // The first page of a document is open from the start; each later one is a new sheet.
    bool StartPage()
    {
        // No new sheet for the first page; a refused new page marks the run as failed.
        if (m_pages > 0 && !m_device.newPage()) {
            m_failed = true;
            return false;
        }
        ++m_pages;
        return true;
    }

    void DrawHeaderAndFooter(int page)
    {
        // count is the size of the range, and page is the absolute number: printing pages 3 to 5
        // gives 3, 4 and 5, each with a count of 3.
        const int count = m_s.toPage - m_s.fromPage + 1;
        if (m_s.header.Printed()) {
            m_dc.SelectObject(&m_fonts.header);
            m_dc.DrawText(ExpandPageFields(m_s.header.text, page, count), &m_bands.header,
                          PrintAlignmentFormat(m_s.header.alignment) | DT_SINGLELINE | DT_NOPREFIX);
        }
        if (m_s.footer.Printed()) {
            m_dc.SelectObject(&m_fonts.footer);
            m_dc.DrawText(ExpandPageFields(m_s.footer.text, page, count), &m_bands.footer,
                          PrintAlignmentFormat(m_s.footer.alignment) | DT_SINGLELINE | DT_BOTTOM | DT_NOPREFIX);
        }
    }

    void DrawCaption(const QString& path, const CxImage& image, const RECT& band)
    {
        m_dc.SelectObject(&m_fonts.caption);
        m_dc.DrawText(ExpandFileFields(m_s.caption.text, path, image), &band,
                      PrintAlignmentFormat(m_s.caption.alignment) | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }

    void PrintPicturePage(int page)
    {
        // Pages are 1-based into paths; outside the list no page is started.
        if (page < 1 || page > m_s.paths.size())
            return;
        const QString& path = m_s.paths[page - 1];
        Status(path, 0);
        const CImageEx* image = LoadPrintImageCached(path);
        // A picture that cannot be loaded is skipped without a page, so a run can end with no
        // pages at all.
        if (!image)
            return;
        const RECT placed = PlacePicture(static_cast<int>(image->GetWidth()), static_cast<int>(image->GetHeight()),
                                         m_bands, m_metrics.printable, m_s.position, m_s.stretch);
        // At least one copy, even when copies is 0 or negative.
        const int copies = std::max(1, m_s.copies);
        for (int copy = 1; copy <= copies && m_run; ++copy) {
            if (!StartPage())
                return;
            DrawHeaderAndFooter(page);
            // Saved and restored around the clip, so the next copy's header and footer are not
            // clipped to the picture area.
            const int saved = m_dc.SaveDC();
            m_dc.IntersectClipRect(&m_bands.area);
            LONG d = placed.bottom - placed.top;
            // The caption takes the bottom captionHeight of the placed rectangle, and the picture
            // gets the height left above it: a placed height of 1000 with a caption of 50 leaves
            // 950.
            if (m_s.caption.Printed()) {
                // An unstretched picture lets its caption run to the printable area's right edge.
                const LONG right = m_s.stretch ? placed.right : m_printable.right;
                DrawCaption(path, *image, RECT{placed.left, placed.top + d - m_fonts.captionHeight, right, placed.top + d});
                d -= m_fonts.captionHeight;
            }
            // When the caption uses up the whole placed height, only the caption is drawn.
            if (QPainter* painter = m_dc.GetPainter(); painter && d > 0)
                Draw(*painter, *image, placed.left, placed.top, placed.right - placed.left, d);
            m_dc.RestoreDC(saved);
            Progress(CopyProgress(copy, copies));
        }
        Progress(100);
    }

    void PrintIndexSheet(int sheet)
    {
        // Gaps of a tenth of an inch in device pixels, which is 60 at 600 dpi.
        const IndexSheetGrid grid{m_s.rows, m_s.columns, static_cast<int>(m_dpiX * 0.1),
                                  static_cast<int>(m_dpiY * 0.1)};
        const auto cells = LayoutIndexSheet(sheet, static_cast<int>(m_s.paths.size()), grid, m_metrics, m_bands);
        // A sheet number past the last picture gives no cells and so no page.
        if (cells.empty())
            return;
        const int copies = std::max(1, m_s.copies);
        for (int copy = 1; copy <= copies && m_run; ++copy) {
            if (!StartPage())
                return;
            DrawHeaderAndFooter(sheet);
            // Every copy draws all its cells again; a cancel stops between cells.
            for (const IndexSheetCell& cell : cells) {
                if (!m_run)
                    break;
                const QString& path = m_s.paths[cell.picture];
                Status(path, 0);
                // A picture that does not load leaves its cell empty.
                if (const CImageEx* image = LoadPrintImageCached(path)) {
                    m_dc.SelectObject(&m_fonts.caption);
                    DrawImageInCell(*image, m_dc, cell.cell, m_s.caption,
                                    ExpandFileFields(m_s.caption.text, path, *image), m_fonts.captionHeight, true);
                    Progress(100);
                }
            }
        }
    }

    // References to the caller's settings, device, run flag and report; RunPrintJob keeps them
    // alive by using the run within one call.
    const PrintRunSettings& m_s;
    QPagedPaintDevice& m_device;
    const std::atomic<bool>& m_run;
    const PrintRunReport& m_report;
    CDC m_dc;
    PrintBlockFonts m_fonts;
    int m_dpiX = 96;
    int m_dpiY = 96;
    PrintPageMetrics m_metrics;
    RECT m_printable;
    PrintPageBands m_bands;
    // Pages started on the device; zero at the end means nothing was printed.
    int m_pages = 0;
    bool m_failed = false;
};

} // namespace

PrintRunResult RunPrintJob(const PrintRunSettings& settings, QPagedPaintDevice& device,
                           const std::atomic<bool>& run, const PrintRunReport& report)
{
    return PrintRun(settings, device, run, report).Print();
}

QPageLayout DefaultPrintPage()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
}

PrintRunResult PrintToPdfFile(const PrintRunSettings& settings, const QString& path, int dpi,
                              const std::atomic<bool>& run, const PrintRunReport& report, const QPageLayout& page)
{
    // The document is written beside its final name and moved there only when it is whole.
    const QString partial = path + QStringLiteral(".part");
    PrintRunResult result = PrintRunResult::Failed;
    {
        // The writer's scope ends before the rename, so the document is finished by then.
        QPdfWriter writer(partial);
        writer.setResolution(dpi);
        writer.setTitle(PrintDocumentName());
        QPageLayout layout = page;
        // The layout has no margins; the run places everything itself from settings.margins.
        layout.setMargins(QMarginsF());
        writer.setPageLayout(layout);
        result = RunPrintJob(settings, writer, run, report);
    }
    if (result == PrintRunResult::Printed) {
        // QFile::rename does not replace an existing file, so the old one is removed first. A
        // failed rename turns the result into Failed.
        QFile::remove(path);
        if (QFile::rename(partial, path))
            return result;
        result = PrintRunResult::Failed;
    }
    // Reached on every outcome other than a completed move, so no partial file is left behind.
    QFile::remove(partial);
    return result;
}

/*
 * Builds the printer list the print dialog offers from Qt's printer info plus one PDF entry, and
 * edits or turns a record into a device. Each CPrinterInfo carries its own paper, orientation and
 * copies; EditPrinterProperties writes the chosen paper and orientation back into it, PrinterPage
 * turns those into a layout without margins, and CreatePrinter applies that layout to a full-page,
 * high-resolution QPrinter. The paper lookups find the chosen size in the offered list with
 * isEquivalentTo, so a paper the printer does not offer gives a zero size or an empty name.
 */
#include "print/dialogs/Printers.h"

#include "print/PrintJob.h"
#include "res/StringTable.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>

#include <cmath>

namespace {

constexpr UINT IDS_PDF_PRINTER = 24140;
constexpr UINT IDS_PORTRAIT = 24142;
constexpr UINT IDS_LANDSCAPE = 24143;
constexpr UINT IDS_PAGE_SETUP = 24144;

// Only an active queue reports printing, and aborted and error both report PRINTER_STATUS_ERROR;
// idle and any other state give 0.
DWORD StatusOf(const QPrinterInfo& info)
{
    switch (info.state()) {
    case QPrinter::Active: return PRINTER_STATUS_PRINTING;
    case QPrinter::Aborted:
    case QPrinter::Error: return PRINTER_STATUS_ERROR;
    default: return 0;
    }
}

// The PDF record offers a fixed list of six sizes with A4 chosen; its status stays 0 and its
// orientation portrait.
CPrinterInfo PdfPrinter()
{
    CPrinterInfo pdf;
    pdf.name = PdfPrinterName();
    pdf.pdf = true;
    for (QPageSize::PageSizeId id : {QPageSize::A4, QPageSize::A3, QPageSize::A5, QPageSize::B5, QPageSize::Letter,
                                     QPageSize::Legal})
        pdf.papers << QPageSize(id);
    pdf.paper = QPageSize(QPageSize::A4);
    return pdf;
}

// Qt's page-setup dialog serves system printers only; the PDF printer gets its paper and
// orientation here.
bool EditPdfPage(CPrinterInfo& printer, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("pdf-page-setup"));
    dialog.setWindowTitle(LoadStringRes(IDS_PAGE_SETUP));
    auto* papers = new QComboBox(&dialog);
    papers->setObjectName(QStringLiteral("paper"));
    // Items are added in the order of printer.papers, so a combo index is also an index into that
    // list, which is what lets the paper be read back after exec.
    for (const QPageSize& paper : printer.papers) {
        papers->addItem(paper.name());
        // When no offered paper matches, the combo keeps the first item, which Qt selects on the
        // first addItem, so accepting unchanged chooses the first offered paper.
        if (paper.isEquivalentTo(printer.paper))
            papers->setCurrentIndex(papers->count() - 1);
    }
    auto* portrait = new QRadioButton(LoadStringRes(IDS_PORTRAIT), &dialog);
    auto* landscape = new QRadioButton(LoadStringRes(IDS_LANDSCAPE), &dialog);
    portrait->setObjectName(QStringLiteral("portrait"));
    landscape->setObjectName(QStringLiteral("landscape"));
    (printer.orientation == QPageLayout::Portrait ? portrait : landscape)->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* form = new QFormLayout(&dialog);
    form->addRow(LoadStringRes(IDS_PAPER), papers);
    form->addRow(portrait);
    form->addRow(landscape);
    form->addRow(buttons);
    // A cancelled dialog leaves the record untouched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // With an empty paper list the index is -1 and the old paper is kept.
    if (papers->currentIndex() >= 0)
        printer.paper = printer.papers[papers->currentIndex()];
    printer.orientation = landscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait;
    return true;
}

} // namespace

QString PdfPrinterName()
{
    // Falls back to "PDF" when the string table has no text for the id.
    return LoadStringRes(IDS_PDF_PRINTER, QStringLiteral("PDF"));
}

std::vector<CPrinterInfo> EnumPrinters()
{
    std::vector<CPrinterInfo> printers;
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
        CPrinterInfo p;
        p.name = info.printerName();
        p.status = StatusOf(info);
        p.papers = info.supportedPageSizes();
        p.paper = info.defaultPageSize();
        printers.push_back(std::move(p));
    }
    // The PDF printer is always appended last, so a list from here is never empty.
    printers.push_back(PdfPrinter());
    return printers;
}

QString DefaultPrinterName()
{
    return QPrinterInfo::defaultPrinterName();
}

int DefaultPrinterIndex(const std::vector<CPrinterInfo>& printers)
{
    const QString preferred = DefaultPrinterName();
    for (std::size_t i = 0; i < printers.size(); ++i)
        if (!preferred.isEmpty() && printers[i].name.compare(preferred, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return printers.empty() ? -1 : 0;
}

SIZE PrinterPaperTenthsMm(const CPrinterInfo& printer)
{
    for (const QPageSize& paper : printer.papers) {
        if (paper.isEquivalentTo(printer.paper)) {
            const QSizeF mm = paper.size(QPageSize::Millimeter);
            // For example, A4 at 210 by 297 mm gives 2100 by 2970; lround rounds half-way values
            // away from zero.
            return SIZE{static_cast<LONG>(std::lround(mm.width() * 10)), static_cast<LONG>(std::lround(mm.height() * 10))};
        }
    }
    return SIZE{0, 0};
}

QString PrinterPaperName(const CPrinterInfo& printer)
{
    for (const QPageSize& paper : printer.papers) {
        if (paper.isEquivalentTo(printer.paper))
            return paper.name();
    }
    return {};
}

QPageLayout PrinterPage(const CPrinterInfo& printer)
{
    return QPageLayout(printer.paper, printer.orientation, QMarginsF());
}

bool EditPrinterProperties(CPrinterInfo& printer, QWidget* parent)
{
    if (printer.pdf)
        return EditPdfPage(printer, parent);
    // Copies are handed to the device for the dialog, but only paper and orientation are read
    // back, so printer.copies never changes here.
    QPrinter device(QPrinterInfo::printerInfo(printer.name), QPrinter::HighResolution);
    device.setPageLayout(PrinterPage(printer));
    device.setCopyCount(printer.copies);
    QPageSetupDialog dialog(&device, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QPageLayout chosen = device.pageLayout();
    printer.paper = chosen.pageSize();
    printer.orientation = chosen.orientation();
    return true;
}

std::unique_ptr<QPrinter> CreatePrinter(const CPrinterInfo& printer)
{
    // Callers must handle null here, because the PDF printer has no QPrinter device.
    if (printer.pdf)
        return nullptr;
    auto device = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(printer.name), QPrinter::HighResolution);
    // With a full page, coordinates start at the paper's corner rather than at the printable area.
    device->setFullPage(true);
    device->setPageLayout(PrinterPage(printer));
    device->setCopyCount(1);
    device->setDocName(PrintDocumentName());
    return device;
}

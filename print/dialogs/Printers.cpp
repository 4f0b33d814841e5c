#include "print/dialogs/Printers.h"

#include "print/PrintJob.h"
#include "res/StringTable.h"

#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

namespace {

constexpr UINT IDS_PDF_PRINTER = 24140;

DWORD StatusOf(const QPrinterInfo& info)
{
    switch (info.state()) {
    case QPrinter::Active: return PRINTER_STATUS_PRINTING;
    case QPrinter::Aborted:
    case QPrinter::Error: return PRINTER_STATUS_ERROR;
    default: return 0;
    }
}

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

} // namespace

QString PdfPrinterName()
{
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
    printers.push_back(PdfPrinter());
    return printers;
}

QString DefaultPrinterName()
{
    return QPrinterInfo::defaultPrinterName();
}

SIZE PrinterPaperTenthsMm(const CPrinterInfo& printer)
{
    for (const QPageSize& paper : printer.papers) {
        if (paper.isEquivalentTo(printer.paper)) {
            const QSizeF mm = paper.size(QPageSize::Millimeter);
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
    QPrinter device(QPrinter::HighResolution);
    if (printer.pdf)
        device.setOutputFormat(QPrinter::PdfFormat);
    else
        device.setPrinterName(printer.name);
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
    if (printer.pdf)
        return nullptr;
    auto device = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(printer.name), QPrinter::HighResolution);
    device->setFullPage(true);
    device->setPageLayout(PrinterPage(printer));
    device->setCopyCount(1);
    device->setDocName(PrintDocumentName());
    return device;
}

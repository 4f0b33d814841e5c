#pragma once
// The printers the print dialog offers: the system's print queues as Qt reports them, and a
// PDF printer that writes a file, so printing works where no printer is installed. Each record
// keeps its own paper, orientation and copies, as a printer's driver settings do.

#include "platform/wintypes/WinTypes.h"

#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QString>

#include <memory>
#include <vector>

class QPrinter;
class QWidget;

// The paper label of the print dialog and of a printer's properties.
constexpr UINT IDS_PAPER = 24103;

// Status values of a print queue, as the status texts know them.
constexpr DWORD PRINTER_STATUS_ERROR = 0x2;
constexpr DWORD PRINTER_STATUS_PRINTING = 0x400;

struct CPrinterInfo {
    QString name;
    DWORD status = 0;
    bool pdf = false;              // the built-in PDF printer
    QList<QPageSize> papers;       // the paper sizes the printer offers
    QPageSize paper;               // the paper chosen
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    int copies = 1;
    QString outputFile;            // where the PDF printer writes; chosen when printing starts
};

// The system's printers in Qt's order, then the PDF printer.
std::vector<CPrinterInfo> EnumPrinters();
// The system's default printer, empty when there is none.
QString DefaultPrinterName();
// The entry of the system's default printer, else the first one; -1 for an empty list.
int DefaultPrinterIndex(const std::vector<CPrinterInfo>& printers);
QString PdfPrinterName();

// Size of the chosen paper in tenths of a millimetre as listed for portrait; 0 by 0 when the
// printer does not offer it.
SIZE PrinterPaperTenthsMm(const CPrinterInfo& printer);
// Name of the chosen paper among those offered; empty when it is not offered.
QString PrinterPaperName(const CPrinterInfo& printer);

// The printer's page setup (paper and orientation): Qt's page-setup dialog for a system
// printer, a small dialog of the offered papers and the orientation for the PDF printer. False
// when the user cancelled.
bool EditPrinterProperties(CPrinterInfo& printer, QWidget* parent);

// The page the printer prints on, without margins of its own.
QPageLayout PrinterPage(const CPrinterInfo& printer);
// A device for a system printer: high resolution, the whole paper, one copy (the run prints
// each copy itself), the program's document name. Null for the PDF printer.
std::unique_ptr<QPrinter> CreatePrinter(const CPrinterInfo& printer);

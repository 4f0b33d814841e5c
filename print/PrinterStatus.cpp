/*
 * Turns a printer status value into status-box text by looking it up in a table of single-bit
 * values.
 */
#include "print/PrinterStatus.h"

QString GetPrinterStatusText(DWORD status)
{
    static constexpr struct {
        DWORD status;
        const char* text;
    } kTexts[] = {
        {0x1, "Paused"},
        {0x2, "Error state"},
        {0x4, "Deleting..."},
        {0x8, "Paper jammed"},
        {0x10, "Out of paper"},
        {0x20, "Manual feed"},
        {0x40, "Paper problem"},
        {0x80, "Offline"},
        {0x100, "Active"},
        {0x200, "Busy"},
        {0x400, "Printing..."},
        {0x800, "Output bin is full"},
        {0x1000, "Not avaliable"},
        {0x4000, "Processing..."},
        {0x8000, "Initializing..."},
        {0x10000, "Warming up..."},
        {0x20000, "Low on toner"},
        {0x40000, "Out of toner"},
        {0x80000, "Cannot print current page"},
        {0x100000, "Need user intervention"},
        {0x200000, "Out of memory"},
        {0x400000, "The door is open"},
        {0x800000, "Unknown"},
        {0x1000000, "Power save mode"},
    };
    // Only an exact match counts, so a value with two bits set, such as 0x3, finds no entry and
    // falls through to Ready.
    for (const auto& entry : kTexts) {
        if (entry.status == status)
            return QString::fromLatin1(entry.text);
    }
    return QStringLiteral("Ready");
}

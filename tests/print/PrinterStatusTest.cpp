/*
 * Checks the status texts for printer status values. A value equal to one of four single flags
 * gets that flag's text. Zero, a mix of flags and a flag without its own text all read "Ready".
 */
#include "print/PrinterStatus.h"

#include <gtest/gtest.h>

namespace {

TEST(PrinterStatusTest, SingleValuesHaveTheirTextsAndAllElseIsReady)
{
    // Status words with the text each must give; the texts are compared exactly, spelling
    // included.
    const struct {
        DWORD status;
        const char* text;
    } cases[] = {
        {0x1, "Paused"},
        {0x400, "Printing..."},
        {0x1000, "Not avaliable"},
        {0x1000000, "Power save mode"},
        {0, "Ready"},
        {0x1 | 0x10, "Ready"},
        {0x2000, "Ready"},
    };
    // The status is printed in hex on failure, so the flags can be read.
    for (const auto& c : cases)
        EXPECT_EQ(GetPrinterStatusText(c.status).toStdString(), c.text) << std::hex << c.status;
}

} // namespace

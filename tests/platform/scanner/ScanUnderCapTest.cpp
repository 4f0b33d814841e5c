// A large page scanned from SANE's test backend when the address space barely holds it: at
// every cap the scan either brings the page or says that memory ran out, and the process ends
// by itself. Each cap runs in a child process of its own.
#include "platform/framework/core/DrawingThreads.h"
#include "platform/kit/CxImage.h"
#include "platform/scanner/TwainHelper.h"
#include "support/ChildProcess.h"
#include "support/EventLoopWait.h"
#include "support/Sanitizers.h"
#include "support/SaneTestBackend.h"
#include "support/ScanDialogs.h"
#include "support/TempDir.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace std::chrono_literals;

namespace {

constexpr const char* kHeadroomVariable = "LUMRIX_SCAN_HEADROOM_MB";

// Keeps the size of each page it is given.
class PageCounter : public QWidget, public CTwainHelper {
public:
    PageCounter()
    {
        LoadSourceManager(this);
        EXPECT_TRUE(lxtest::ProcessEventsUntil([this] { return !IsSourceManagerLoading(); })) << "SANE started";
    }
    void OnImageAcquired(CxImage& picture, const TW_IMAGEINFO&) override { widths.push_back(picture.GetWidth()); }
    std::vector<DWORD> widths;
};

bool SaysOutOfMemory(const QString& text)
{
    return text.contains(QStringLiteral("内存不足")) || text.contains(QLatin1String("memory"), Qt::CaseInsensitive);
}

// Run by the test below in a child process: the device is chosen and the scan dialog open
// before the cap; the page is read under it.
TEST(ScanUnderCapTest, ScanInChild)
{
    const char* headroom = std::getenv(kHeadroomVariable);
    if (!headroom)
        GTEST_SKIP() << "runs in the children of EveryCapScansOrTellsAndEnds";
    // As the program's start-up does.
    ASSERT_TRUE(StartDrawingThreads());
    lxtest::WriteSaneTestConfig({});
    PageCounter window;
    // A colour page of 100 x 100 mm at 600 dpi: 17 MB as the picture holds it.
    lxtest::ScanDialogDriver driver({QStringLiteral("Color"), 600, QStringLiteral("Flatbed"), 100}, {});
    ASSERT_TRUE(window.SelectSource());
    ASSERT_TRUE(window.Acquire(1));
    lxtest::MakeThreadStacksNew();
    ASSERT_TRUE(lxtest::CapAddressSpace(std::size_t(std::atoi(headroom)) << 20));
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return !window.IsSourceOpen(); }, 60s)) << "the scan never ended";
    if (window.widths.size() == 1) {
        std::printf("outcome: scanned\n");
        return;
    }
    ASSERT_EQ(driver.messages.size(), 1);
    EXPECT_TRUE(SaysOutOfMemory(driver.messages[0])) << driver.messages[0].toStdString();
    std::printf("outcome: not scanned: %s\n", qPrintable(driver.messages[0].simplified()));
}

TEST(ScanUnderCapTest, EveryCapScansOrTellsAndEnds)
{
    if (lxtest::kUnderAddressSanitizer)
        GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer; this test runs in the plain build";
    lxtest::TempDir dir;
    // Seen on the machine this was written on: 8 MB, no room for the reading worker
    // (内存不足); 32 and 48 MB, SANE's own "Out of memory"; 64 and 100 MB, the page.
    for (const int headroom : {8, 32, 48, 64, 100}) {
        // With one malloc arena the threads reserve no address space of their own.
        const lxtest::ChildTestRun child =
            lxtest::RunTestInChild("ScanUnderCapTest.ScanInChild",
                                   std::string(kHeadroomVariable) + "=" + std::to_string(headroom) + " MALLOC_ARENA_MAX=1",
                                   dir / "child.txt", 60);
        EXPECT_TRUE(lxtest::ChildPassed(child)) << headroom << " MB";
        std::printf("%d MB: %s\n", headroom, lxtest::ChildOutcome(child).c_str());
    }
}

} // namespace

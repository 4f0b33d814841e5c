// The scanner helper against SANE's test backend, driven through its dialogs as a user would:
// a feeder run hands its pictures over in order, 取消 in the progress dialog stops a slow read
// within a second with nothing handed over, a failing device is shown with SANE's text, and
// without libsane nothing loads and every call fails. Behind a pass-through SANE library that
// blocks calls like a slow network scanner, the interface thread makes no call but sane_cancel,
// and that only while a read runs, and 取消 or a cancelled search return at once; a feeder
// under a name of its own gives all its pages; a page larger than the memory left is told and
// the program goes on; and where no worker can be made, SANE's start and the scan say so and
// the acquire command tries again.
#include "platform/framework/core/BackgroundTask.h"
#include "platform/framework/core/Profile.h"
#include "platform/kit/CxImage.h"
#include "platform/scanner/ScannerStrings.h"
#include "platform/scanner/TwainHelper.h"
#include "platform/scanner/core/SaneLibrary.h"
#include "res/StringTable.h"
#include "support/ChildProcess.h"
#include "support/SanePassThrough.h"
#include "support/EventLoopWait.h"
#include "support/Sanitizers.h"
#include "support/ScanDialogs.h"
#include "support/TempDir.h"

#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include <pthread.h>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A window that acquires pictures, keeping each one it is given.
class ScanWindow : public QWidget, public CTwainHelper {
public:
    ScanWindow()
    {
        LoadSourceManager(this);
        EXPECT_TRUE(lxtest::ProcessEventsUntil([this] { return !IsSourceManagerLoading(); })) << "SANE started";
    }
    enum NoWait { kNoWait };
    explicit ScanWindow(NoWait) { LoadSourceManager(this); }
    void OnImageAcquired(CxImage& picture, const TW_IMAGEINFO& info) override
    {
        EXPECT_EQ(LONG(picture.GetWidth()), info.ImageWidth);
        EXPECT_EQ(LONG(picture.GetHeight()), info.ImageLength);
        pictures.emplace_back().Transfer(picture);
    }
    std::vector<CxImage> pictures;
};

// Chooses the test device, acquires `count` pictures and waits until the source is closed.
void AcquireWithDialogs(ScanWindow& window, int count)
{
    ASSERT_TRUE(window.SelectSource());
    ASSERT_TRUE(window.Acquire(count));
    EXPECT_TRUE(window.IsSourceEnabled());
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return !window.IsSourceOpen(); }));
}

TEST(TwainHelperTest, FeederRunGivesThreePicturesInOrderLikeScanimage)
{
    lxtest::WriteSaneTestConfig({});
    lxtest::TempDir dir;
    ScanWindow window;
    ASSERT_TRUE(window.IsSourceManagerLoaded());
    lxtest::ScanDialogDriver driver({QStringLiteral("Color"), 50, QStringLiteral("Automatic Document Feeder")}, {});
    AcquireWithDialogs(window, 3);
    EXPECT_TRUE(driver.sawScanDialog);
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
    ASSERT_EQ(window.pictures.size(), 3u);

    lxtest::PnmPicture want;
    ASSERT_TRUE(lxtest::ScanWithScanimage("--mode Color --resolution 50 --source 'Automatic Document Feeder'",
                                          dir / "want.pnm", want));
    for (const CxImage& picture : window.pictures)
        EXPECT_EQ(lxtest::DifferingPixels(picture, want), 0);
    // The device used is the default next time; the manager stays open for another run.
    EXPECT_EQ(GetProfileString(QStringLiteral("Scanner"), QStringLiteral("Default Source")), QLatin1String(lxtest::kSaneTestDevice));
    EXPECT_TRUE(window.IsSourceManagerLoaded());
    EXPECT_FALSE(window.IsSourceEnabled());
}

// The first choice of a scanner, with no default source known before: the selection's success
// is the last result, not the failed look-up of a default before it.
TEST(TwainHelperTest, FirstSelectionSucceedsWithoutADefaultSource)
{
    lxtest::WriteSaneTestConfig({});
    WriteProfileString(QStringLiteral("Scanner"), QStringLiteral("Default Source"), QString());
    ScanWindow window;
    lxtest::ScanDialogDriver driver({}, {});
    ASSERT_TRUE(window.SelectSource());
    EXPECT_EQ(window.LastResult(), TWRC_SUCCESS);
    EXPECT_EQ(window.Status().ConditionCode, TWCC_SUCCESS);
}

TEST(TwainHelperTest, CancelDuringSlowReadStopsWithinASecondWithNothing)
{
    lxtest::WriteSaneTestConfig({"read-delay true", "read-delay-duration 200000", "read-limit true", "read-limit-size 4096"});
    ScanWindow window;
    lxtest::ScanDialogDriver driver({QStringLiteral("Color"), 100, QStringLiteral("Flatbed")}, {});
    driver.cancelDuringRead = true;
    ASSERT_TRUE(window.SelectSource());
    ASSERT_TRUE(window.Acquire(1));
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return driver.cancelled.isValid(); }));
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return !window.IsSourceOpen(); }, 2s));
    EXPECT_LT(driver.cancelled.elapsed(), 1000);
    EXPECT_TRUE(window.pictures.empty());
    EXPECT_EQ(window.LastResult(), TWRC_CANCEL);
    EXPECT_TRUE(driver.messages.isEmpty());
}

// A failure is told with SANE's own text; its condition code stays in the status.
TEST(TwainHelperTest, JammedFeederIsShownWithSaneText)
{
    lxtest::WriteSaneTestConfig({"read-status-code \"SANE_STATUS_JAMMED\""});
    ScanWindow window;
    lxtest::ScanDialogDriver driver({}, {});
    AcquireWithDialogs(window, 1);
    EXPECT_TRUE(window.pictures.empty());
    ASSERT_EQ(driver.messages.size(), 1);
    EXPECT_TRUE(driver.messages[0].contains(QStringLiteral("Document feeder jammed"))) << driver.messages[0].toStdString();
    EXPECT_EQ(window.LastResult(), TWRC_FAILURE);
    EXPECT_EQ(window.Status().ConditionCode, TWCC_PAPERJAM);
}

TEST(TwainHelperTest, DeviceThatCannotBeOpenedIsShown)
{
    lxtest::WriteSaneTestConfig({});
    ScanWindow window;
    lxtest::ScanDialogDriver driver({}, {});
    TW_IDENTITY missing;
    missing.ProductName = QStringLiteral("test:9");
    EXPECT_FALSE(window.OpenSource(&missing));
    ASSERT_EQ(driver.messages.size(), 1);
    EXPECT_TRUE(driver.messages[0].contains(QStringLiteral("test:9")));
    EXPECT_EQ(window.Status().ConditionCode, TWCC_BADVALUE);
}

TEST(TwainHelperTest, WithoutLibsaneNothingLoadsAndEveryCallFails)
{
    ASSERT_TRUE(CSaneLibrary::SetLibraryName("libsane-missing.so.1"));
    {
        ScanWindow window;
        EXPECT_FALSE(window.IsSourceManagerLoaded());
        EXPECT_FALSE(window.SelectSource());
        EXPECT_FALSE(window.OpenSource());
        EXPECT_FALSE(window.Acquire(1));
        EXPECT_EQ(window.LastResult(), TWRC_FAILURE);
    }
    ASSERT_TRUE(CSaneLibrary::SetLibraryName("libsane.so.1"));
    ScanWindow window;
    EXPECT_TRUE(window.IsSourceManagerLoaded());
}

// No thread can be made while it lives: the default stack is larger than the address space.
class NoNewThreads {
public:
    NoNewThreads()
    {
        pthread_attr_t attributes;
        pthread_getattr_default_np(&attributes);
        pthread_attr_getstacksize(&attributes, &m_stack);
        pthread_attr_setstacksize(&attributes, std::size_t(1) << 47);
        pthread_setattr_default_np(&attributes);
        pthread_attr_destroy(&attributes);
    }
    ~NoNewThreads()
    {
        pthread_attr_t attributes;
        pthread_getattr_default_np(&attributes);
        pthread_attr_setstacksize(&attributes, m_stack);
        pthread_setattr_default_np(&attributes);
        pthread_attr_destroy(&attributes);
    }
    NoNewThreads(const NoNewThreads&) = delete;
    NoNewThreads& operator=(const NoNewThreads&) = delete;

private:
    std::size_t m_stack = 0;
};

// When no worker can be made, SANE's start and a scan's reading each say so; the acquire
// command stays offered, and once workers can be made again it starts SANE and scans.
TEST(TwainHelperTest, WithoutWorkersStartAndScanAreToldAndTriedAgain)
{
    lxtest::WriteSaneTestConfig({});
    WriteProfileString(QStringLiteral("Scanner"), QStringLiteral("Default Source"), QLatin1String(lxtest::kSaneTestDevice));
    lxtest::ScanDialogDriver driver({}, {});
    std::optional<ScanWindow> window;
    {
        const NoNewThreads none;
        window.emplace(ScanWindow::kNoWait);
        ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return !window->IsSourceManagerLoading(); })) << "the start ended";
    }
    EXPECT_FALSE(window->IsSourceManagerLoaded());
    EXPECT_TRUE(window->CanAcquire());
    EXPECT_EQ(driver.messages, QStringList{ThreadStartFailureText()});

    EXPECT_FALSE(window->SelectSource()) << "SANE starts again, and is not there yet";
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return window->IsSourceManagerLoaded(); })) << "SANE started";

    driver.messages.clear();
    driver.cancelSearch = true;
    {
        const NoNewThreads none;
        ASSERT_TRUE(window->SelectSource());
        ASSERT_TRUE(window->Acquire(1));
        ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return !window->IsSourceOpen(); })) << "the scan ended";
    }
    EXPECT_TRUE(window->pictures.empty());
    EXPECT_EQ(window->LastResult(), TWRC_FAILURE);
    EXPECT_EQ(driver.messages, QStringList{ThreadStartFailureText()});
}

// A device that takes 5 s for its search, its opening and every read, whatever it is told
// meanwhile: cancelling the search and 取消 during the read return within a second, the
// window's event loop turns while the device opens, and of all the calls into SANE only
// sane_cancel comes from the interface thread.
TEST(TwainHelperTest, BlockingDeviceNeverHoldsTheInterfaceThread)
{
    const long interfaceThread = syscall(SYS_gettid);
    lxtest::WriteSaneTestConfig({});
    lxtest::TempDir dir;
    lxtest::PassThroughSane sane(dir.path(), {{"LUMRIX_SANE_BLOCK", "sane_get_devices,sane_open,sane_read"}, {"LUMRIX_SANE_BLOCK_MS", "5000"}});
    WriteProfileString(QStringLiteral("Scanner"), QStringLiteral("Default Source"), QLatin1String(lxtest::kSaneTestDevice));
    {
        ScanWindow window;
        ASSERT_TRUE(window.IsSourceManagerLoaded());
        lxtest::ScanDialogDriver driver({QStringLiteral("Color"), 50, QStringLiteral("Flatbed")}, {});
        driver.cancelSearch = true;
        driver.cancelWhen = [&] { return sane.Called("sane_read"); };
        // Cancelled while searching: the device used last stays the one to scan from.
        ASSERT_TRUE(window.SelectSource());
        ASSERT_TRUE(driver.searchCancelled.isValid());
        EXPECT_LT(driver.searchCancelled.elapsed(), lxtest::AtOnceMs(1000));

        int turns = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
        ticker.start(50);
        ASSERT_TRUE(window.Acquire(1));
        EXPECT_GT(turns, 0) << "the event loop did not turn while the device opened";

        ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return !window.IsSourceOpen(); }, 30s)) << "the scan ended by 取消";
        ASSERT_TRUE(driver.cancelled.isValid()) << "取消 pressed during the read";
        EXPECT_LT(driver.cancelled.elapsed(), lxtest::AtOnceMs(1000));
        EXPECT_TRUE(window.pictures.empty());
        EXPECT_EQ(window.LastResult(), TWRC_CANCEL);
        EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
    }
    // SANE ends after the dropped read has returned and closed the device.
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return sane.Called("sane_exit"); }, 30s)) << "sane_exit in " << sane.log;

    bool cancelledFromInterface = false;
    for (const auto& [call, thread] : sane.Calls()) {
        if (call.starts_with("sane_cancel"))
            cancelledFromInterface |= thread == interfaceThread;
        else
            EXPECT_NE(thread, interfaceThread) << call << " on the interface thread";
    }
    EXPECT_TRUE(cancelledFromInterface);
    EXPECT_EQ(sane.CancelsOutsideARead(interfaceThread), 0);
    for (const char* call : {"sane_init", "sane_get_devices", "sane_open", "sane_control_option", "sane_close"})
        EXPECT_TRUE(sane.Called(call)) << call;
}

struct BusyCallCase {
    const char* name;
    const char* blocked;   // the call the worker is in when 取消 is pressed
    std::size_t pictures;  // handed over before it
    WORD result;           // TWRC_CANCEL, or success when 取消 came after the last page
};

void PrintTo(const BusyCallCase& c, std::ostream* os)
{
    *os << c.name;
}

class CancelOutsideARead : public testing::TestWithParam<BusyCallCase> {};

// 取消 while the worker waits 5 s in a call that is not a read: starting the page, or its own
// sane_cancel after the last page. SANE takes no second call into the device then, so the
// interface thread makes none; the dialog closes within a second all the same. After the last
// page nothing is cancelled: the page has arrived.
TEST_P(CancelOutsideARead, ClosesAtOnceWithoutCallingTheDevice)
{
    const BusyCallCase& c = GetParam();
    const long interfaceThread = syscall(SYS_gettid);
    lxtest::WriteSaneTestConfig({});
    lxtest::TempDir dir;
    lxtest::PassThroughSane sane(dir.path(), {{"LUMRIX_SANE_BLOCK", c.blocked}, {"LUMRIX_SANE_BLOCK_MS", "5000"}});
    {
        ScanWindow window;
        lxtest::ScanDialogDriver driver({QStringLiteral("Gray"), 25, QStringLiteral("Flatbed")}, {});
        driver.cancelWhen = [&] { return sane.Called(c.blocked); };
        ASSERT_TRUE(window.SelectSource());
        ASSERT_TRUE(window.Acquire(1));
        ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return !window.IsSourceOpen(); }, 30s)) << "the scan ended by 取消";
        ASSERT_TRUE(driver.cancelled.isValid()) << "取消 pressed during " << c.blocked;
        EXPECT_LT(driver.cancelled.elapsed(), lxtest::AtOnceMs(1000));
        EXPECT_EQ(window.pictures.size(), c.pictures);
        EXPECT_EQ(window.LastResult(), c.result);
        EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
    }
    // SANE ends after the dropped worker has left its call and closed the device.
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return sane.Called("sane_exit"); }, 30s)) << "sane_exit in " << sane.log;
    EXPECT_EQ(sane.CancelsOutsideARead(interfaceThread), 0) << "see " << sane.log;
}

INSTANTIATE_TEST_SUITE_P(PassThrough, CancelOutsideARead,
                         testing::Values(BusyCallCase{"InStart", "sane_start", 0, TWRC_CANCEL},
                                         BusyCallCase{"InWorkersOwnCancel", "sane_cancel", 1, TWRC_SUCCESS}),
                         [](const testing::TestParamInfo<BusyCallCase>& info) { return std::string(info.param.name); });

// The test backend's feeder under a name that says nothing of a feeder: the source option's
// value is a feeder's all the same, and every sheet arrives.
TEST(TwainHelperTest, FeederUnderAnotherNameGivesAllItsPages)
{
    lxtest::WriteSaneTestConfig({});
    lxtest::TempDir dir;
    lxtest::PassThroughSane sane(dir.path(), {{"LUMRIX_SANE_RENAME_SOURCE", "Automatic Document Feeder=Duplex"}});
    ScanWindow window;
    lxtest::ScanDialogDriver driver({QStringLiteral("Gray"), 25, QStringLiteral("Duplex")}, {});
    AcquireWithDialogs(window, -1);
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
    EXPECT_EQ(window.pictures.size(), 10u);   // the backend's feeder holds ten sheets
}

// A device that ends the page before its first byte: the user hears that the page was empty.
TEST(TwainHelperTest, EmptyPageIsToldAsAFailure)
{
    lxtest::WriteSaneTestConfig({});
    lxtest::TempDir dir;
    lxtest::PassThroughSane sane(dir.path(), {{"LUMRIX_SANE_EMPTY_PAGES", "1"}});
    ScanWindow window;
    lxtest::ScanDialogDriver driver({}, {});
    AcquireWithDialogs(window, 1);
    EXPECT_TRUE(window.pictures.empty());
    ASSERT_EQ(driver.messages.size(), 1);
    EXPECT_EQ(driver.messages[0], LoadStringRes(IDS_SCAN_EMPTY_PAGE));
    EXPECT_EQ(window.LastResult(), TWRC_FAILURE);
}

constexpr const char* kUnderCapChild = "LUMRIX_SCAN_UNDER_CAP";

// Run by the test below in a child process whose address space is capped: a 16-bit colour page
// of 200 x 200 mm at 1200 dpi, whose picture takes 268 MB, is more than the 128 MB left.
TEST(TwainHelperTest, PageLargerThanMemoryInChild)
{
    if (!std::getenv(kUnderCapChild))
        GTEST_SKIP() << "runs in the child of PageLargerThanMemoryIsToldAndTheProgramGoesOn";
    lxtest::WriteSaneTestConfig({"depth 16"});
    ScanWindow window;
    lxtest::ScanDialogDriver driver({QStringLiteral("Color"), 1200, QStringLiteral("Flatbed"), 200}, {});
    ASSERT_TRUE(lxtest::CapAddressSpace(std::size_t(128) << 20));
    AcquireWithDialogs(window, 1);
    EXPECT_TRUE(window.pictures.empty());
    ASSERT_EQ(driver.messages.size(), 1);
    std::printf("message: %s\n", driver.messages[0].toStdString().c_str());
}

TEST(TwainHelperTest, PageLargerThanMemoryIsToldAndTheProgramGoesOn)
{
    if (lxtest::kUnderAddressSanitizer)
        GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer; this test runs in the plain build";
    lxtest::TempDir dir;
    const lxtest::ChildTestRun child =
        lxtest::RunTestInChild("TwainHelperTest.PageLargerThanMemoryInChild",
                               std::string(kUnderCapChild) + "=1 MALLOC_ARENA_MAX=1", dir / "child.txt", 120);
    ASSERT_TRUE(WIFEXITED(child.status)) << child.output;
    EXPECT_EQ(WEXITSTATUS(child.status), 0) << "124: the child did not end within 120 s\n" << child.output;
    EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
    EXPECT_NE(child.output.find("message: "), std::string::npos) << child.output;
}

}   // namespace

// Reading from SANE's test backend: what the job delivers matches scanimage's picture with the
// same options, a feeder gives its pages until it is empty, a cancel stops a slow read at
// once with nothing delivered, and a failing device leaves its status.
#include "platform/framework/core/BackgroundTask.h"
#include "platform/kit/CxImage.h"
#include "platform/scanner/core/SaneDevice.h"
#include "platform/scanner/core/SaneLibrary.h"
#include "platform/scanner/core/ScanJob.h"
#include "support/SaneTestBackend.h"
#include "support/Sanitizers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <tuple>
#include <thread>

namespace {

// SANE initialised with the test backend's defaults from `conf`, and its first device open.
class OpenTestDevice {
public:
    explicit OpenTestDevice(const std::vector<std::string>& conf)
    {
        lxtest::WriteSaneTestConfig(conf);
        loaded = CSaneLibrary::Instance().Load();
        if (loaded)
            status = device->Open(lxtest::kSaneTestDevice);
    }
    ~OpenTestDevice()
    {
        device->Close();
        if (loaded)
            CSaneLibrary::Instance().Unload();
    }
    // The device's current settings.
    CScanSettings Settings() const
    {
        CScanSettings settings;
        EXPECT_TRUE(device->ReadSettings(settings)) << "the device answered";
        return settings;
    }
    bool loaded = false;
    SANE_Status status = SANE_STATUS_INVAL;
    std::shared_ptr<CSaneDevice> device = std::make_shared<CSaneDevice>();
};

struct Scanned {
    std::vector<CxImage> pages;
    SANE_Status status = SANE_STATUS_GOOD;
};

Scanned RunJob(const std::shared_ptr<CSaneDevice>& device, const CScanSettings& settings, int pages)
{
    Scanned out;
    CScanJob job(device, settings, pages);
    job.Run(
        [&](CxImage& picture) {
            EXPECT_EQ(picture.GetXDPI(), long(settings.resolution));
            out.pages.emplace_back().Transfer(picture);
            return true;
        },
        [](int) {});
    out.status = job.Status();
    EXPECT_EQ(job.PagesDelivered(), int(out.pages.size()));
    return out;
}

struct PictureCase {
    const char* name;
    std::vector<std::string> conf;
    const char* mode;
    int dpi;
    int bits;   // of the picture delivered
};

void PrintTo(const PictureCase& c, std::ostream* os)
{
    *os << c.name;
}

class ScanMatchesScanimage : public testing::TestWithParam<PictureCase> {};

TEST_P(ScanMatchesScanimage, SizeAndPixels)
{
    const PictureCase& c = GetParam();
    lxtest::TempDir dir;
    OpenTestDevice open(c.conf);
    ASSERT_TRUE(open.loaded);
    ASSERT_EQ(open.status, SANE_STATUS_GOOD);
    CScanSettings settings = open.Settings();
    settings.mode = c.mode;
    settings.resolution = c.dpi;
    const Scanned scanned = RunJob(open.device, settings, 1);
    ASSERT_EQ(scanned.status, SANE_STATUS_GOOD);
    ASSERT_EQ(scanned.pages.size(), 1u);
    const CxImage& got = scanned.pages[0];

    lxtest::PnmPicture want;
    ASSERT_TRUE(lxtest::ScanWithScanimage(std::string("--mode ") + c.mode + " --resolution " + std::to_string(c.dpi),
                                          dir / "want.pnm", want));
    EXPECT_EQ(int(got.GetBpp()), c.bits);
    EXPECT_EQ(lxtest::DifferingPixels(got, want), 0) << "-1: size differs; else pixels differing from scanimage's";
}

INSTANTIATE_TEST_SUITE_P(
    TestBackend, ScanMatchesScanimage,
    testing::Values(PictureCase{"Grey50", {}, "Gray", 50, 8}, PictureCase{"Grey100", {}, "Gray", 100, 8},
                    PictureCase{"Colour50", {}, "Color", 50, 24}, PictureCase{"Colour100", {}, "Color", 100, 24},
                    PictureCase{"ColourThreePass", {"three-pass true", "three-pass-order GBR"}, "Color", 50, 24},
                    PictureCase{"Grey16Bit", {"depth 16"}, "Gray", 50, 8},
                    PictureCase{"Colour16Bit", {"depth 16"}, "Color", 50, 24},
                    PictureCase{"LineArt", {"depth 1"}, "Gray", 100, 1},
                    PictureCase{"HandScannerOfUnknownHeight", {"hand-scanner true"}, "Color", 50, 24}),
    [](const testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

struct FeederCase {
    const char* name;
    const char* source;
    int pages;      // asked for
    int expected;   // delivered
};

void PrintTo(const FeederCase& c, std::ostream* os)
{
    *os << c.name;
}

class FeederRun : public testing::TestWithParam<FeederCase> {};

// The test backend's feeder holds ten sheets; a flatbed has one page however many are asked.
TEST_P(FeederRun, DeliversPagesUntilCountOrEmpty)
{
    const FeederCase& c = GetParam();
    OpenTestDevice open({});
    ASSERT_EQ(open.status, SANE_STATUS_GOOD);
    CScanSettings settings = open.Settings();
    settings.source = c.source;
    settings.mode = "Gray";
    settings.resolution = 25;
    const Scanned scanned = RunJob(open.device, settings, c.pages);
    EXPECT_EQ(scanned.status, SANE_STATUS_GOOD);
    ASSERT_EQ(int(scanned.pages.size()), c.expected);
    for (const CxImage& page : scanned.pages)
        EXPECT_EQ(page.GetWidth(), scanned.pages[0].GetWidth());
}

INSTANTIATE_TEST_SUITE_P(TestBackend, FeederRun,
                         testing::Values(FeederCase{"ThreeFromFeeder", "Automatic Document Feeder", 3, 3},
                                         FeederCase{"FeederUntilEmpty", "Automatic Document Feeder", -1, 10},
                                         FeederCase{"FlatbedAll", "Flatbed", -1, 1}),
                         [](const testing::TestParamInfo<FeederCase>& info) { return std::string(info.param.name); });

// A slow read (the backend waits 0.2 s per buffer) is cancelled from the interface thread:
// the worker stops within a second and hands nothing over.
TEST(ScanJobTest, CancelDuringSlowReadStopsAtOnceWithNothing)
{
    OpenTestDevice open({"read-delay true", "read-delay-duration 200000", "read-limit true", "read-limit-size 4096"});
    ASSERT_EQ(open.status, SANE_STATUS_GOOD);
    CScanSettings settings = open.Settings();
    settings.mode = "Color";
    settings.resolution = 300;
    CScanJob job(open.device, settings, 1);
    std::atomic<int> delivered{0};
    std::atomic<int> progressed{0};
    CBackgroundTask task;
    ASSERT_TRUE(task.Start([&](CTaskRun&) {
        job.Run([&](CxImage&) { return ++delivered, true; }, [&](int) { ++progressed; });
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ASSERT_FALSE(task.IsFinished()) << "the read was not slow";
    const auto asked = std::chrono::steady_clock::now();
    job.Cancel();
    ASSERT_TRUE(task.WaitFinished(lxtest::AtOnceMs(1000)));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(lxtest::AtOnceMs(1000)));
    task.Stop();
    EXPECT_EQ(job.Status(), SANE_STATUS_CANCELLED);
    EXPECT_EQ(delivered.load(), 0);
    EXPECT_GT(progressed.load(), 0);
}

// A device failing in the read (a jammed feeder) leaves its status and hands nothing over;
// SANE's text for it is what the user will read.
TEST(ScanJobTest, ReadFailureLeavesStatusAndDeliversNothing)
{
    OpenTestDevice open({"read-status-code \"SANE_STATUS_JAMMED\""});
    ASSERT_EQ(open.status, SANE_STATUS_GOOD);
    const Scanned scanned = RunJob(open.device, open.Settings(), 1);
    EXPECT_EQ(scanned.status, SANE_STATUS_JAMMED);
    EXPECT_TRUE(scanned.pages.empty());
    EXPECT_EQ(CSaneLibrary::Instance().StatusText(scanned.status), "Document feeder jammed");
}

// 1-bit colour, which scanimage does not take: the test backend's pattern is blocks of eight
// pixels in one colour each, which only a decode of SANE's layout (a byte per channel for
// each eight pixels) gives; a decode of other bit orders breaks each block into fringes.
TEST(ScanJobTest, ColourLineArtKeepsEachBlockOneColour)
{
    OpenTestDevice open({"depth 1"});
    ASSERT_EQ(open.status, SANE_STATUS_GOOD);
    CScanSettings settings = open.Settings();
    settings.mode = "Color";
    settings.resolution = 25;
    const Scanned scanned = RunJob(open.device, settings, 1);
    ASSERT_EQ(scanned.status, SANE_STATUS_GOOD);
    ASSERT_EQ(scanned.pages.size(), 1u);
    const CxImage& got = scanned.pages[0];
    std::set<std::tuple<int, int, int>> colours;
    for (int y = 0; y < int(got.GetHeight()); ++y)
        for (int x = 0; x < int(got.GetWidth()); ++x) {
            const RGBQUAD p = got.GetPixelColor(x, y);
            const RGBQUAD first = got.GetPixelColor(x - x % 8, y);
            colours.insert({p.rgbRed, p.rgbGreen, p.rgbBlue});
            EXPECT_TRUE(p.rgbRed == first.rgbRed && p.rgbGreen == first.rgbGreen && p.rgbBlue == first.rgbBlue)
                << "pixel " << x << " of line " << y;
        }
    EXPECT_GE(colours.size(), 4u);
}

TEST(SaneLibraryTest, MissingLibraryDoesNotLoad)
{
    ASSERT_TRUE(CSaneLibrary::SetLibraryName("libsane-missing.so.1"));
    EXPECT_FALSE(CSaneLibrary::Instance().Load());
    EXPECT_FALSE(CSaneLibrary::Instance().IsLoaded());
    ASSERT_TRUE(CSaneLibrary::SetLibraryName("libsane.so.1"));
    EXPECT_TRUE(CSaneLibrary::Instance().Load());
    CSaneLibrary::Instance().Unload();
}

// A device is claimed once the scan before has let go of it, if that comes within the bound;
// when it does not, the device is not answering and later claims fail at once, until it is
// let go of.
TEST(SaneLibraryTest, ClaimWaitsForTheDeviceWithinItsBound)
{
    using namespace std::chrono_literals;
    CSaneLibrary& sane = CSaneLibrary::Instance();
    const std::string device = "claimed:0";
    ASSERT_TRUE(sane.ClaimDevice(device, 0ms));
    std::thread scanBefore([&] {
        std::this_thread::sleep_for(50ms);
        sane.ReleaseDevice(device);
    });
    EXPECT_TRUE(sane.ClaimDevice(device, 10s)) << "the device was let go of within the bound";
    scanBefore.join();

    EXPECT_FALSE(sane.ClaimDevice(device, 50ms));
    EXPECT_TRUE(sane.IsNotAnswering(device));
    EXPECT_FALSE(sane.ClaimDevice(device, 0ms));
    sane.ReleaseDevice(device);
    EXPECT_FALSE(sane.IsNotAnswering(device));
    EXPECT_TRUE(sane.ClaimDevice(device, 0ms));
    sane.ReleaseDevice(device);
}

}   // namespace

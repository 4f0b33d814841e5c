// Small files that declare far more than their picture, opened in the viewer when the address
// space holds little more than the picture they describe: each shows its picture or says why it
// cannot, and the process ends by itself. Each file opens in a child process of its own.
#include "CappedFrame.h"
#include "ViewerTestSupport.h"

#include "support/ChildProcess.h"
#include "support/Jpeg2000Files.h"
#include "support/Sanitizers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace viewertest;

constexpr const char* kFileVariable = "LUMRIX_CAP_FILE";
// Room above what the child uses once its window is up: a 2048 x 2048 picture with its decode
// and display fits several times over, the planes OpenJPEG would make for a palette of 255
// columns (4 GB) do not.
constexpr std::size_t kHeadroomBytes = std::size_t(256) << 20;

// Run by the test below in a child process: opens the file under the cap and draws it.
TEST(SmallFileCapTest, OpenInChild)
{
    const char* file = std::getenv(kFileVariable);
    if (!file)
        GTEST_SKIP() << "runs in the children of EachShowsItsPictureOrItsRefusal";
    CTestViewerFrame frame;
    MessageBoxAnswerer boxes(QMessageBox::Ok);
    ASSERT_TRUE(OpenInCappedFrame(frame, kHeadroomBytes, QString::fromLocal8Bit(file)));
    frame.grab();
    if (frame.view.HasImage())
        std::printf("outcome: opened %u x %u\n", unsigned(frame.view.GetImage()->GetWidth()),
                    unsigned(frame.view.GetImage()->GetHeight()));
    else
        std::printf("outcome: not opened: %s\n", qPrintable(frame.view.GetLoadFailure().section(u'\n', 0, 0)));
}

struct CapFile {
    const char* name;
    const char* fileName;
    std::string bytes;
    const char* outcome;   // what the child says it did
};

void PrintTo(const CapFile& f, std::ostream* os) { *os << f.name; }

class SmallFileCapTest : public ::testing::TestWithParam<CapFile> {};

TEST_P(SmallFileCapTest, EachShowsItsPictureOrItsRefusal)
{
    if (lxtest::kUnderAddressSanitizer)
        GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer; this test runs in the plain build";
    const CapFile& f = GetParam();
    lxtest::TempDir dir;
    lxtest::WriteFile(dir / f.fileName, f.bytes);
    // With one malloc arena the threads reserve no address space of their own.
    const lxtest::ChildTestRun child = lxtest::RunTestInChild(
        "SmallFileCapTest.OpenInChild",
        std::string(kFileVariable) + "='" + (dir / f.fileName).string() + "' MALLOC_ARENA_MAX=1", dir / "child.txt", 60);
    ASSERT_TRUE(lxtest::ChildPassed(child));
    EXPECT_EQ(lxtest::ChildOutcome(child), f.outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SmallFileCapTest,
    ::testing::Values(
        CapFile{"PaletteOfManyColumns", "palette.jp2",
                lxtest::PalettedJp2(lxtest::GreyCodeStream(2048, 2048, 2048), 2048, 2048,
                                    {std::vector<unsigned char>(255, 0x80), std::vector<unsigned char>(255, 0x40)}),
                "opened 2048 x 2048"},
        CapFile{"CodeStreamOfMoreTilesThanBytes", "tiles.jpg", lxtest::GreyCodeStream(8, 130824, 4),
                "not opened: JPEG 2000: more tiles than the file can hold"}),
    [](const ::testing::TestParamInfo<CapFile>& info) { return std::string(info.param.name); });

} // namespace

// The watermark job: the per-file loop with the watermark drawn on each resized result.
#include "batch/WatermarkJob.h"

#include "BatchFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using batchtest::FilesIn;
using batchtest::LoadPicture;
using batchtest::MakePicture;

namespace {

// Each call appends its 1-based index and the total. The test clears the vector first, so
// afterwards it lists exactly the files the job reported.
std::vector<std::pair<int, int>> g_files;
void OnFile(int index, int total, const char*) { g_files.emplace_back(index, total); }

// One output format per instance: the job's format code, the file extension, and the bits per
// pixel the saved result must have.
struct JobCase {
    const char* title;
    int format;
    const char* extension;
    int expectedBpp;
};

// Lets failures show the case's title in place of its raw bytes.
void PrintTo(const JobCase& c, std::ostream* os) { *os << c.title; }

class WatermarkJobTest : public ::testing::TestWithParam<JobCase> {};

// A 20 x 10 red mark at the bottom right of pictures resized from 400 x 300 to 100 x 75:
// its top-left lands at (100 - 21, 75 - 11) of the resized picture.
TEST_P(WatermarkJobTest, DrawsOnTheResizedPictureAndNumbersLoadedFilesOnly)
{
    const JobCase& c = GetParam();
    g_files.clear();
    lxtest::TempDir dir;
    const auto out = dir.path() / "out";
    std::filesystem::create_directories(out);
    // A 20 x 10 true-colour mark. RGBQUAD lists blue, green, red, so {0, 0, 255} paints it pure
    // red.
    CImageEx mark;
    mark.Create(20, 10, 24);
    for (long y = 0; y < 10; ++y)
        for (long x = 0; x < 20; ++x)
            mark.SetPixelColor(x, y, RGBQUAD{0, 0, 255, 0});
    const auto markPath = dir.path() / "mark.bmp";
    ASSERT_TRUE(mark.Save(markPath, CXIMAGE_FORMAT_BMP));

    CWatermarkJob job;
    EXPECT_EQ(job.m_strTitle, QStringLiteral("Making watermarks"));
    job.m_settings.bHasText = 0;
    job.m_settings.bHasImage = 1;
    job.m_settings.strImageMark = QString::fromStdString(markPath.string());
    job.m_settings.nImageHorzAlign = WatermarkSettings::AlignFar;
    job.m_settings.nImageVertAlign = WatermarkSettings::AlignFar;
    // A see-through percentage of 0 draws the mark fully opaque, so its pixels come out red in the
    // result.
    job.m_settings.nImageOpacity = 0;
    job.m_nFormat = c.format;
    job.m_strExtension = QString::fromUtf8(c.extension);
    job.m_nNaming = kNamingNumbered;
    job.m_strPrefix = QStringLiteral("wm");
    job.m_strFolder = QString::fromStdString(out.string());
    // Resizing by width scales 400 x 300 to 100 wide and keeps the aspect, 300 * 100 / 400 = 75
    // high, so the height of 1 set below plays no part.
    job.m_bResize = 1;
    job.m_bByWidth = 1;
    job.m_nWidth = 100;
    job.m_nHeight = 1;
    job.m_pfnOnFile = OnFile;
    // The second source does not exist, so it must fail without stopping the batch or taking a
    // number in the naming.
    job.m_sources << MakePicture(dir.path() / "a.bmp", 400, 300, CXIMAGE_FORMAT_BMP)
                  << QString::fromStdString((dir.path() / "missing.bmp").string());
    // Runs the job's thread procedure directly on this thread, so everything checked below sees
    // the finished job.
    job.m_pfnThreadProc(&job);

    // Only the loaded picture reaches the callback, as file 1 of 2. The total still counts the
    // missing source.
    EXPECT_EQ(g_files, (std::vector<std::pair<int, int>>{{1, 2}}));
    ASSERT_EQ(FilesIn(out), QStringList{QStringLiteral("wm0001") + job.m_strExtension});
    const CImageEx result = LoadPicture(QString::fromStdString((out / ("wm0001" + std::string(c.extension))).string()));
    ASSERT_EQ(result.GetWidth(), 100u);
    ASSERT_EQ(result.GetHeight(), 75u);
    EXPECT_EQ(result.GetBpp(), static_cast<WORD>(c.expectedBpp));
    // Rows counted from the bottom: the mark covers rows 1..10 and columns 79..98.
    auto red = [&](long x, long y) {
        const RGBQUAD q = result.GetPixelColor(x, y, false);
        // Loose bounds, so one check serves both formats.
        return q.rgbRed > 200 && q.rgbGreen < 60 && q.rgbBlue < 60;
    };
    // Traced: the top-left lands at (79, 64) counted from the top, and 75 - 1 - 64 = 10 counted
    // from the bottom. So (79, 10) and the opposite corner (98, 1) are inside, while (78, 10),
    // (99, 0) and (79, 11) each lie one pixel outside an edge.
    EXPECT_TRUE(red(79, 10));
    EXPECT_TRUE(red(98, 1));
    EXPECT_FALSE(red(78, 10));
    EXPECT_FALSE(red(99, 0));
    EXPECT_FALSE(red(79, 11));
    EXPECT_EQ(job.m_bFinished, 1);
    // The missing source is the one recorded failure.
    EXPECT_EQ(job.Failures().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Formats, WatermarkJobTest,
                         ::testing::Values(JobCase{"Bmp", CXIMAGE_FORMAT_BMP, ".bmp", 24},
                                           JobCase{"Gif", CXIMAGE_FORMAT_GIF, ".gif", 8}),
                         [](const auto& info) { return std::string(info.param.title); });

} // namespace

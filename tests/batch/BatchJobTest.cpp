/*
 * Tests how CBatchJob names its outputs, checks its options, and resizes images and passes them
 * its save settings, plus what a convert run leaves in the job's folder field. Parameterised cases
 * set the job's public fields directly. They then compare the string from BuildOutputName, or the
 * image's size after ApplyOutputOptions, with the expected value. Each test builds its own job, so
 * no state is shared between cases.
 */
#include "batch/BatchJob.h"
#include "batch/ConvertJob.h"

#include "BatchFixtures.h"

#include <gtest/gtest.h>

namespace {

// From the cases below, naming 0 swaps the extension, 1 appends it to the whole file name, and 2
// zero-pads the number to `digits` after the prefix. Naming 3 returns the source path itself.
struct NamingCase {
    const char* title;
    int naming;
    int digits;
    const char* prefix;
    const char* extension;
    int number;
    const char* folder;
    const char* expected;
};

class BuildOutputNameTest : public ::testing::TestWithParam<NamingCase> {};

TEST_P(BuildOutputNameTest, NamesTheOutput)
{
    const NamingCase& c = GetParam();
    CBatchJob job;
    job.m_nNaming = c.naming;
    job.m_nDigits = c.digits;
    job.m_strPrefix = QString::fromUtf8(c.prefix);
    job.m_strExtension = QString::fromUtf8(c.extension);
    job.m_strFolder = QString::fromUtf8(c.folder);
    EXPECT_EQ(job.BuildOutputName(QStringLiteral("/pics/holiday/example.bmp"), c.number).toStdString(), c.expected);
}

// Number 12 at 4 digits gives 0012, and 123 at 2 digits is not cut. Trailing blanks on the folder
// are trimmed before the separator is added.
INSTANTIATE_TEST_SUITE_P(
    Naming, BuildOutputNameTest,
    ::testing::Values(
        NamingCase{"Title", 0, 4, "", ".jpg", 1, "/out/", "/out/example.jpg"},
        NamingCase{"FileName", 1, 4, "", ".jpg", 1, "/out/", "/out/example.bmp.jpg"},
        NamingCase{"Numbered", 2, 4, "NewImage", ".png", 12, "/out/", "/out/NewImage0012.png"},
        NamingCase{"NumberedWiderThanDigits", 2, 2, "p", ".gif", 123, "/out/", "/out/p123.gif"},
        NamingCase{"Overwrite", 3, 4, "", ".jpg", 5, "/out/", "/pics/holiday/example.bmp"},
        NamingCase{"FolderTrailingBlanks", 0, 4, "", ".tif", 1, "/out dir  ", "/out dir/example.tif"},
        NamingCase{"ChineseFolder", 1, 4, "", ".png", 1, "/照片", "/照片/example.bmp.png"}),
    [](const auto& info) { return std::string(info.param.title); });

// The run has no sources, yet it trims the spaces and tab, adds the slash and leaves the tidied
// folder in the job.
TEST(BatchJobTest, TheRunKeepsTheTidiedFolder)
{
    CConvertJob job;
    job.m_strFolder = QStringLiteral("/out  \t");
    ConvertJobThreadProc(&job);
    EXPECT_EQ(job.m_strFolder, QStringLiteral("/out/"));
}

TEST(BatchJobTest, ValidateRefusesEscapingPrefixesAndEmptyBoxes)
{
    CBatchJob job;
    // An empty message list means the options pass.
    EXPECT_TRUE(job.ValidateOptions().isEmpty());
    job.m_nNaming = kNamingNumbered;
    // Under numbered naming, a prefix with a slash or ".." anywhere is refused.
    for (const char* prefix : {"../up", "a/b", "x..y"}) {
        job.m_strPrefix = QString::fromUtf8(prefix);
        EXPECT_FALSE(job.ValidateOptions().isEmpty()) << prefix;
    }
    job.m_strPrefix = QStringLiteral("NewImage");
    // With resizing on, a zero width is refused even though the height is set.
    job.m_bResize = 1;
    job.m_nWidth = 0;
    job.m_nHeight = 120;
    EXPECT_FALSE(job.ValidateOptions().isEmpty());
}

struct ResizeCase {
    const char* title;
    int width, height;       // picture
    BYTE byWidth;
    int boxWidth, boxHeight;
    // -1 appears to mean no padding; any other value pads to the exact box.
    int pad;
    int expectedWidth, expectedHeight;
};

class ApplyOutputOptionsTest : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(ApplyOutputOptionsTest, ResizesAsAsked)
{
    const ResizeCase& c = GetParam();
    CImageEx image;
    ASSERT_TRUE(image.Create(static_cast<DWORD>(c.width), static_cast<DWORD>(c.height), 24));
    CBatchJob job;
    job.m_bResize = 1;
    job.m_bByWidth = c.byWidth;
    job.m_nWidth = c.boxWidth;
    job.m_nHeight = c.boxHeight;
    job.m_clrPad = c.pad;
    job.ApplyOutputOptions(image);
    EXPECT_EQ(image.GetWidth(), static_cast<DWORD>(c.expectedWidth));
    EXPECT_EQ(image.GetHeight(), static_cast<DWORD>(c.expectedHeight));
}

// ByWidth scales 300 by 120/400 to 90. ByWidthRoundsHalfUp gives 200·101/300 ≈ 67.3, so 67.
// VeryWide would give 2·100/5000 = 0.04 but keeps one row. The padded case fills the 200 × 200
// box.
INSTANTIATE_TEST_SUITE_P(
    Resize, ApplyOutputOptionsTest,
    ::testing::Values(ResizeCase{"ByWidth", 400, 300, 1, 120, 999, -1, 120, 90},
                      ResizeCase{"ByHeight", 400, 300, 0, 999, 120, -1, 160, 120},
                      ResizeCase{"ByWidthRoundsHalfUp", 300, 200, 1, 101, 1, -1, 101, 67},
                      ResizeCase{"Enlarges", 40, 30, 1, 400, 1, -1, 400, 300},
                      ResizeCase{"VeryWideKeepsOneRow", 5000, 2, 1, 100, 1, -1, 100, 1},
                      ResizeCase{"PaddedIsExactlyTheBox", 400, 300, 1, 200, 200, 0xFFFFFF, 200, 200}),
    [](const auto& info) { return std::string(info.param.title); });

// The codec option values are passed through to the image as given, one per format.
TEST(BatchJobTest, OutputOptionsHandTheSaveOptionsToTheImage)
{
    CImageEx image;
    ASSERT_TRUE(image.Create(4, 4, 24));
    CBatchJob job;
    job.m_nJpegQuality = 55;
    job.m_nTiffOption = 5;
    job.m_nGifOption = 1;
    job.m_nJpegOption = 2;
    job.m_nPngOption = 1;
    job.ApplyOutputOptions(image);
    EXPECT_EQ(image.GetJpegQuality(), 55);
    EXPECT_EQ(image.GetCodecOption(CXIMAGE_FORMAT_TIF), 5u);
    EXPECT_EQ(image.GetCodecOption(CXIMAGE_FORMAT_GIF), 1u);
    EXPECT_EQ(image.GetCodecOption(CXIMAGE_FORMAT_JPG), 2u);
    EXPECT_EQ(image.GetCodecOption(CXIMAGE_FORMAT_PNG), 1u);
}

} // namespace

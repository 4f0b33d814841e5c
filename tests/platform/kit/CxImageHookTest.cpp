// The contract every hooked operation keeps: the source stays untouched when a destination
// is given, the result without one is the same picture, progress comes every nProgressStep
// rows of the result and ends with (100, 100), and the cancel byte stops the run at once.
#include "support/KitPictures.h"
#include "platform/kit/CxImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using kittest::ProgressLog;
using kittest::Snapshot;

// Describes one operation under test: its name becomes the test name, sourceBpp picks the depth of
// the picture it runs on, and run applies it to the source, writing to the second argument or,
// when that is nullptr, in place, returning false on failure.
struct HookCase {
    std::string name;
    WORD sourceBpp;
    std::function<bool(CxImage&, CxImage*)> run;
};

// The source depths cover 1, 4, 8 and 24 bits, so the indexed paths and the true-colour paths both
// pass through every contract below.
std::vector<HookCase> Cases()
{
    // Copied into the Expand lambda, so the lambda stays usable after Cases returns.
    const RGBQUAD grey{128, 128, 128, 0};
    return {
        {"GrayScale", 24, [](CxImage& s, CxImage* d) { return s.GrayScale(d); }},
        {"Flip", 24, [](CxImage& s, CxImage* d) { return s.Flip(d); }},
        {"Mirror", 4, [](CxImage& s, CxImage* d) { return s.Mirror(d); }},
        {"RotateLeft", 24, [](CxImage& s, CxImage* d) { return s.RotateLeft(d); }},
        {"RotateRight", 1, [](CxImage& s, CxImage* d) { return s.RotateRight(d); }},
        {"Rotate180", 8, [](CxImage& s, CxImage* d) { return s.Rotate180(d); }},
        {"Rotate2 bilinear", 24, [](CxImage& s, CxImage* d) { return s.Rotate2(30, d, kResampleBilinear); }},
        {"Rotate2 bicubic", 8,
         [](CxImage& s, CxImage* d) { return s.Rotate2(-20, d, kResampleBicubic, kOverflowMirror); }},
        {"Rotate2 nearest", 8,
         [](CxImage& s, CxImage* d) { return s.Rotate2(45, d, kResampleNearest, kOverflowTransparent); }},
        {"Resample bicubic", 24, [](CxImage& s, CxImage* d) { return s.Resample(13, 29, kResampleBicubic, d); }},
        {"Resample nearest", 4, [](CxImage& s, CxImage* d) { return s.Resample(50, 60, kResampleNearest, d); }},
        {"DecreaseBpp 8 dithered", 24, [](CxImage& s, CxImage* d) { return s.DecreaseBpp(8, true, nullptr, 0, d); }},
        {"DecreaseBpp 1", 24, [](CxImage& s, CxImage* d) { return s.DecreaseBpp(1, false, nullptr, 0, d); }},
        {"IncreaseBpp", 4, [](CxImage& s, CxImage* d) { return s.IncreaseBpp(24, d); }},
        {"Crop", 24, [](CxImage& s, CxImage* d) { return s.Crop(2, 3, 15, 30, d); }},
        {"Skew", 24, [](CxImage& s, CxImage* d) { return s.Skew(0.2f, 0.1f, 10, 18, true, d); }},
        {"Expand", 8, [grey](CxImage& s, CxImage* d) { return s.Expand(30, 40, grey, d); }},
        {"CircleTransform", 24, [](CxImage& s, CxImage* d) { return s.CircleTransform(kCircleSwirl, 0, 90, d); }},
        {"Threshold", 24, [](CxImage& s, CxImage* d) { return s.Threshold(100, d); }},
        {"Dilate", 24, [](CxImage& s, CxImage* d) { return s.Dilate(3, d); }},
        {"Erode", 8, [](CxImage& s, CxImage* d) { return s.Erode(4, d); }},
        {"ShiftRGB", 24, [](CxImage& s, CxImage* d) { return s.ShiftRGB(10, -5, 3, d); }},
        {"Noise", 24, [](CxImage& s, CxImage* d) { return s.Noise(40, d); }},
        {"Jitter", 8, [](CxImage& s, CxImage* d) { return s.Jitter(2, d); }},
        {"Light", 24, [](CxImage& s, CxImage* d) { return s.Light(20, 30, d); }},
        {"Gamma", 24, [](CxImage& s, CxImage* d) { return s.Gamma(1.8f, d); }},
    };
}

// 20 × 37 with every pixel different enough to tell rows apart.
void MakeSource(CxImage& img, WORD bpp)
{
    // The height is 37, so a step of 10 leaves a short last block: a 37-row result reports rows 0,
    // 10, 20 and 30, and then (100, 100).
    img.Create(20, 37, bpp);
    // A distinct palette is needed for the Snapshot comparisons to tell indices apart; the BYTE
    // casts wrap the products, so i * 37 for i = 7 gives 3.
    if (bpp <= 8)
        for (DWORD i = 0; i < img.GetNumColors(); ++i)
            img.SetPaletteColor(static_cast<BYTE>(i), static_cast<BYTE>(i * 37), static_cast<BYTE>(255 - i * 11),
                                static_cast<BYTE>(i * 101));
    for (long y = 0; y < 37; ++y)
        for (long x = 0; x < 20; ++x) {
            // Indexed pictures get index (x * 7 + y * 3) mod the colour count: at x = 2, y = 1 on
            // 8 bits that is 17, and on 1 bit it alternates 0 and 1.
            if (bpp <= 8)
                img.SetPixelIndex(x, y, static_cast<BYTE>((x * 7 + y * 3) % img.GetNumColors()));
            else
                img.SetPixelColor(x, y, RGBQUAD{BYTE(x * 12), BYTE(y * 6), BYTE((x * y) & 0xFF), 0});
        }
}

class HookTest : public ::testing::TestWithParam<HookCase> {};

// The run with a destination must come first: the second, in-place run changes src, after which
// src must equal what dst received.
TEST_P(HookTest, DestinationLeavesSourceAloneAndMatchesInPlaceResult)
{
    CxImage src;
    MakeSource(src, GetParam().sourceBpp);
    // Taken before the run, so any write to src through the destination path shows up as a
    // difference.
    const auto before = Snapshot(src);
    CxImage dst;
    ASSERT_TRUE(GetParam().run(src, &dst)) << src.GetLastError();
    EXPECT_EQ(Snapshot(src), before);
    ASSERT_TRUE(dst.IsValid());

    ASSERT_TRUE(GetParam().run(src, nullptr)) << src.GetLastError();
    EXPECT_EQ(Snapshot(src), Snapshot(dst));
}

// Worked case: a result 37 rows high gives (0,37), (10,37), (20,37), (30,37), (100,100). The row
// count comes from dst, so Crop and Resample are counted in rows of the result, not of the source.
TEST_P(HookTest, ReportsEveryStepRowsOfTheResultThenFinished)
{
    CxImage src;
    MakeSource(src, GetParam().sourceBpp);
    src.pfnProgress = ProgressLog::Record;
    src.nProgressStep = 10;
    // The log is shared across tests, so it must be emptied before this run.
    ProgressLog::Reset();
    CxImage dst;
    ASSERT_TRUE(GetParam().run(src, &dst));
    auto& reports = ProgressLog::reports;
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.back(), std::make_pair(100, 100));
    std::vector<std::pair<int, int>> expected;
    for (int y = 0; y < static_cast<int>(dst.GetHeight()); y += 10)
        expected.emplace_back(y, static_cast<int>(dst.GetHeight()));
    expected.emplace_back(100, 100);
    EXPECT_EQ(reports, expected);
}

TEST_P(HookTest, CancelStopsWithinOneRowAndKeepsTheSource)
{
    CxImage src;
    MakeSource(src, GetParam().sourceBpp);
    const auto before = Snapshot(src);
    src.pfnProgress = ProgressLog::Record;
    // With a step of 1, every row reports. That lets the last report pin the exact row where the
    // run stopped.
    src.nProgressStep = 1;
    // The log receives the image and row 3. The checks below require the run to fail, its last
    // report to be row 3, and the picture to stay the same.
    ProgressLog::Reset(&src, 3);
    // This run is in place, so a cancelled run must not have written into src before stopping.
    EXPECT_FALSE(GetParam().run(src, nullptr));
    ASSERT_FALSE(ProgressLog::reports.empty());
    EXPECT_EQ(ProgressLog::reports.back().first, 3) << "rows went on after the cancel";
    EXPECT_EQ(Snapshot(src), before);
    EXPECT_NE(std::string(src.GetLastError()).find("cancelled"), std::string::npos);
}

// Test names may only hold letters, digits and underscores, so "Rotate2 bilinear" becomes
// "Rotate2_bilinear".
INSTANTIATE_TEST_SUITE_P(Operations, HookTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             // The cast avoids passing a negative char to isalnum, which is
                             // undefined.
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

TEST(HookTest, BadArgumentsFailWithATextAndChangeNothing)
{
    struct Bad {
        const char* what;
        std::function<bool(CxImage&)> run;
    };
    // Every case runs on the same 20 × 37, 8-bit picture. "crop outside" starts past both edges,
    // and "expand smaller" asks for a width of 10, below the current 20.
    const Bad cases[] = {
        {"zero width", [](CxImage& s) { return s.Resample(0, 10); }},
        {"negative height", [](CxImage& s) { return s.Resample(10, -3); }},
        {"unknown method", [](CxImage& s) { return s.Resample(10, 10, 7); }},
        {"huge", [](CxImage& s) { return s.Resample(1L << 20, 1L << 20); }},
        {"NaN angle", [](CxImage& s) { return s.Rotate2(std::numeric_limits<float>::quiet_NaN()); }},
        {"infinite angle", [](CxImage& s) { return s.Rotate2(std::numeric_limits<float>::infinity()); }},
        {"unknown overflow", [](CxImage& s) { return s.Rotate2(10, nullptr, 1, 9); }},
        {"empty crop", [](CxImage& s) { return s.Crop(5, 5, 5, 9); }},
        {"crop outside", [](CxImage& s) { return s.Crop(30, 40, 50, 60); }},
        {"expand smaller", [](CxImage& s) { return s.Expand(10, 40, RGBQUAD{}); }},
        {"thumbnail zero", [](CxImage& s) { return s.Thumbnail(0, 5, RGBQUAD{}); }},
        {"odd decrease", [](CxImage& s) { return s.DecreaseBpp(2, false); }},
        {"shallower increase", [](CxImage& s) { return s.IncreaseBpp(1); }},
        {"gamma zero", [](CxImage& s) { return s.Gamma(0); }},
        {"gamma NaN", [](CxImage& s) { return s.Gamma(std::numeric_limits<float>::quiet_NaN()); }},
        {"skew NaN", [](CxImage& s) { return s.Skew(std::numeric_limits<float>::quiet_NaN(), 0); }},
        {"circle type", [](CxImage& s) { return s.CircleTransform(9); }},
        {"kernel zero", [](CxImage& s) { return s.Dilate(0); }},
    };
    for (const auto& c : cases) {
        CxImage src;
        MakeSource(src, 8);
        const auto before = Snapshot(src);
        // The text is cleared first, so a non-empty text afterwards proves that this call set it.
        src.SetLastError("");
        EXPECT_FALSE(c.run(src)) << c.what;
        EXPECT_STRNE(src.GetLastError(), "") << c.what;
        EXPECT_EQ(Snapshot(src), before) << c.what;
    }
    // A picture never created must refuse work, and its Histogram must report 0.
    CxImage empty;
    EXPECT_FALSE(empty.GrayScale());
    EXPECT_FALSE(empty.Rotate2(10));
    EXPECT_EQ(empty.Histogram(nullptr), 0);
}

} // namespace

namespace {

// A 1 × 1 picture may be refused, but only with an error text. A selection that covers nothing
// must not make the operation fail.
TEST_P(HookTest, OnePixelAndEmptySelectionRunCleanly)
{
    CxImage one;
    one.Create(1, 1, GetParam().sourceBpp);
    CxImage out;
    if (!GetParam().run(one, &out)) {
        EXPECT_STRNE(one.GetLastError(), "");
    }

    CxImage boxed;
    MakeSource(boxed, GetParam().sourceBpp);
    ASSERT_TRUE(boxed.SelectionCreate());   // a selection that covers nothing
    EXPECT_TRUE(GetParam().run(boxed, &out)) << boxed.GetLastError();
}

} // namespace

// Filtered resampling: weights that add up to one (a flat picture stays flat for every
// method and size), hand-computed values of a shrunk ramp, alpha, and paletted input.
#include "support/KitPictures.h"
#include "platform/kit/CxImage.h"

#include <gtest/gtest.h>

namespace {

constexpr int kMethods[] = {0, kResampleNearest, kResampleBilinear, kResampleBSpline, kResampleBicubic,
                            kResampleBicubicSoft, kResampleLanczos, kResampleHermite};

struct SizeCase {
    long w, h, nw, nh;
};

TEST(CxImageResampleTest, FlatPictureStaysFlatForEveryMethodAndSize)
{
    const SizeCase sizes[] = {{7, 5, 3, 2}, {7, 5, 20, 13}, {1, 1, 9, 4}, {64, 3, 1, 1}, {5, 9, 5, 30}};
    for (const auto& s : sizes)
        for (int method : kMethods) {
            CxImage src;
            ASSERT_TRUE(src.Create(s.w, s.h, 24));
            for (long y = 0; y < s.h; ++y)
                for (long x = 0; x < s.w; ++x)
                    src.SetPixelColor(x, y, RGBQUAD{7, 130, 251, 0});
            CxImage out;
            ASSERT_TRUE(src.Resample(s.nw, s.nh, method, &out)) << method;
            ASSERT_EQ(out.GetWidth(), DWORD(s.nw));
            ASSERT_EQ(out.GetHeight(), DWORD(s.nh));
            for (long y = 0; y < s.nh; ++y)
                for (long x = 0; x < s.nw; ++x)
                    ASSERT_EQ(out.GetPixelColor(x, y, false), (RGBQUAD{7, 130, 251, 0}))
                        << "method " << method << " " << s.nw << "x" << s.nh << " at " << x << "," << y;
        }
}

TEST(CxImageResampleTest, BilinearHalvingAveragesATentOfFour)
{
    // Each result pixel weighs source pixels 2x-1, 2x, 2x+1, 2x+2 by 1/8, 3/8, 3/8, 1/8; the
    // edges repeat the edge pixel. Ramp 0, 10, ..., 70.
    CxImage src;
    ASSERT_TRUE(src.Create(8, 1, 24));
    for (long x = 0; x < 8; ++x)
        src.SetPixelColor(x, 0, RGBQUAD{BYTE(10 * x), 0, 0, 0});
    CxImage out;
    ASSERT_TRUE(src.Resample(4, 1, kResampleBilinear, &out));
    const int expected[] = {6, 25, 45, 64};   // 6.25, 25, 45, 63.75
    for (long x = 0; x < 4; ++x)
        EXPECT_EQ(out.GetPixelColor(x, 0).rgbBlue, expected[x]) << x;
}

TEST(CxImageResampleTest, BicubicPassesThroughSamplesWhenDoubling)
{
    // Catmull-Rom interpolates: the step between two flat areas overshoots nowhere beyond
    // its ends at the samples, and the two halves keep their values away from the step.
    CxImage src;
    ASSERT_TRUE(src.Create(8, 1, 24));
    for (long x = 0; x < 8; ++x)
        src.SetPixelColor(x, 0, RGBQUAD{BYTE(x < 4 ? 40 : 200), 0, 0, 0});
    CxImage out;
    ASSERT_TRUE(src.Resample(16, 1, kResampleBicubic, &out));
    EXPECT_EQ(out.GetPixelColor(0, 0).rgbBlue, 40);
    EXPECT_EQ(out.GetPixelColor(3, 0).rgbBlue, 40);
    EXPECT_EQ(out.GetPixelColor(12, 0).rgbBlue, 200);
    EXPECT_EQ(out.GetPixelColor(15, 0).rgbBlue, 200);
    EXPECT_LT(out.GetPixelColor(7, 0).rgbBlue, out.GetPixelColor(8, 0).rgbBlue);
}

TEST(CxImageResampleTest, PalettedInputBecomesTrueColourAndAlphaFollows)
{
    CxImage src;
    kittest::MakeIndexed(src, 8, {0x000000, 0xFFFFFF}, {{0, 1, 0, 1}, {1, 0, 1, 0}});
    ASSERT_TRUE(src.AlphaCreate());
    for (long x = 0; x < 4; ++x)
        for (long y = 0; y < 2; ++y)
            src.AlphaSet(x, y, 100);
    CxImage out;
    ASSERT_TRUE(src.Resample(2, 1, kResampleBilinear, &out));
    EXPECT_EQ(out.GetBpp(), 24);
    EXPECT_EQ(out.AlphaGet(0, 0), 100);
    EXPECT_EQ(out.AlphaGet(1, 0), 100);
    const BYTE v = out.GetPixelColor(0, 0).rgbRed;
    EXPECT_NEAR(v, 128, 2);

    ASSERT_TRUE(src.Resample(8, 4, kResampleNearest, &out));
    EXPECT_EQ(out.GetBpp(), 8);
}

} // namespace

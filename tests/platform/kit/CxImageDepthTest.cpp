// Grey scale, depth changes, error diffusion and the threshold.
#include "support/KitPictures.h"
#include "platform/kit/CxImage.h"
#include "platform/kit/Quantizer.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using kittest::Grid;

// Expected greys: red 76, green 149, blue 29, white 255, black 0 and 0x808080 128. The result is 8
// bpp and flagged as grey scale.
TEST(CxImageDepthTest, GrayScaleUsesFixedPointLuma)
{
    CxImage src;
    kittest::Make24(src, {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0x000000, 0x808080}});
    CxImage out;
    ASSERT_TRUE(src.GrayScale(&out));
    ASSERT_EQ(out.GetBpp(), 8);
    EXPECT_TRUE(out.IsGrayScale());
    const std::vector<std::vector<int>> expected = {{76, 149, 29}, {255, 0, 128}};
    EXPECT_EQ(kittest::Channel(out, 0), expected);

    CxImage indexed;
    // A 1-bit paletted source goes through the same luma. Its red and blue entries become 76 and
    // 29.
    kittest::MakeIndexed(indexed, 1, {0xFF0000, 0x0000FF}, {{0, 1}});
    ASSERT_TRUE(indexed.GrayScale(&out));
    EXPECT_EQ(kittest::Channel(out, 1), (std::vector<std::vector<int>>{{76, 29}}));
}

TEST(CxImageDepthTest, IncreaseBppLooksColoursUpAndKeepsIndices)
{
    CxImage src;
    kittest::MakeIndexed(src, 1, {0x102030, 0xA0B0C0}, {{1, 0, 1, 1, 0, 0, 0, 0, 1}});
    CxImage out;
    ASSERT_TRUE(src.IncreaseBpp(24, &out));
    // Going from 1 bpp to 24 bpp looks each index up in the palette, so the colours match the
    // source pixel for pixel.
    EXPECT_EQ(kittest::Colours(out), kittest::Colours(src));
    ASSERT_TRUE(src.IncreaseBpp(8, &out));
    EXPECT_EQ(out.GetBpp(), 8);
    // Going to 8 bpp keeps indices as they were: the ninth pixel still holds index 1.
    EXPECT_EQ(out.GetPixelIndex(8, 0), 1);
    EXPECT_EQ(kittest::Colours(out), kittest::Colours(src));
    // A decrease is refused when the target depth is not below the current one, both 24 over 8 and
    // 4 over 1.
    EXPECT_FALSE(out.DecreaseBpp(24, false));
    CxImage one;
    kittest::MakeIndexed(one, 1, {0, 0xFFFFFF}, {{0, 1}});
    EXPECT_FALSE(one.DecreaseBpp(4, false)) << "a depth above the picture's own is refused";
}

TEST(CxImageDepthTest, AdaptivePaletteIsExactForFewColours)
{
    const std::uint32_t colours[] = {0x123456, 0xFEDCBA, 0x000001, 0x7F8081, 0xFFFFFF};
    // Six rows of seven pixels. Index (t·7 + x·3) mod 5 spreads all five colours over the grid,
    // and five colours fit in a 256-entry palette.
    Grid g(6, std::vector<std::uint32_t>(7));
    for (int t = 0; t < 6; ++t)
        for (int x = 0; x < 7; ++x)
            g[t][x] = colours[(t * 7 + x * 3) % 5];
    CxImage src;
    kittest::Make24(src, g);
    for (bool dither : {false, true}) {
        CxImage out;
        ASSERT_TRUE(src.DecreaseBpp(8, dither, nullptr, 0, &out));
        EXPECT_EQ(out.GetBpp(), 8);
        // The test expects an exact palette, so the result equals the source even with dithering
        // on.
        EXPECT_EQ(kittest::Colours(out), g) << "dither " << dither;
    }
}

TEST(CxImageDepthTest, GivenPaletteAndImportantColours)
{
    CxImage src;
    kittest::Make24(src, {{0xF00000, 0x00F000, 0x0000F0, 0x101010}});
    // Only the first four of the 16 entries are set. The remaining twelve are zero, that is black.
    const RGBQUAD pal[16] = {kittest::Quad(0x000000), kittest::Quad(0xFF0000), kittest::Quad(0x00FF00),
                             kittest::Quad(0x0000FF)};
    CxImage out;
    ASSERT_TRUE(src.DecreaseBpp(4, false, pal, 0, &out));
    // Each pixel takes its nearest entry: 0xF00000 goes to red, 0x00F000 to green, 0x0000F0 to
    // blue, and 0x101010 to black.
    EXPECT_EQ(kittest::Colours(out), (Grid{{0xFF0000, 0x00FF00, 0x0000FF, 0x000000}}));
    ASSERT_TRUE(src.DecreaseBpp(4, false, pal, 2, &out));
    // With 2 important colours only black and red compete. 0x00F000 is 240 from black but further
    // from red, so green and blue both fall to black.
    EXPECT_EQ(kittest::Colours(out), (Grid{{0xFF0000, 0x000000, 0x000000, 0x000000}}));
}

TEST(CxImageDepthTest, ErrorDiffusionKeepsTheMeanGrey)
{
    struct Case {
        BYTE grey;
        int whitePercent;
    };
    // The expected white share is grey/255: 64/255 ≈ 25 %, 128/255 ≈ 50 % and 191/255 ≈ 75 %,
    // checked to within 2 points.
    for (const Case c : {Case{64, 25}, Case{128, 50}, Case{191, 75}, Case{0, 0}, Case{255, 100}}) {
        CxImage src;
        ASSERT_TRUE(src.Create(40, 40, 24));
        for (long y = 0; y < 40; ++y)
            std::fill_n(src.GetBits(y), 120, c.grey);
        CxImage plain, dithered;
        ASSERT_TRUE(src.DecreaseBpp(1, false, nullptr, 0, &plain));
        ASSERT_TRUE(src.DecreaseBpp(1, true, nullptr, 0, &dithered));
        int white = 0;
        for (long y = 0; y < 40; ++y)
            for (long x = 0; x < 40; ++x)
                white += dithered.GetPixelIndex(x, y);
        EXPECT_NEAR(white * 100.0 / 1600, c.whitePercent, 2) << int(c.grey);
        const BYTE plainIndex = plain.GetPixelIndex(5, 5);
        // Without dithering, the test expects a plain cut at 128: greys of 128 and above give
        // index 1, lower greys give index 0.
        EXPECT_EQ(plainIndex, c.grey >= 128 ? 1 : 0) << int(c.grey);
    }
}

TEST(CxImageDepthTest, ThresholdMakesBlackAndWhiteAboveTheLevel)
{
    CxImage src;
    kittest::Make24(src, {{0x646464, 0x656565, 0xFF0000, 0x0000FF}});
    CxImage out;
    // Only levels strictly above the threshold turn white: 0x64 = 100 stays black and 0x65 = 101
    // turns white. Red (luma 76) and blue (luma 29) stay black.
    ASSERT_TRUE(src.Threshold(100, &out));
    EXPECT_EQ(out.GetBpp(), 1);
    EXPECT_EQ(kittest::Colours(out), (Grid{{0x000000, 0xFFFFFF, 0x000000, 0x000000}}));
    ASSERT_TRUE(src.Threshold(28, &out));
    // At 28 even blue's luma of 29 is above the threshold, so every pixel turns white.
    EXPECT_EQ(kittest::Colours(out), (Grid{{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}}));
}

TEST(QuantizerTest, KeepsAtMostTheColoursAskedAndAveragesWhatItMerges)
{
    // 1000 added colours are expected to end as at most 256 and at least 64.
    CQuantizer q(256, 7);
    for (int i = 0; i < 1000; ++i)
        q.AddColor(static_cast<BYTE>(i * 7), static_cast<BYTE>(i * 13), static_cast<BYTE>(i));
    EXPECT_LE(q.GetColorCount(), 256u);
    EXPECT_GE(q.GetColorCount(), 64u);

    CQuantizer two(2, 8);
    two.AddColor(0, 0, 0);
    two.AddColor(0, 0, 2);
    two.AddColor(255, 255, 255);
    two.AddColor(250, 250, 250);
    // The four colours merge into two pairs, each averaged. (0,0,0) and (0,0,2) give 0x000001, and
    // 255 with 250 gives 252.5 per channel, which comes out as 0xFD = 253.
    ASSERT_EQ(two.GetColorCount(), 2u);
    RGBQUAD table[256] = {};
    two.SetColorTable(table);
    // A set is used because the test does not pin which table slot receives which colour.
    std::set<std::uint32_t> got = {kittest::Rgb(table[0]), kittest::Rgb(table[1])};
    EXPECT_EQ(got, (std::set<std::uint32_t>{0x000001, 0xFDFDFD}));

    CxImage img;
    ASSERT_TRUE(img.Create(4, 4, 24));
    // With the image's cancel flag raised, processing is expected to fail.
    img.bCancel = 1;
    CQuantizer stopped(16, 8);
    EXPECT_FALSE(stopped.ProcessImage(img));
}

} // namespace

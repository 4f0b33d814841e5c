// Dilate, erode and jitter.
#include "support/KitPictures.h"
#include "platform/kit/CxImage.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using kittest::Grid;

// White in the 0xRRGGBB values that the grids hold.
constexpr std::uint32_t W = 0xFFFFFF;

// 5 × 5 black grid with a single white pixel in the middle.
Grid Dot()
{
    Grid g(5, std::vector<std::uint32_t>(5, 0));
    g[2][2] = W;
    return g;
}

// A window of 3 grows the dot into a 3 × 3 square. A window of 1 leaves it as it was.
TEST(CxImageNeighbourTest, DilateGrowsAndErodeShrinksBySquareWindows)
{
    CxImage src;
    kittest::Make24(src, Dot());
    CxImage out;
    ASSERT_TRUE(src.Dilate(3, &out));
    Grid three(5, std::vector<std::uint32_t>(5, 0));
    for (int t = 1; t <= 3; ++t)
        for (int x = 1; x <= 3; ++x)
            three[t][x] = W;
    EXPECT_EQ(kittest::Colours(out), three);
    // Two: the pixel and the one before it in each direction (left, and below on screen).
    ASSERT_TRUE(src.Dilate(2, &out));
    Grid two(5, std::vector<std::uint32_t>(5, 0));
    two[2][2] = two[2][3] = two[1][2] = two[1][3] = W;
    EXPECT_EQ(kittest::Colours(out), two);
    CxImage back;
    // Eroding with the same even window does not restore the dot. A single pixel survives, at a
    // different place from the original, because the even window is not centred.
    ASSERT_TRUE(out.Erode(2, &back));
    Grid eroded(5, std::vector<std::uint32_t>(5, 0));
    eroded[1][3] = W;
    EXPECT_EQ(kittest::Colours(back), eroded);
    ASSERT_TRUE(src.Dilate(1, &out));
    EXPECT_EQ(kittest::Colours(out), Dot());
}

TEST(CxImageNeighbourTest, DilateHonoursTheSelectionButReadsAround)
{
    CxImage src;
    kittest::Make24(src, Dot());
    // Only the selected columns change, yet the dot lies outside them: the window still reads
    // pixels outside the selection. The right-hand column stays black because a window of 3 from
    // the dot reaches one column only.
    ASSERT_TRUE(src.SelectionAddRect(RECT{3, 5, 5, 0}));   // the right two columns
    CxImage out;
    ASSERT_TRUE(src.Dilate(3, &out));
    Grid g = Dot();
    g[1][3] = g[2][3] = g[3][3] = W;
    EXPECT_EQ(kittest::Colours(out), g);
}

TEST(CxImageNeighbourTest, JitterTakesColoursFromWithinTheRadius)
{
    // Each colour encodes its own row and column (t << 8 | x), so every output pixel tells where
    // it was taken from.
    Grid g(12, std::vector<std::uint32_t>(12));
    for (int t = 0; t < 12; ++t)
        for (int x = 0; x < 12; ++x)
            g[t][x] = std::uint32_t(t << 8 | x);
    for (WORD bpp : {WORD(8), WORD(24)}) {
        CxImage src;
        if (bpp == 24) {
            kittest::Make24(src, g);
        } else {
            // The 8-bit case gives each of the 144 pixels its own palette entry, so the decoding
            // below works the same for indexed pictures.
            std::vector<std::uint32_t> pal;
            Grid idx(12, std::vector<std::uint32_t>(12));
            for (int t = 0; t < 12; ++t)
                for (int x = 0; x < 12; ++x) {
                    idx[t][x] = std::uint32_t(pal.size());
                    pal.push_back(g[t][x]);
                }
            kittest::MakeIndexed(src, 8, pal, idx);
        }
        CxImage out;
        ASSERT_TRUE(src.Jitter(2, &out));
        const Grid got = kittest::Colours(out);
        int moved = 0;
        for (int t = 0; t < 12; ++t)
            for (int x = 0; x < 12; ++x) {
                const int st = int(got[t][x] >> 8), sx = int(got[t][x] & 0xFF);
                EXPECT_LE(std::abs(st - t), 2);
                EXPECT_LE(std::abs(sx - x), 2);
                moved += got[t][x] != g[t][x];
            }
        // More than half of the 144 pixels must have moved. A radius of 0 must change nothing.
        EXPECT_GT(moved, 72) << bpp;
        ASSERT_TRUE(src.Jitter(0, &out));
        EXPECT_EQ(kittest::Colours(out), g);
    }
}

} // namespace

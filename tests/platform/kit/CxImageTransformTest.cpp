// Flips, right-angle turns, crop, expand and the thumbnail fit, checked on pictures whose
// result is known by hand, at every depth (rows written top first; storage is bottom-up).
#include "support/KitPictures.h"
#include "platform/kit/CxImage.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using kittest::Grid;

// On screen:  A B C
//             D E F
constexpr std::uint32_t A = 0xFF0000, B = 0x00FF00, C = 0x0000FF, D = 0xFFFF00, E = 0x00FFFF, F = 0xFF00FF;
// The two rows of three colours above; every MoveCase's expected grid is this picture after its
// transform.
const Grid kSource = {{A, B, C}, {D, E, F}};

// Each case runs one transform from the source into the output image and reports its success;
// expected lists rows top first.
struct MoveCase {
    const char* name;
    std::function<bool(CxImage&, CxImage*)> run;
    Grid expected;
};

// RotateRight turns 3 x 2 into 2 x 3: each new row is a source column read bottom up, so the first
// is D, A. Rotate2 by 90 and by -90 must match RotateLeft and RotateRight, and 540 must match
// Rotate180. Crop(9, 9, 2, 1) is expected to give the single bottom-right pixel F. Resample to 6 x
// 4 doubles every pixel each way, and 2 x 1 keeps A and C.
const MoveCase kMoves[] = {
    {"Flip", [](CxImage& s, CxImage* d) { return s.Flip(d); }, {{D, E, F}, {A, B, C}}},
    {"Mirror", [](CxImage& s, CxImage* d) { return s.Mirror(d); }, {{C, B, A}, {F, E, D}}},
    {"Rotate180", [](CxImage& s, CxImage* d) { return s.Rotate180(d); }, {{F, E, D}, {C, B, A}}},
    {"RotateRight", [](CxImage& s, CxImage* d) { return s.RotateRight(d); }, {{D, A}, {E, B}, {F, C}}},
    {"RotateLeft", [](CxImage& s, CxImage* d) { return s.RotateLeft(d); }, {{C, F}, {B, E}, {A, D}}},
    {"Rotate2 90 exact", [](CxImage& s, CxImage* d) { return s.Rotate2(90, d); }, {{C, F}, {B, E}, {A, D}}},
    {"Rotate2 -90 general", [](CxImage& s, CxImage* d) { return s.Rotate2(-90, d, 1, 2, nullptr, false); },
     {{D, A}, {E, B}, {F, C}}},
    {"Rotate2 540 bilinear", [](CxImage& s, CxImage* d) { return s.Rotate2(540, d, 2, 2, nullptr, false); },
     {{F, E, D}, {C, B, A}}},
    {"Crop right two of the top", [](CxImage& s, CxImage* d) { return s.Crop(1, 0, 3, 1, d); }, {{B, C}}},
    {"Crop clamped and swapped", [](CxImage& s, CxImage* d) { return s.Crop(9, 9, 2, 1, d); }, {{F}}},
    {"Resample nearest double",
     [](CxImage& s, CxImage* d) { return s.Resample(6, 4, kResampleNearest, d); },
     {{A, A, B, B, C, C}, {A, A, B, B, C, C}, {D, D, E, E, F, F}, {D, D, E, E, F, F}}},
    {"Resample nearest down", [](CxImage& s, CxImage* d) { return s.Resample(2, 1, kResampleNearest, d); },
     {{A, C}}},
};

// The six colours as indices into a palette holding them, for the paletted depths.
void MakeAtDepth(CxImage& img, WORD bpp)
{
    // At 24 bits the colours are stored directly.
    if (bpp == 24) {
        kittest::Make24(img, kSource);
        return;
    }
    // Six entries fit even a 4-bit palette; index i is the i-th colour, so the index grid draws
    // kSource.
    kittest::MakeIndexed(img, bpp, {A, B, C, D, E, F}, {{0, 1, 2}, {3, 4, 5}});
}

TEST(CxImageTransformTest, MovesPixelsExactlyAtEveryDepth)
{
    // Each of the twelve cases runs at 4, 8 and 24 bits, on a source built afresh each time.
    for (const auto& c : kMoves)
        for (WORD bpp : {WORD(4), WORD(8), WORD(24)}) {
            CxImage src;
            MakeAtDepth(src, bpp);
            CxImage out;
            ASSERT_TRUE(c.run(src, &out)) << c.name << " " << src.GetLastError();
            EXPECT_EQ(kittest::Colours(out), c.expected) << c.name << " at " << bpp;
            // Every result keeps the source's depth, except the bilinear Rotate2, which is
            // expected at 24 bits from any depth.
            EXPECT_EQ(out.GetBpp(), c.name == std::string("Rotate2 540 bilinear") ? 24 : bpp) << c.name;
        }
}

TEST(CxImageTransformTest, OneBitRowsKeepTheirBits)
{
    // 11 columns cross a byte boundary; the pattern is asymmetric under every turn.
    const Grid src = {{1, 0, 0, 1, 1, 0, 1, 0, 0, 0, 1}, {1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1}};
    const Grid flipped = {src[1], src[0]};
    Grid mirrored = src;
    for (auto& row : mirrored)
        std::reverse(row.begin(), row.end());
    // Row x of the right turn is column x of the source read bottom up, giving 11 rows of 2.
    Grid right(11, std::vector<std::uint32_t>(2));
    for (int x = 0; x < 11; ++x)
        right[x] = {src[1][x], src[0][x]};
    CxImage img;
    kittest::MakeIndexed(img, 1, {0x000000, 0xFFFFFF}, src);
    // Palette entry 1 comes back as a non-zero colour, so every non-zero value maps to 1.
    const auto asBits = [](const CxImage& i) {
        Grid g = kittest::Colours(i);
        for (auto& row : g)
            for (auto& v : row)
                v = v ? 1 : 0;
        return g;
    };
    CxImage out;
    ASSERT_TRUE(img.Flip(&out));
    EXPECT_EQ(asBits(out), flipped);
    ASSERT_TRUE(img.Mirror(&out));
    EXPECT_EQ(asBits(out), mirrored);
    ASSERT_TRUE(img.RotateRight(&out));
    EXPECT_EQ(asBits(out), right);
    // The bottom row is stored first.
    EXPECT_EQ(img.GetBits(0)[0], 0xC0);
    // The stored bottom row starts 1,1,0,0,0,0,0,0, which gives 0xC0. Its second byte holds
    // columns 8 to 10 (0,1,1) in its top bits, which gives 0x60.
    EXPECT_EQ(img.GetBits(0)[1], 0x60);
}

TEST(CxImageTransformTest, TurnsCarryAlphaAndSwapResolution)
{
    CxImage src;
    kittest::Make24(src, kSource);
    // Unequal resolutions, so a swap can be seen.
    src.SetXDPI(300);
    src.SetYDPI(72);
    ASSERT_TRUE(src.AlphaCreate());
    src.AlphaSet(0, 1, 10);   // A, top left
    CxImage out;
    ASSERT_TRUE(src.RotateRight(&out));
    // Alpha rows count from the bottom: (0, 1) was A in the top row of two, and in the 2 x 3 turn
    // A sits at x 1, y 2.
    EXPECT_EQ(out.AlphaGet(1, 2), 10);   // A went to the top right
    EXPECT_EQ(out.AlphaGet(0, 2), 255);
    EXPECT_EQ(out.GetXDPI(), 72);
    EXPECT_EQ(out.GetYDPI(), 300);
}

TEST(CxImageTransformTest, ExpandCentresWithTheExtraRowBelow)
{
    CxImage src;
    kittest::Make24(src, {{A, B}});
    CxImage out;
    // Growing 2 x 1 to 5 x 4 adds 3 columns and 3 rows. The expected grid puts 1 of each on the
    // left and top, and the other 2 on the right and below.
    ASSERT_TRUE(src.Expand(5, 4, kittest::Quad(0x808080), &out));
    constexpr std::uint32_t G = 0x808080;
    const Grid expected = {{G, G, G, G, G}, {G, A, B, G, G}, {G, G, G, G, G}, {G, G, G, G, G}};
    EXPECT_EQ(kittest::Colours(out), expected);

    CxImage indexed;
    kittest::MakeIndexed(indexed, 4, {0x000000, 0xFFFFFF, 0x808080}, {{0, 1}});
    // 0x7F7F80 is not in the palette; the depth stays 4 and the canvas takes entry 2. Source pixel
    // 0 lands at (1, 1), with one extra row on each side.
    ASSERT_TRUE(indexed.Expand(4, 3, kittest::Quad(0x7F7F80), &out));
    EXPECT_EQ(out.GetBpp(), 4);
    EXPECT_EQ(out.GetPixelIndex(0, 0), 2);   // nearest palette entry to the canvas colour
    EXPECT_EQ(out.GetPixelIndex(1, 1), 0);
}

struct ThumbCase {
    long w, h, boxW, boxH;
    // Counts of canvas pixels, measured along the middle column and the middle row.
    long topRows, bottomRows, leftCols;   // canvas around the picture
};

TEST(CxImageTransformTest, ThumbnailShrinksToFitAndCentres)
{
    // 400 x 300 shrinks by half to 200 x 150, leaving 25 rows above and 25 below. 100 x 50 keeps
    // its size, centred with 75 rows and 50 columns around it. 300 x 600 shrinks by a sixth to 50
    // x 100, with 25 columns on each side.
    const ThumbCase cases[] = {
        {400, 300, 200, 200, 25, 25, 0},
        {100, 50, 200, 200, 75, 75, 50},
        {300, 600, 100, 100, 0, 0, 25},
    };
    for (const auto& c : cases) {
        CxImage src;
        ASSERT_TRUE(src.Create(c.w, c.h, 24));
        // Every byte is 200, so the picture's blue is 200 while the canvas, RGBQUAD{}, is 0.
        for (long y = 0; y < c.h; ++y)
            std::fill_n(src.GetBits(y), c.w * 3, BYTE(200));
        CxImage out;
        ASSERT_TRUE(src.Thumbnail(c.boxW, c.boxH, RGBQUAD{}, &out));
        ASSERT_EQ(out.GetWidth(), DWORD(c.boxW));
        ASSERT_EQ(out.GetHeight(), DWORD(c.boxH));
        const auto blue = kittest::Channel(out, 0);
        long top = 0, bottom = 0, left = 0;
        // Zero-blue pixels counted inward from each edge are canvas.
        while (top < c.boxH && blue[top][c.boxW / 2] == 0)
            ++top;
        while (bottom < c.boxH && blue[c.boxH - 1 - bottom][c.boxW / 2] == 0)
            ++bottom;
        while (left < c.boxW && blue[c.boxH / 2][left] == 0)
            ++left;
        EXPECT_EQ(top, c.topRows) << c.w << "x" << c.h;
        EXPECT_EQ(bottom, c.bottomRows) << c.w << "x" << c.h;
        EXPECT_EQ(left, c.leftCols) << c.w << "x" << c.h;
        // The centre must always be the picture itself.
        EXPECT_EQ(blue[c.boxH / 2][c.boxW / 2], 200);
    }
}

} // namespace

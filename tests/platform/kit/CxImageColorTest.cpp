// Brightness and contrast, gamma, channel shifts, noise and the histogram, with the
// selection and paletted pictures.
#include "support/KitPictures.h"
#include "platform/kit/CxImage.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using kittest::Grid;

// Each case builds a one-row 24-bit picture whose pixels are the grey levels in `in`, runs the
// operation into a separate destination, and expects the levels in `out` from channel 1 of that
// row.
struct LevelCase {
    const char* name;
    std::function<bool(CxImage&, CxImage*)> run;
    std::vector<int> in, out;   // grey levels through the operation
};

TEST(CxImageColorTest, PointOperationsMapLevels)
{
    // Brightness adds the offset and clamps, so 250 + 10 gives 255 and -300 floors at 0. Contrast
    // moves levels about 128: at +100, 100 (28 below) lands at 72 (56 below), 129 goes to 130, and
    // 200 would reach 272 and clamps to 255. At -100 every level collapses to 128. The gamma rows
    // fit 255 × (v/255)^(1/gamma) rounded: 64 at gamma 2 gives 127.75, so 128, and 128 at gamma
    // 0.5 gives 64.25, so 64.
    const LevelCase cases[] = {
        {"brightness +10", [](CxImage& s, CxImage* d) { return s.Light(10, 0, d); }, {0, 100, 250}, {10, 110, 255}},
        {"brightness -300", [](CxImage& s, CxImage* d) { return s.Light(-300, 0, d); }, {0, 255}, {0, 0}},
        {"contrast +100", [](CxImage& s, CxImage* d) { return s.Light(0, 100, d); },
         {100, 128, 129, 200, 0}, {72, 128, 130, 255, 0}},
        {"contrast -100", [](CxImage& s, CxImage* d) { return s.Light(0, -100, d); }, {0, 255}, {128, 128}},
        {"contrast -50", [](CxImage& s, CxImage* d) { return s.Light(0, -50, d); }, {127, 125, 131}, {127, 126, 130}},
        {"gamma 2", [](CxImage& s, CxImage* d) { return s.Gamma(2, d); }, {0, 64, 255}, {0, 128, 255}},
        {"gamma 1", [](CxImage& s, CxImage* d) { return s.Gamma(1, d); }, {3, 77, 254}, {3, 77, 254}},
        {"gamma 0.5", [](CxImage& s, CxImage* d) { return s.Gamma(0.5f, d); }, {128, 255}, {64, 255}},
        {"shift", [](CxImage& s, CxImage* d) { return s.ShiftRGB(5, 5, 5, d); }, {250, 1}, {255, 6}},
        {"noise 0", [](CxImage& s, CxImage* d) { return s.Noise(0, d); }, {9, 200}, {9, 200}},
    };
    // Each case gets its own source and destination, so one case's result cannot leak into the
    // next.
    for (const auto& c : cases) {
        Grid g(1);
        for (int v : c.in)
            g[0].push_back(std::uint32_t(v) * 0x010101);
        CxImage src;
        kittest::Make24(src, g);
        CxImage out;
        ASSERT_TRUE(c.run(src, &out)) << c.name;
        EXPECT_EQ(kittest::Channel(out, 1)[0], c.out) << c.name;
    }
}

// The shifts are applied and clamped channel by channel. Red 0x10 − 20 floors at 0, green 0xF0 +
// 20 = 260 caps at 255, and blue 0x80 + 300 caps at 255, which gives 0x00FFFF.
TEST(CxImageColorTest, ShiftClampsEachChannel)
{
    CxImage src;
    kittest::Make24(src, {{0x10F080}});
    CxImage out;
    ASSERT_TRUE(src.ShiftRGB(-20, 20, 300, &out));
    EXPECT_EQ(kittest::Colours(out), (Grid{{0x00FFFF}}));
}

TEST(CxImageColorTest, SelectionLimitsTheChangeAndPalettesAreMapped)
{
    CxImage src;
    kittest::Make24(src, Grid(3, std::vector<std::uint32_t>(3, 0x101010)));
    // The rectangle's top (3) is larger than its bottom (2), and the change shows up in the first
    // row of `Colours`.
    ASSERT_TRUE(src.SelectionAddRect(RECT{1, 3, 3, 2}));   // top row, right two columns
    CxImage out;
    // Only selected pixels change: 0x10 + 16 = 0x20 in each channel, and the rest keep 0x101010.
    ASSERT_TRUE(src.Light(16, 0, &out));
    constexpr std::uint32_t O = 0x101010, N = 0x202020;
    EXPECT_EQ(kittest::Colours(out), (Grid{{O, N, N}, {O, O, O}, {O, O, O}}));

    CxImage indexed;
    kittest::MakeIndexed(indexed, 4, {0x000000, 0x808080}, {{0, 1}});
    // With no selection, the paletted picture stays at 4 bpp and the palette entries themselves
    // are brightened: 0x80 + 10 = 0x8A.
    ASSERT_TRUE(indexed.Light(10, 0, &out));
    EXPECT_EQ(out.GetBpp(), 4);
    EXPECT_EQ(kittest::Colours(out), (Grid{{0x0A0A0A, 0x8A8A8A}}));
    ASSERT_TRUE(indexed.SelectionAddRect(RECT{1, 1, 2, 0}));
    ASSERT_TRUE(indexed.Light(10, 0, &out));
    // With a selection, the test expects a 24-bit result, so the unselected black pixel can stay
    // black while its neighbour changes.
    EXPECT_EQ(out.GetBpp(), 24);
    EXPECT_EQ(kittest::Colours(out), (Grid{{0x000000, 0x8A8A8A}}));
}

TEST(CxImageColorTest, NoiseMovesTheThreeChannelsTogetherWithinHalfTheLevel)
{
    CxImage src;
    kittest::Make24(src, Grid(16, std::vector<std::uint32_t>(16, 0x608090)));
    CxImage out;
    ASSERT_TRUE(src.Noise(40, &out));
    int changed = 0;
    for (const auto& row : kittest::Colours(out))
        for (std::uint32_t v : row) {
            const int r = int(v >> 16), g = int((v >> 8) & 0xFF), b = int(v & 0xFF);
            // The same offset is added to all three channels, so each channel's distance from its
            // start value is equal.
            EXPECT_EQ(g - 0x80, r - 0x60);
            EXPECT_EQ(b - 0x90, r - 0x60);
            // A noise level of 40 is expected to move a level by at most 20 either way.
            EXPECT_LE(std::abs(r - 0x60), 20);
            changed += r != 0x60;
        }
    // More than 200 of the 256 pixels must differ, so a noise call that changed nothing would fail
    // here.
    EXPECT_GT(changed, 200);
}

TEST(CxImageColorTest, HistogramCountsSelectedPixels)
{
    CxImage src;
    kittest::Make24(src, {{0xFF0000, 0xFF0000, 0x00FF00}, {0x000000, 0x0000FF, 0x00FF00}});
    long r[256], g[256], b[256], grey[256];
    // The fullest bin in this call is b[0], with the five pixels that have no blue. In both
    // selection-free and selected calls the return equals the fullest bin.
    EXPECT_EQ(src.Histogram(r, g, b, grey), 5);   // five pixels without blue
    EXPECT_EQ(r[255], 2);
    EXPECT_EQ(r[0], 4);
    EXPECT_EQ(g[255], 2);
    EXPECT_EQ(b[255], 1);
    // The grey bins follow fixed-point luma: pure red falls in 76, pure green in 149, and pure
    // blue in 29.
    EXPECT_EQ(grey[76], 2);
    EXPECT_EQ(grey[149], 2);
    EXPECT_EQ(grey[29], 1);
    ASSERT_TRUE(src.SelectionAddRect(RECT{2, 2, 3, 0}));   // the right column
    // Passing only red and green pointers is accepted. The counts cover just the two selected
    // green pixels.
    EXPECT_EQ(src.Histogram(r, g), 2);
    EXPECT_EQ(g[255], 2);
    EXPECT_EQ(r[0], 2);
    EXPECT_EQ(src.Histogram(r, nullptr, nullptr, nullptr, 1), 0) << "only colour space 0";
}

} // namespace

/*
 * Checks LevelsTable, which maps each of 256 levels per channel through input black and white
 * points, a gamma per channel and an output range. It also checks the small maths helpers,
 * applying tables to full-colour, paletted and grey pictures, and automatic levels taken from a
 * histogram. Build either fills the tables and sets valid to 1, or leaves the tables and clears
 * valid. AutoLevelsPoints finds black, mean and white points, and BuildAutoLevelsTable turns those
 * into a table.
 */
#include "imaging/LevelsTable.h"

#include "imaging/ImageEx.h"
#include "support/KitPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using kittest::Grid;

// kOnes is gamma 1 on every channel, so only the points shape the tables. kB and kW are the grey
// input points 50 and 200.
const float kOnes[3] = {1, 1, 1};
constexpr COLORREF kB = RGB(50, 50, 50), kW = RGB(200, 200, 200);

struct EntryCase {
    COLORREF inBlack, inWhite;
    float gamma;
    int level, red;
};

TEST(LevelsTableTest, BuildFillsTheTables)
{
    // Expected values follow 255 · ((v − black) / (white − black))^gamma, with the fraction
    // truncated. With points 50 to 200, level 125 gives 75 · 255 / 150 = 127.5, which becomes 127,
    // and level 199 gives 253. Gamma 2 at 128 gives 64, and gamma 0.5 at 64 gives 127. Gamma 0
    // sends even levels 0 and 1 to 255.
    const EntryCase cases[] = {
        {0, 0xFFFFFF, 1, 0, 0},       {0, 0xFFFFFF, 1, 200, 200},   {0, 0xFFFFFF, 1, 255, 255},
        {kB, kW, 1, 0, 0},            {kB, kW, 1, 49, 0},           {kB, kW, 1, 50, 0},
        {kB, kW, 1, 125, 127},        {kB, kW, 1, 199, 253},        {kB, kW, 1, 200, 255},
        {kB, kW, 1, 255, 255},       {0, 0xFFFFFF, 2, 128, 64},    {0, 0xFFFFFF, 0.5f, 64, 127},
        {0, 0xFFFFFF, 0, 0, 255},     {0, 0xFFFFFF, 0, 1, 255},
    };
    for (const auto& c : cases) {
        LevelsTable t{};
        // Gamma is varied on red only, so the red table carries the case. The alpha table stays
        // the identity.
        const float g[3] = {c.gamma, 1, 1};
        t.Build(c.inBlack, c.inWhite, g, 0, 0xFFFFFF);
        ASSERT_EQ(t.valid, 1);
        EXPECT_EQ(t.red[c.level], c.red) << c.inBlack << ".." << c.inWhite << " gamma " << c.gamma << " at "
                                         << c.level;
        EXPECT_EQ(t.alpha[c.level], c.level);
    }
    LevelsTable out{};
    // Output points 10..110 stretch red and 30..40 stretch blue, while green's 20 to 20 flattens
    // it to a single value.
    out.Build(0, 0xFFFFFF, kOnes, RGB(10, 20, 30), RGB(110, 20, 40));
    ASSERT_EQ(out.valid, 1);
    EXPECT_EQ(out.red[0], 10);
    EXPECT_EQ(out.red[255], 110);
    EXPECT_EQ(out.green[128], 20);
    EXPECT_EQ(out.blue[255], 40);
}

// Each bad case breaks one rule: a green input black equal to its white, a blue input black above
// its white, a blue output black above its white, a negative gamma, or a NaN gamma.
TEST(LevelsTableTest, ImpossibleSettingsLeaveTheTablesAndClearValid)
{
    struct Bad {
        COLORREF inBlack, inWhite, outBlack, outWhite;
        float gamma;
    };
    const Bad cases[] = {
        {RGB(0, 100, 0), RGB(255, 100, 255), 0, 0xFFFFFF, 1},
        {RGB(0, 0, 201), RGB(255, 255, 200), 0, 0xFFFFFF, 1},
        {0, 0xFFFFFF, RGB(0, 0, 9), RGB(255, 255, 8), 1},
        {0, 0xFFFFFF, 0, 0xFFFFFF, -0.5f},
        {0, 0xFFFFFF, 0, 0xFFFFFF, std::numeric_limits<float>::quiet_NaN()},
    };
    for (const auto& c : cases) {
        LevelsTable t{};
        t.Build(0, 0xFFFFFF, kOnes, 0, 0xFFFFFF);
        // The marker in a valid table shows that a refused Build leaves the entries alone. The
        // input black point is still stored on refusal.
        t.red[7] = 99;
        const float g[3] = {1, 1, c.gamma};
        t.Build(c.inBlack, c.inWhite, g, c.outBlack, c.outWhite);
        EXPECT_EQ(t.valid, 0);
        EXPECT_EQ(t.red[7], 99);
        EXPECT_EQ(t.inputBlack, c.inBlack);
    }
}

TEST(LevelsTableTest, SmallFunctions)
{
    // LogBase(x, b) gives the log of x in base b, so 8 in base 2 is 3 and 0.25 in base 0.5 is 2.
    // ClampDouble sends NaN to the lower bound.
    EXPECT_NEAR(static_cast<double>(LogBase(8, 2)), 3.0, 1e-12);
    EXPECT_NEAR(static_cast<double>(LogBase(0.25, 0.5)), 2.0, 1e-12);
    EXPECT_EQ(ClampDouble(std::nan(""), 1, 2), 1);
    EXPECT_EQ(ClampDouble(-5, 0.1, 10), 0.1);
    EXPECT_EQ(ClampDouble(50, 0.1, 10), 10);
    EXPECT_EQ(ClampDouble(3, 0.1, 10), 3);
    BYTE b[3];
    ColorRefToBytes(b, RGB(1, 2, 3));
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[1], 2);
    EXPECT_EQ(b[2], 3);
}

TEST(LevelsTableTest, ApplyByChannel)
{
    LevelsTable t{};
    t.Build(0, 0xFFFFFF, kOnes, RGB(100, 100, 100), 0xFFFFFF);   // v -> 100 + v * 155 / 255
    struct Case {
        int channel;
        std::uint32_t expected;
    };
    // Channel 0 maps all three colours and channels 1 to 3 map red, green and blue alone. Black
    // becomes 100 (0x64) and 255 stays 255, so green 0x00FF00 under channel 1 becomes 0x64FF00.
    for (const Case c : {Case{0, 0x646464}, Case{1, 0x640000}, Case{2, 0x006400}, Case{3, 0x000064}}) {
        CImageEx img;
        kittest::Make24(img, {{0x00FF00, 0x000000}});
        // The result goes into out, which leaves the source picture unchanged.
        CxImage out;
        ASSERT_TRUE(img.ApplyLevels(&t, c.channel, &out));
        EXPECT_EQ(kittest::Colours(out)[0][0], c.channel == 1   ? 0x64FF00u
                                               : c.channel == 2 ? 0x00FF00u
                                               : c.channel == 3 ? 0x00FF64u
                                                                : 0x64FF64u)
            << c.channel;
        EXPECT_EQ(kittest::Colours(out)[0][1], c.expected) << c.channel;
        EXPECT_EQ(kittest::Colours(img)[0][1], 0u) << "source untouched";
    }
}

// Record stores the last progress call and counts the calls. It returns 0 so the operation goes
// on.
int g_done = 0, g_total = 0, g_calls = 0;
int Record(int done, int total)
{
    g_done = done;
    g_total = total;
    ++g_calls;
    return 0;
}

TEST(LevelsTableTest, PalettedPicturesMapThePaletteAndReportPerEntry)
{
    LevelsTable t{};
    // An output white of 127 halves the levels: 255 becomes 127 (0x7F) and 128 becomes 128 · 127 /
    // 255 = 63.75, stored as 63 (0x3F).
    t.Build(0, 0xFFFFFF, kOnes, RGB(0, 0, 0), RGB(127, 127, 127));
    CImageEx img;
    kittest::MakeIndexed(img, 4, {0xFFFFFF, 0x808080}, {{0, 1, 1}});
    img.pfnProgress = Record;
    g_calls = 0;
    // With no output picture the palette is changed in place. The depth stays 4, and progress runs
    // once for each of the 16 entries of a 4-bit palette.
    ASSERT_TRUE(img.ApplyLevels(&t, 0, nullptr));
    EXPECT_EQ(img.GetBpp(), 4);
    EXPECT_EQ(kittest::Colours(img), (Grid{{0x7F7F7F, 0x3F3F3F, 0x3F3F3F}}));
    EXPECT_EQ(g_calls, 16);
    EXPECT_EQ(g_done, 16);
    EXPECT_EQ(g_total, 16);
    // A null table and an empty picture are both refused.
    EXPECT_FALSE(img.ApplyLevels(nullptr, 0, nullptr));
    CImageEx empty;
    EXPECT_FALSE(empty.ApplyLevels(&t, 0, nullptr));
}

TEST(LevelsTableTest, GreyThroughTheTablesTints)
{
    LevelsTable t{};
    const float oldPhoto[3] = {0.8f, 1.0f, 1.2f};
    t.Build(0, 0xFFFFFF, oldPhoto, 0, 0xFFFFFF);
    CImageEx img;
    kittest::Make24(img, {{0x0000FF, 0xFFFFFF}});
    ASSERT_TRUE(img.ApplyLevelsToGray(&t, nullptr));
    // Blue has luma 29: red 255·(29/255)^0.8, green 29, blue 255·(29/255)^1.2.
    const auto expected = (std::uint32_t(255 * std::pow(29 / 255.0, 0.8)) << 16) | (29u << 8) |
                           std::uint32_t(255 * std::pow(29 / 255.0, 1.2));
    EXPECT_EQ(kittest::Colours(img), (Grid{{expected, 0xFFFFFF}}));
}

TEST(LevelsTableTest, AutomaticLevelsOnARampAndOnAFlatPicture)
{
    CImageEx ramp;
    ASSERT_TRUE(ramp.Create(256, 1, 24));
    for (long x = 0; x < 256; ++x)
        ramp.SetPixelColor(x, 0, RGBQUAD{BYTE(x), BYTE(x), BYTE(x), 0});
    ASSERT_TRUE(AutoLevelsImage(&ramp));
    // Black point 1, white point 254, mean 32640 / 257 = 127, gamma ln 0.5 / ln(126 / 253),
    // which takes level 127 to mid-grey.
    const double g = std::log(0.5) / std::log(126.0 / 253);
    const int mid = int(255 * std::pow(127.0 / 253, g));
    // The black point 1 goes to 0 and the white point 254 goes to 255. Level 255, above the white
    // point, is clamped to 255.
    EXPECT_EQ(ramp.GetPixelColor(1, 0).rgbRed, 0);
    EXPECT_EQ(ramp.GetPixelColor(254, 0).rgbRed, 255);
    EXPECT_EQ(ramp.GetPixelColor(128, 0).rgbGreen, mid);
    EXPECT_EQ(ramp.GetPixelColor(255, 0).rgbBlue, 255);

    CImageEx flat;
    kittest::Make24(flat, Grid(4, std::vector<std::uint32_t>(4, 0x646464)));
    // A picture with a single level gives no range to stretch, so it is refused and its pixels are
    // kept. A null picture is refused too.
    EXPECT_FALSE(AutoLevelsImage(&flat));
    EXPECT_EQ(kittest::Colours(flat)[0][0], 0x646464u);
    EXPECT_FALSE(AutoLevelsImage(nullptr));
}

TEST(LevelsTableTest, MapColorGivesWhatTheTablesHold)
{
    LevelsTable t{};
    const float g[3] = {2.0f, 0.5f, 1.0f};
    t.Build(RGB(20, 0, 40), RGB(220, 255, 200), g, RGB(10, 0, 0), RGB(250, 255, 128));
    ASSERT_EQ(t.valid, 1);
    for (int i = 0; i < 256; ++i) {
        const float v = static_cast<float>(i);
        EXPECT_EQ(t.MapColor(v, v, v), RGB(t.red[i], t.green[i], t.blue[i])) << "level " << i;
    }
    // Each channel keeps its own settings: red below its black, blue above its white.
    EXPECT_EQ(t.MapColor(5, 0, 255), RGB(10, 0, 128));
    const LevelsTable neutral = NeutralLevelsTable();
    EXPECT_EQ(neutral.valid, 1);
    // The neutral table maps each level to itself.
    EXPECT_EQ(neutral.MapColor(1, 128, 254), RGB(1, 128, 254));
}

TEST(LevelsTableTest, HistogramPointsMeansAndAverages)
{
    // Red: 10 pixels at 10, 380 at 99, 600 at 100 and 10 at 240 (1000 in all): 0.5 % is
    // passed at 10, 99.5 % at 240, and the mean is 100120 / 1001 = 100. Green: one level
    // only. Blue: nothing.
    ChannelCounts counts{};
    counts[0][10] = 10;
    counts[0][99] = 380;
    counts[0][100] = 600;
    counts[0][240] = 10;
    counts[1][128] = 1000;
    COLORREF black, mean, white;
    AutoLevelsPoints(counts, black, mean, white);
    EXPECT_EQ(black, RGB(10, 128, 0));
    EXPECT_EQ(mean, RGB(100, 127, 0)) << "the + 1 in the divisor takes a flat 128 to 127";
    EXPECT_EQ(white, RGB(240, 128, 0));
    // At 0.5 the red count runs 10, 390, 990 of 1000, so it first passes half at level 100.
    EXPECT_EQ(HistogramUpperPoints(counts, 0.5), RGB(100, 128, 0));

    LevelsTable t{};
    // Red's gamma is ln 0.5 / ln((100 − 10) / (240 − 10)), so the mean lands on mid-grey.
    BuildAutoLevelsTable(&t, black, mean, white);
    EXPECT_EQ(t.inputBlack, black);
    EXPECT_EQ(t.inputWhite, white);
    EXPECT_NEAR(t.gamma[0], std::log(0.5) / std::log(90.0 / 230), 1e-6);
    EXPECT_EQ(t.gamma[1], 1.0f) << "black = white: no gamma";
    EXPECT_EQ(t.valid, 0) << "green and blue have a single level";

    // Blue's mean 254 between 0 and 255 would give ln 0.5 / ln(254 / 255), about 176, which the
    // clamp caps at 10.
    BuildAutoLevelsTable(&t, RGB(10, 0, 0), RGB(100, 5, 254), RGB(240, 20, 255));
    EXPECT_EQ(t.valid, 1);
    EXPECT_FLOAT_EQ(t.gamma[1], 0.5f) << "ln 0.5 / ln(5 / 20)";
    EXPECT_FLOAT_EQ(t.gamma[2], 10.0f) << "a mean next to white clamps to 10";
    EXPECT_EQ(t.outputBlack, 0u);
    EXPECT_EQ(t.outputWhite, 0xFFFFFFu);

    const struct {
        COLORREF c;
        int mean;
    } channels[] = {{0, 0}, {RGB(10, 0, 0), 10}, {RGB(10, 20, 0), 15}, {RGB(1, 2, 4), 2}, {RGB(0, 0, 255), 255}};
    for (const auto& c : channels)
        EXPECT_EQ(MeanOfNonZeroChannels(c.c), c.mean) << std::hex << c.c;

    const float g[3] = {0.5f, 1.5f, 4.0f};
    t.Build(0, 0xFFFFFF, g, 0, 0xFFFFFF);
    const struct {
        COLORREF mask;
        float gamma;
    } masks[] = {{0xFFFFFF, 2.0f}, {0x0000FF, 0.5f}, {0x00FF00, 1.5f}, {0xFF00FF, 2.25f}, {0, 1.0f}};
    for (const auto& m : masks)
        EXPECT_FLOAT_EQ(AverageGamma(t, m.mask), m.gamma) << std::hex << m.mask;
}

} // namespace

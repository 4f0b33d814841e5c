// The program's own filters: results known by hand, the tent blur against its direct sums,
// and the destination, progress and cancel rules they share.
#include "imaging/ImageEx.h"
#include "support/KitPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace {

using kittest::Grid;
using kittest::ProgressLog;

// Builds h rows of w copies of c; in a Grid, row 0 is the top of the picture and storage row y
// sits at index h-1-y (see TentReference).
Grid Flat(int w, int h, std::uint32_t c)
{
    return Grid(h, std::vector<std::uint32_t>(w, c));
}

// Fills a 24-bit picture with the low byte of each value from a seeded mt19937, so each seed gives
// the same pixels on every run; each row is 3*w bytes.
void Random24(CImageEx& img, int w, int h, unsigned seed)
{
    std::mt19937 rng(seed);
    img.Create(w, h, 24);
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < 3 * w; ++x)
            img.GetBits(y)[x] = static_cast<BYTE>(rng());
}

// The blur as its definition reads: tent weights over rows 0..T-1 and columns 0..R-1.
Grid TentReference(const CImageEx& img, int radius)
{
    // The default box is the whole picture in storage coordinates: rows bottom..top-1 and columns
    // left..right-1.
    RECT box{0, static_cast<LONG>(img.GetHeight()), static_cast<LONG>(img.GetWidth()), 0};
    if (img.SelectionIsValid())
        img.SelectionGetBox(box);
    // Starting from the current colours leaves pixels outside the box untouched.
    Grid out = kittest::Colours(img);
    const long h = static_cast<long>(img.GetHeight());
    // A radius below 1 is treated as 1; the radius-0 case with a selection relies on this.
    const int r = std::max(radius, 1);
    for (long y = box.bottom; y < box.top; ++y)
        for (long x = box.left; x < box.right; ++x) {
            std::int64_t sum[3] = {}, weight = 0;
            for (int j = 0; j <= 2 * r; ++j)
                for (int k = 0; k <= 2 * r; ++k) {
                    const long row = y + j - r, col = x + k - r;
                    // Neighbours below row 0 or left of column 0 are dropped, and so are those at
                    // or past the box's top or right edge, so a selection clips only on those two
                    // sides. Only the weights kept are summed, so each average is renormalised.
                    if (row < 0 || row >= box.top || col < 0 || col >= box.right)
                        continue;
                    // Tent weight (r+1-|j-r|)*(r+1-|k-r|): for r=1 the centre has 4, edge
                    // neighbours 2 and corners 1, 16 in all.
                    const std::int64_t wgt = std::int64_t(r + 1 - std::abs(j - r)) * (r + 1 - std::abs(k - r));
                    const RGBQUAD c = img.GetPixelColor(col, row);
                    sum[0] += wgt * c.rgbRed;
                    sum[1] += wgt * c.rgbGreen;
                    sum[2] += wgt * c.rgbBlue;
                    weight += wgt;
                }
            // Integer division truncates each channel before it is packed as 0xRRGGBB.
            out[h - 1 - y][x] = std::uint32_t(sum[0] / weight) << 16 | std::uint32_t(sum[1] / weight) << 8 |
                                std::uint32_t(sum[2] / weight);
        }
    return out;
}

struct TentCase {
    int w, h, radius;
    // Storage coordinates {left, top, right, bottom}; a rect with right <= left means no
    // selection.
    RECT selection;   // empty: none
};

TEST(ImageExFilterTest, GaussianBlurEqualsItsDirectSums)
{
    // Cases cover a radius larger than the picture (20 on 9x13), a 1x1 and a one-column picture,
    // selections, and radius 0.
    const TentCase cases[] = {
        {17, 11, 1, {}},   {17, 11, 3, {}},         {9, 13, 20, {}},          {1, 1, 5, {}},
        {1, 7, 2, {}},     {30, 20, 4, {5, 15, 21, 3}}, {30, 20, 0, {0, 20, 3, 18}},
    };
    unsigned seed = 1;
    for (const auto& c : cases) {
        CImageEx img;
        Random24(img, c.w, c.h, seed++);
        if (c.selection.right > c.selection.left) {
            ASSERT_TRUE(img.SelectionAddRect(c.selection));
        }
        const Grid expected = TentReference(img, c.radius);
        CxImage out;
        ASSERT_TRUE(img.GaussianBlur(c.radius, &out));
        EXPECT_EQ(kittest::Colours(out), expected) << c.w << "x" << c.h << " radius " << c.radius;
    }
    CImageEx flat;
    // Every weighted average of one colour is that colour, so a flat picture blurred in place
    // (null destination) must not change.
    kittest::Make24(flat, Flat(12, 9, 0x3C7F01));
    ASSERT_TRUE(flat.GaussianBlur(6, nullptr));
    EXPECT_EQ(kittest::Colours(flat), Flat(12, 9, 0x3C7F01));
}

TEST(ImageExFilterTest, MotionBlurOfWhiteIs254AndDistanceZeroIsOne)
{
    struct Case {
        int distance;
        float angle;
        bool centred;
    };
    // The test pins 254, not 255, as the result for white, whatever the distance, the angle (even
    // 3000) or centring.
    for (const Case c : {Case{0, 0, false}, Case{5, 0, false}, Case{7, 3000, true}, Case{3, 45, false}}) {
        CImageEx img;
        kittest::Make24(img, Flat(8, 6, 0xFFFFFF));
        ASSERT_TRUE(img.MotionBlur(c.distance, c.angle, c.centred, nullptr));
        EXPECT_EQ(kittest::Colours(img), Flat(8, 6, 0xFEFEFE)) << c.distance;
    }
    // Distance 0 and 1 average a pixel with its left neighbour (angle 0 points left).
    CImageEx ramp;
    // Only the blue byte varies. Pixel 0 has no left neighbour and stays 0. Pixels 1 and 2 each
    // mix 0xFE with 0 and come out 0x7E, one below the exact mean 0x7F, just as white gives 0xFE.
    kittest::Make24(ramp, {{0x000000, 0x0000FE, 0x000000}});
    // The copy starts from the same pixels, so the two distances can be compared.
    CImageEx one(ramp);
    ASSERT_TRUE(ramp.MotionBlur(0, 0, false, nullptr));
    ASSERT_TRUE(one.MotionBlur(1, 0, false, nullptr));
    EXPECT_EQ(kittest::Colours(ramp), kittest::Colours(one));
    EXPECT_EQ(kittest::Colours(ramp), (Grid{{0x000000, 0x00007E, 0x00007E}}));
}

TEST(ImageExFilterTest, RadialBlurAtZeroChangesNothingAndLargePicturesDoNotOverflow)
{
    CImageEx img;
    Random24(img, 23, 17, 7);
    const Grid before = kittest::Colours(img);
    // Strength 0 must leave every pixel as it was.
    ASSERT_TRUE(img.RadialBlur(0, nullptr));
    EXPECT_EQ(kittest::Colours(img), before);

    // One small step turns a point far from the centre by step / 65536 radians.
    struct Turn {
        std::int64_t x, y, step;
    };
    // Coordinates are 16.16 fixed point and reach 40000 pixels, so shifted values pass the 32-bit
    // range. Step 1137 is about 0.0173 radians, and each result must lie within a thousandth of
    // the radius of the exact rotation.
    for (const Turn t : {Turn{std::int64_t(40000) << 16, 0, 1137}, Turn{0, std::int64_t(-30000) << 16, 6398},
                         Turn{std::int64_t(25000) << 16, std::int64_t(25000) << 16, -4000}}) {
        std::int64_t x = t.x, y = t.y;
        CImageEx::RotateStep(&x, &y, t.step);
        const double a = t.step / 65536.0;
        const double ex = t.x * std::cos(a) - t.y * std::sin(a);
        const double ey = t.x * std::sin(a) + t.y * std::cos(a);
        const double r = std::hypot(double(t.x), double(t.y));
        EXPECT_NEAR(double(x), ex, r * 1e-3);
        EXPECT_NEAR(double(y), ey, r * 1e-3);
    }
}

TEST(ImageExFilterTest, EmbossOfAFlatPictureIsMidGreyInside)
{
    CImageEx img;
    kittest::Make24(img, Flat(6, 5, 0xC08040));
    CxImage out;
    ASSERT_TRUE(img.Emboss(30, &out));
    // Inside a flat picture every neighbour difference is zero and channel 1 must read 128. The
    // corner is checked to differ from that.
    const auto grey = kittest::Channel(out, 1);
    for (int t = 1; t < 4; ++t)
        for (int x = 1; x < 5; ++x)
            EXPECT_EQ(grey[t][x], 128) << t << "," << x;
    EXPECT_NE(grey[0][0], 128);

    // A bright pixel lights its neighbours up on one side and down on the other.
    Grid dot = Flat(3, 3, 0);
    dot[1][1] = 0xFFFFFF;
    kittest::Make24(img, dot);
    ASSERT_TRUE(img.Emboss(0, &out));
    // With angle 0, channel 0 goes to 0 on the dot's left side and 255 on its right, while the dot
    // is a single white pixel in black.
    const auto lit = kittest::Channel(out, 0);
    EXPECT_EQ(lit[1][0], 0);     // sees the dot on its right, where K = cos 180
    EXPECT_EQ(lit[1][2], 255);   // sees it on its left, where K = cos 0
}

TEST(ImageExFilterTest, OilPaintClampsRadiusAndLevels)
{
    CImageEx img;
    Random24(img, 25, 21, 3);
    CxImage a, b;
    // The test expects radius 20 with 1 level and radius 8 with 3 levels to give the same output,
    // which rests on both values being clamped.
    ASSERT_TRUE(img.OilPaint(20, 1, &a));
    ASSERT_TRUE(img.OilPaint(8, 3, &b));
    EXPECT_EQ(kittest::Colours(a), kittest::Colours(b));
    // Two bands: black and white halves keep their own colours away from the border.
    Grid halves = Flat(6, 3, 0);
    for (auto& row : halves)
        for (int x = 3; x < 6; ++x)
            row[x] = 0xFFFFFF;
    kittest::Make24(img, halves);
    // At radius 1 the edge pixel x=2 in the middle row sees 6 black and 3 white pixels, so each
    // half keeps its own colour and the edge stays sharp.
    ASSERT_TRUE(img.OilPaint(1, 3, &a));
    EXPECT_EQ(kittest::Colours(a), halves);
}

struct HslCase {
    std::uint32_t in;
    int hue, saturation, lightness;
    std::uint32_t out;
};

TEST(ImageExFilterTest, AdjustHslOnPureColours)
{
    // Hue shifts of 180, -120 and 120 move pure colours around the wheel. The expected results for
    // saturation 0 (0x494949), lightness +100 on black (0xFEFEFE) and grey 0x808080 (0x7F7F7F) are
    // pinned rounding results.
    const HslCase cases[] = {
        {0xFF0000, 180, 100, 0, 0x00FFFF},   {0x00FF00, 180, 100, 0, 0xFF00FF}, {0x0000FF, 180, 100, 0, 0xFFFF00},
        {0xFF0000, -120, 100, 0, 0x0000FF},  {0xFF0000, 120, 100, 0, 0x00FF00}, {0xFF0000, 0, 0, 0, 0x494949},
        {0xFFFFFF, 0, 100, -100, 0x000000},  {0x000000, 0, 100, 100, 0xFEFEFE}, {0x808080, 90, 100, 0, 0x7F7F7F},
    };
    for (const auto& c : cases) {
        CImageEx img;
        kittest::Make24(img, {{c.in}});
        ASSERT_TRUE(img.AdjustHsl(c.hue, c.saturation, c.lightness, nullptr));
        EXPECT_EQ(kittest::Colours(img)[0][0], c.out) << std::hex << c.in << std::dec << " " << c.hue;
    }
    // Hues of 256 degrees and more survive the round trip.
    struct Hue {
        std::uint32_t rgb;
        int hue;
    };
    // Hues such as 300 and 329 exceed a byte's range. Saturation and value come back on a 0..100
    // scale.
    for (const Hue h : {Hue{0xFF00FF, 300}, Hue{0x8000FF, 270}, Hue{0xFF0080, 329}, Hue{0x0000FF, 240}}) {
        const HsvColor hsv = CImageEx::RgbToHsv(kittest::Quad(h.rgb));
        EXPECT_EQ(hsv.hue, h.hue) << std::hex << h.rgb;
        EXPECT_EQ(hsv.saturation, 100);
        EXPECT_EQ(hsv.value, 100);
    }
    // The third value works as the hue here: 300 gives magenta, and 660 wraps by 360 to the same
    // colour.
    EXPECT_EQ(kittest::Rgb(CImageEx::HsvToRgb(HsvColor{100, 100, 300})), 0xFF00FFu);
    EXPECT_EQ(kittest::Rgb(CImageEx::HsvToRgb(HsvColor{100, 100, 660})), 0xFF00FFu);
}

TEST(ImageExFilterTest, MosaicBandsStartAtTheTop)
{
    // Each pixel encodes its screen row in the green byte and its column in the blue byte, so a
    // block's colour shows which pixel it copied.
    Grid rows(7, std::vector<std::uint32_t>(5));
    for (int t = 0; t < 7; ++t)
        for (int x = 0; x < 5; ++x)
            rows[t][x] = std::uint32_t(t << 8 | x);
    CImageEx img;
    kittest::Make24(img, rows);
    ASSERT_TRUE(img.Mosaic(3, nullptr));
    // Bands start at storage rows 6, 3 and 0, i.e. screen rows 0, 3 and 6; blocks at 0 and 3.
    const std::uint32_t band[3] = {0x000, 0x300, 0x600};
    // Every block takes its top-left screen pixel. Rows 0-2, 3-5 and 6 form bands, with the last
    // one row tall, and columns 0-2 and 3-4 form blocks.
    Grid expected(7, std::vector<std::uint32_t>(5));
    for (int t = 0; t < 7; ++t)
        for (int x = 0; x < 5; ++x)
            expected[t][x] = band[t / 3] | std::uint32_t(x < 3 ? 0 : 3);
    EXPECT_EQ(kittest::Colours(img), expected);

    // A block size of 1 is refused.
    EXPECT_FALSE(img.Mosaic(1, nullptr));
    CImageEx line;
    kittest::Make24(line, {{1, 2, 3, 4, 5}});
    // On a single row, blocks of 2 copy their first pixel, and the lone last pixel 5 keeps its
    // value.
    ASSERT_TRUE(line.Mosaic(2, nullptr));
    EXPECT_EQ(kittest::Colours(line), (Grid{{1, 1, 3, 3, 5}}));
}

TEST(ImageExFilterTest, OverlayBlendPlacesFromTheTopAndClips)
{
    struct Case {
        int x, y, opacity;
        Grid expected;
    };
    // O is the overlay colour, B the black base, and M the result of opacity 128 (0x80 in red and
    // blue).
    constexpr std::uint32_t O = 0xFF00FF, B = 0x000000, M = 0x800080;
    // The cases check that y=0 is the top screen row, that the overlay is clipped at the right and
    // bottom (2,2) and at the left (x=-1), that 300 acts as full opacity, and that 0 or a negative
    // opacity leaves the base as it is.
    const Case cases[] = {
        {0, 0, 255, {{O, O, B}, {B, B, B}, {B, B, B}}},
        {2, 2, 255, {{B, B, B}, {B, B, B}, {B, B, O}}},
        {-1, 0, 300, {{O, B, B}, {B, B, B}, {B, B, B}}},
        {1, 1, 128, {{B, B, B}, {B, M, M}, {B, B, B}}},
        {0, 0, 0, {{B, B, B}, {B, B, B}, {B, B, B}}},
        {0, 0, -5, {{B, B, B}, {B, B, B}, {B, B, B}}},
    };
    CImageEx overlay;
    kittest::Make24(overlay, {{O, O}});
    for (const auto& c : cases) {
        CImageEx img;
        kittest::Make24(img, Flat(3, 3, B));
        ASSERT_TRUE(img.OverlayBlend(&overlay, c.x, c.y, c.opacity, nullptr));
        EXPECT_EQ(kittest::Colours(img), c.expected) << c.x << "," << c.y << " " << c.opacity;
    }
    CImageEx img;
    // A null overlay fails.
    EXPECT_FALSE(img.OverlayBlend(nullptr, 0, 0, 255, nullptr));
}

TEST(ImageExFilterTest, FitAndPadShrinksThenPads)
{
    struct Case {
        long w, h;
        int boxW, boxH;
        int top, bottom, left;
    };
    // 400x300 into 200x200 scales to 200x150 with 25 rows of padding above and below. 100x50 is
    // not enlarged and is padded 75 and 50. 50x400 shrinks to 12 columns, with (100-12)/2 = 44 on
    // the left.
    for (const Case c : {Case{400, 300, 200, 200, 25, 25, 0}, Case{100, 50, 200, 200, 75, 75, 50},
                         Case{50, 400, 100, 100, 0, 0, 44}}) {
        CImageEx img;
        ASSERT_TRUE(img.Create(c.w, c.h, 24));
        for (long y = 0; y < c.h; ++y)
            std::fill_n(img.GetBits(y), c.w * 3, BYTE(255));
        ASSERT_TRUE(img.FitAndPad(c.boxW, c.boxH, RGB(0, 0, 0), kResampleBilinear));
        ASSERT_EQ(img.GetWidth(), DWORD(c.boxW));
        ASSERT_EQ(img.GetHeight(), DWORD(c.boxH));
        // The picture is white, so channel 2 reads 0 only in the black padding, and counting zeros
        // from the centre lines measures each pad.
        const auto red = kittest::Channel(img, 2);
        int top = 0, bottom = 0, left = 0;
        while (red[top][c.boxW / 2] == 0)
            ++top;
        while (red[c.boxH - 1 - bottom][c.boxW / 2] == 0)
            ++bottom;
        while (red[c.boxH / 2][left] == 0)
            ++left;
        EXPECT_EQ(top, c.top) << c.w << "x" << c.h;
        EXPECT_EQ(bottom, c.bottom) << c.w << "x" << c.h;
        EXPECT_EQ(left, c.left) << c.w << "x" << c.h;
    }
    CImageEx img;
    // An empty picture fails, and so does a box of zero width.
    EXPECT_FALSE(img.FitAndPadRgb(10, 10, RGBQUAD{}, 1));
    kittest::Make24(img, {{1}});
    EXPECT_FALSE(img.FitAndPadRgb(0, 10, RGBQUAD{}, 1));
}

// The rules every filter with a destination shares.
struct FilterCase {
    const char* name;
    std::function<bool(CImageEx&, CxImage*)> run;
    // True when a closing (100,100) report is accepted as the last progress report.
    bool reportsFinish;
};

std::vector<FilterCase> Filters()
{
    return {
        {"MotionBlur", [](CImageEx& s, CxImage* d) { return s.MotionBlur(4, 30, true, d); }, false},
        {"GaussianBlur", [](CImageEx& s, CxImage* d) { return s.GaussianBlur(3, d); }, true},
        {"RadialBlur", [](CImageEx& s, CxImage* d) { return s.RadialBlur(20, d); }, true},
        {"Emboss", [](CImageEx& s, CxImage* d) { return s.Emboss(45, d); }, true},
        {"OilPaint", [](CImageEx& s, CxImage* d) { return s.OilPaint(2, 10, d); }, true},
        {"AdjustHsl", [](CImageEx& s, CxImage* d) { return s.AdjustHsl(40, 120, 10, d); }, true},
        {"Mosaic", [](CImageEx& s, CxImage* d) { return s.Mosaic(2, d); }, true},
    };
}

// Every filter is run on 8-bit and 24-bit pictures. Writing to a destination must leave the source
// unchanged, keep its bit depth, and match the in-place result.
TEST(ImageExFilterTest, DestinationKeepsTheSourceAndCancelStopsWithinARow)
{
    for (const auto& f : Filters())
        for (WORD bpp : {WORD(8), WORD(24)}) {
            CImageEx src;
            Random24(src, 12, 25, 11);
            if (bpp == 8) {
                ASSERT_TRUE(src.DecreaseBpp(8, false));
            }
            const auto before = kittest::Snapshot(src);
            CxImage out;
            ASSERT_TRUE(f.run(src, &out)) << f.name;
            EXPECT_EQ(kittest::Snapshot(src), before) << f.name;
            EXPECT_EQ(out.GetBpp(), bpp) << f.name;
            CImageEx inPlace(src);
            ASSERT_TRUE(f.run(inPlace, nullptr));
            EXPECT_EQ(kittest::Snapshot(inPlace), kittest::Snapshot(out)) << f.name;

            src.pfnProgress = ProgressLog::Record;
            src.nProgressStep = 1;
            // After Reset with the source and 4, the checks expect the run to return true anyway.
            // Its log must end at step 4, or with (100,100) for filters that report a finish, and
            // hold at most six reports, so a cancel takes effect within a row.
            ProgressLog::Reset(&src, 4);
            EXPECT_TRUE(f.run(src, &out)) << f.name << ": a stopped filter still succeeds";
            ASSERT_FALSE(ProgressLog::reports.empty()) << f.name;
            const auto last = ProgressLog::reports.back();
            EXPECT_TRUE(last.first == 4 || (f.reportsFinish && last == std::make_pair(100, 100))) << f.name;
            EXPECT_LE(ProgressLog::reports.size(), 6u) << f.name;
            src.bCancel = 0;
        }
}

TEST(ImageExFilterTest, ReportsEveryStepRowsUpToTheTopOfTheBox)
{
    CImageEx src;
    Random24(src, 8, 30, 5);
    // The selection spans storage rows 3..23. With step 10, reports come at rows 10 and 20 out of
    // 24, the box's top rather than the picture's height of 30. GaussianBlur then reports
    // (100,100), while MotionBlur ends with row 23.
    ASSERT_TRUE(src.SelectionAddRect(RECT{1, 24, 7, 3}));
    src.pfnProgress = ProgressLog::Record;
    src.nProgressStep = 10;
    ProgressLog::Reset();
    CxImage out;
    ASSERT_TRUE(src.GaussianBlur(2, &out));
    EXPECT_EQ(ProgressLog::reports, (std::vector<std::pair<int, int>>{{10, 24}, {20, 24}, {100, 100}}));
    ProgressLog::Reset();
    ASSERT_TRUE(src.MotionBlur(2, 0, false, &out));
    EXPECT_EQ(ProgressLog::reports, (std::vector<std::pair<int, int>>{{10, 24}, {20, 24}, {23, 24}}));
}

TEST(ImageExFilterTest, EmptySelectionAndOnePixelPicturesDivideByNothing)
{
    for (const auto& f : Filters()) {
        CImageEx one;
        kittest::Make24(one, {{0x123456}});
        EXPECT_TRUE(f.run(one, nullptr)) << f.name;
        CImageEx boxed;
        Random24(boxed, 5, 5, 9);
        // Each filter must still return true on a one-pixel picture and on a selection that covers
        // no pixels.
        ASSERT_TRUE(boxed.SelectionCreate());   // a selection that covers nothing
        EXPECT_TRUE(f.run(boxed, nullptr)) << f.name;
    }
}

} // namespace

// Turning by any angle, shearing and the circle distortions.
#include "support/KitPictures.h"
#include "platform/kit/CxImage.h"

#include <gtest/gtest.h>

namespace {

using kittest::Grid;

// The tests' pixels by name. On screen:  A B C D
//                                        E F G H
class CxImageRotateTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t A = 0x100000, B = 0x200000, C = 0x300000, D = 0x400000, E = 0x500000,
                                   F = 0x600000, G = 0x700000, H = 0x800000, Z = 0x0000FF;
};

struct OverflowCase {
    int overflow;
    Grid expected;
};

TEST_F(CxImageRotateTest, QuarterTurnKeepingTheSizeFillsByTheOverflowRule)
{
    // Turned a quarter anticlockwise on its 4 x 2 canvas, only the middle columns are
    // covered: B over F becomes "B F", C over G becomes "C G" above it.
    const OverflowCase cases[] = {
        {kOverflowBackground, {{Z, C, G, Z}, {Z, B, F, Z}}},
        {kOverflowTransparent, {{Z, C, G, Z}, {Z, B, F, Z}}},
        {kOverflowRepeat, {{C, C, G, G}, {B, B, F, F}}},
        {kOverflowWrap, {{G, C, G, C}, {F, B, F, B}}},
        {kOverflowMirror, {{C, C, G, G}, {B, B, F, F}}},
    };
    for (const auto& c : cases) {
        CxImage src;
        kittest::Make24(src, {{A, B, C, D}, {E, F, G, H}});
        CxImage out;
        const RGBQUAD fill = kittest::Quad(Z);
        ASSERT_TRUE(src.Rotate2(90, &out, kResampleNearest, c.overflow, &fill, true, true));
        EXPECT_EQ(kittest::Colours(out), c.expected) << c.overflow;
        EXPECT_EQ(out.AlphaIsValid(), c.overflow == kOverflowTransparent);
        if (out.AlphaIsValid()) {
            EXPECT_EQ(out.AlphaGet(0, 0), 0);
            EXPECT_EQ(out.AlphaGet(1, 0), 255);
        }
    }
}

TEST_F(CxImageRotateTest, EveryInterpolationKeepsAFlatInteriorAndGrowsTheCanvas)
{
    const int methods[] = {1, 2, 4, 5, 3, 6, 8};   // the free-rotation dialog's order
    for (int m : methods) {
        CxImage src;
        ASSERT_TRUE(src.Create(20, 10, 24));
        for (long y = 0; y < 10; ++y)
            for (long x = 0; x < 20; ++x)
                src.SetPixelColor(x, y, RGBQUAD{30, 60, 90, 0});
        CxImage out;
        const RGBQUAD white{255, 255, 255, 0};
        ASSERT_TRUE(src.Rotate2(45, &out, m, kOverflowBackground, &white));
        EXPECT_EQ(out.GetWidth(), 22u);   // ceil((20 + 10) * cos 45°)
        EXPECT_EQ(out.GetHeight(), 22u);
        EXPECT_EQ(out.GetPixelColor(11, 11, false), (RGBQUAD{30, 60, 90, 0})) << m;
        EXPECT_EQ(out.GetPixelColor(0, 0, false), white) << m;
        EXPECT_EQ(out.GetPixelColor(21, 21, false), white) << m;
    }
}

TEST_F(CxImageRotateTest, PositiveAnglesTurnAnticlockwiseOnScreen)
{
    // A red pixel right of the centre of a 5 x 5 picture ends above it after +90 degrees
    // done by the general path.
    CxImage src;
    kittest::Make24(src, Grid(5, std::vector<std::uint32_t>(5, 0)));
    src.SetPixelColor(3, 2, kittest::Quad(0xFF0000));
    CxImage out;
    ASSERT_TRUE(src.Rotate2(90.00001f, &out, kResampleNearest, kOverflowBackground, nullptr, false));
    EXPECT_EQ(kittest::Rgb(out.GetPixelColor(2, 3)), 0xFF0000u);
}

TEST_F(CxImageRotateTest, SkewShiftsRowsByTheirDistanceFromThePivot)
{
    CxImage src;
    constexpr std::uint32_t I = 0x900000;
    kittest::Make24(src, {{A, B, C}, {D, E, F}, {G, H, I}});
    CxImage out;
    ASSERT_TRUE(src.Skew(1, 0, 0, 1, false, &out));
    EXPECT_EQ(kittest::Colours(out), (Grid{{0, A, B}, {D, E, F}, {H, I, 0}}));
    ASSERT_TRUE(src.Skew(0, -1, 1, 0, false, &out));
    EXPECT_EQ(kittest::Colours(out), (Grid{{D, B, 0}, {G, E, C}, {0, H, F}}));
}

TEST_F(CxImageRotateTest, CircleDistortionsKeepFlatPicturesAndZeroSwirlChangesNothing)
{
    for (int type = kCircleBulge; type <= kCircleBathroom; ++type) {
        CxImage src;
        kittest::Make24(src, Grid(9, std::vector<std::uint32_t>(12, 0x4080C0)));
        CxImage out;
        ASSERT_TRUE(src.CircleTransform(type, 0, 1.0f, &out)) << type;
        EXPECT_EQ(kittest::Colours(out), kittest::Colours(src)) << type;
    }
    CxImage src;
    Grid ramp(9, std::vector<std::uint32_t>(9));
    for (int t = 0; t < 9; ++t)
        for (int x = 0; x < 9; ++x)
            ramp[t][x] = std::uint32_t(t * 20 + x);
    kittest::Make24(src, ramp);
    CxImage out;
    ASSERT_TRUE(src.CircleTransform(kCircleSwirl, 0, 0.0f, &out));
    EXPECT_EQ(kittest::Colours(out), ramp);
    ASSERT_TRUE(src.CircleTransform(kCircleSwirl, 0, 180.0f, &out));
    EXPECT_NE(kittest::Colours(out), ramp);
    const Grid swirled = kittest::Colours(out);
    for (int t : {0, 8})
        for (int x : {0, 1, 7, 8})
            EXPECT_EQ(swirled[t][x], ramp[t][x]);   // corners lie outside the circle
}

} // namespace

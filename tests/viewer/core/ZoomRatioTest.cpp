/*
 * Tests that StepZoomRatio moves a zoom ratio one step in or out at a time, and that building a
 * ratio clamps it to g_zoomMinimum and g_zoomMaximum. The step cases run StepZoomRatio repeatedly
 * and compare each result with an expected ratio. The clamp cases build ratios with the
 * two-argument constructor and with MakeClampedZoomRatio.
 */
#include "viewer/core/ZoomRatio.h"

#include <gtest/gtest.h>

namespace {

// The starting ratio, the direction of every step, and the exact ratio expected after each step in
// turn.
struct StepCase {
    const char* name;
    ZoomRatio from;
    bool zoomIn;
    std::vector<ZoomRatio> steps;
};

class ZoomStepTest : public testing::TestWithParam<StepCase> {};

// Each step feeds the next, as repeated clicks of a zoom tool do; the fractions stay as the
// reduction leaves them.
TEST_P(ZoomStepTest, StepsInTurn)
{
    const StepCase& c = GetParam();
    ZoomRatio z = c.from;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        z = StepZoomRatio(z, c.zoomIn);
        // The numerator and denominator are checked one at a time, so the exact fraction is
        // checked and not only its value.
        EXPECT_EQ(z.numerator, c.steps[i].numerator) << "step " << i;
        EXPECT_EQ(z.denominator, c.steps[i].denominator) << "step " << i;
    }
}

// In OutFromActualSize the last two steps both give 3/250, so stepping out stops there.
INSTANTIATE_TEST_SUITE_P(
    Zoom, ZoomStepTest,
    testing::Values(
        StepCase{"OutFromActualSize", ZoomRatio::Raw(1, 1), false,
                 {ZoomRatio::Raw(5, 10), ZoomRatio::Raw(5, 20), ZoomRatio::Raw(5, 40), ZoomRatio::Raw(31, 500),
                  ZoomRatio::Raw(31, 1000), ZoomRatio::Raw(3, 200), ZoomRatio::Raw(3, 250), ZoomRatio::Raw(3, 250)}},
        StepCase{"InFromActualSize", ZoomRatio::Raw(1, 1), true,
                 {ZoomRatio::Raw(10, 5), ZoomRatio::Raw(15, 5), ZoomRatio::Raw(20, 5)}},
        StepCase{"InStopsAtTheMaximum", ZoomRatio::Raw(31, 1), true, {ZoomRatio::Raw(160, 5), ZoomRatio::Raw(160, 5)}},
        StepCase{"InFromAFractionRoundsUp", ZoomRatio::Raw(5, 2), true, {ZoomRatio::Raw(15, 5)}},
        StepCase{"OutFromAFractionRoundsDown", ZoomRatio::Raw(5, 2), false, {ZoomRatio::Raw(10, 5)}},
        StepCase{"InBelowOneDoubles", ZoomRatio::Raw(3, 250), true, {ZoomRatio::Raw(3, 125)}}),
    [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

TEST(ZoomRatioTest, ClampsToTheLimitsWithoutReducing)
{
    struct Case {
        int n, d;
        ZoomRatio expected;
    } cases[] = {
        {40, 5000, g_zoomMinimum},        // below 1/100
        {50, 5000, ZoomRatio::Raw(50, 5000)},   // equal to the minimum is kept as written
        {3300, 100, g_zoomMaximum},
        {80, 80, ZoomRatio::Raw(80, 80)},
    };
    for (const Case& c : cases) {
        // The two-argument constructor clamps. ZoomRatio::Raw keeps the fraction as written, so
        // the expected values are not clamped.
        const ZoomRatio z(c.n, c.d);
        EXPECT_EQ(z, c.expected) << c.n << "/" << c.d;
    }
    // A zero numerator or zero denominator gives the minimum.
    EXPECT_EQ(MakeClampedZoomRatio(0, 100), g_zoomMinimum);
    EXPECT_EQ(MakeClampedZoomRatio(100, 0), g_zoomMinimum);
}

}   // namespace

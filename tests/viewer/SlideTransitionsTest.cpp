/*
 * Tests the slide transitions: a plan comes from PlanTransition with a fixed-seed minstd_rand,
 * then the first fraction of its steps is painted with PaintTransitionSteps over a black screen,
 * and chosen pixels are checked. Each picture pixel holds its own column in red and its row in
 * green, so a probe tells which source pixel landed where. The cases check the first step's wait,
 * what shows at a fraction of the steps, the start and end screens, the fallback for unknown
 * kinds, the region each step repaints, and the random kinds filling in from their edge.
 */
#include "viewer/slideshow/SlideTransitions.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A 200 × 100 picture placed at (20, 10) on a 240 × 120 black screen; each pixel's red and
// green give its own position in the picture, so a probe tells which source pixel landed
// (blue keeps every picture pixel apart from the black background).
constexpr int kX = 20, kY = 10, kW = 200, kH = 100;
// These are passed to PlanTransition as its delay and strip arguments; the wipe, spiral, stretch
// and slide cases expect the first step to wait kDelay (10), while the lines cases expect 50.
constexpr int kDelay = 10, kStrip = 10;

QImage Picture()
{
    // Red holds x and green holds y, so kW and kH must stay at 256 or less for each probe to name
    // one source pixel; blue 77 keeps even pixel (0,0) from reading as black.
    QImage p(kW, kH, QImage::Format_RGB32);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            p.setPixel(x, y, qRgb(x, y, 77));
    return p;
}

QImage Screen()
{
    // At 240 × 120 the 200 × 100 picture placed at (20, 10) leaves a black margin of 20 pixels on
    // the left and right and 10 above and below.
    QImage s(kW + 40, kH + 20, QImage::Format_RGB32);
    s.fill(Qt::black);
    return s;
}

std::vector<TransitionStep> Plan(int kind, unsigned seed = 7)
{
    // A fixed seed gives the same plan on every run, so two plans of one kind can be compared
    // pixel by pixel.
    std::minstd_rand random(seed);
    return PlanTransition(kind, kX, kY, kW, kH, kDelay, kStrip, random);
}

// The screen after the first `fraction` of the plan's steps.
QImage Render(const std::vector<TransitionStep>& steps, double fraction)
{
    QImage screen = Screen();
    QPainter painter(&screen);
    // The step count is truncated: half of 41 steps paints 20 of them, and 0.0 paints none.
    PaintTransitionSteps(painter, Picture(), steps, 0, size_t(fraction * double(steps.size())));
    return screen;
}

bool IsBlack(QRgb c)
{
    // Alpha is masked off, so only a pixel whose red, green and blue are all zero counts as
    // background.
    return (c & 0xFFFFFF) == 0;
}

struct Probe {
    int x, y;    // on the picture's place
    int sx, sy;  // the source pixel expected there; -1: still the background
};

struct GeometryCase {
    const char* label;
    int kind;
    double fraction;
    int firstWait;
    // The stretch cases allow red and green to be off by up to 2, because squeezed source columns
    // may not land on exact pixels.
    int tolerance;  // pixels, for squeezed pictures
    std::vector<Probe> probes;
};

class SlideTransitionGeometryTest : public testing::TestWithParam<GeometryCase> {};

TEST_P(SlideTransitionGeometryTest, PartShownAtAFractionOfTheSteps)
{
    const GeometryCase& c = GetParam();
    const auto steps = Plan(c.kind);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front().waitMs, c.firstWait) << c.label;
    const QImage screen = Render(steps, c.fraction);
    for (const Probe& p : c.probes) {
        const QRgb got = screen.pixel(kX + p.x, kY + p.y);
        if (p.sx < 0) {
            EXPECT_TRUE(IsBlack(got)) << c.label << " at " << p.x << "," << p.y;
            continue;
        }
        EXPECT_FALSE(IsBlack(got)) << c.label << " at " << p.x << "," << p.y;
        // Red minus sx is how many columns the pixel that landed lies from the expected source
        // column.
        EXPECT_LE(std::abs(qRed(got) - p.sx), c.tolerance) << c.label << " at " << p.x << "," << p.y;
        EXPECT_LE(std::abs(qGreen(got) - p.sy), c.tolerance) << c.label << " at " << p.x << "," << p.y;
    }
}

// Probes are {x, y, sx, sy}. For vertical_lines at half the steps, columns 5 and 25 show their own
// pixels while 15 and 195 are still black.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SlideTransitionGeometryTest,
    testing::Values(
        GeometryCase{"vertical_lines", TransitionVerticalLines, 0.5, 50, 0, {{5, 50, 5, 50}, {15, 50, -1, -1}, {25, 50, 25, 50}, {195, 50, -1, -1}}},
        GeometryCase{"horizontal_lines", TransitionHorizontalLines, 0.5, 50, 0, {{50, 5, 50, 5}, {50, 15, -1, -1}, {50, 85, 50, 85}}},
        GeometryCase{"wipe_from_left", TransitionWipeFromLeft, 0.5, 10, 0, {{0, 0, 0, 0}, {99, 99, 99, 99}, {100, 50, -1, -1}}},
        GeometryCase{"wipe_from_right", TransitionWipeFromRight, 0.5, 10, 0, {{199, 0, 199, 0}, {90, 50, 90, 50}, {89, 50, -1, -1}}},
        GeometryCase{"spiral", TransitionSpiral, 0.5, 10, 0, {{100, 20, 100, 20}, {170, 70, 170, 70}, {100, 50, -1, -1}, {10, 70, -1, -1}}},
        GeometryCase{"stretch_from_left", TransitionStretchFromLeft, 0.5, 10, 2, {{0, 50, 0, 50}, {55, 50, 100, 50}, {109, 50, 198, 50}, {110, 50, -1, -1}}},
        GeometryCase{"stretch_from_right", TransitionStretchFromRight, 0.5, 10, 2, {{90, 50, 0, 50}, {199, 50, 198, 50}, {89, 50, -1, -1}}},
        GeometryCase{"stretch_from_top", TransitionStretchFromTop, 0.5, 10, 2, {{50, 0, 50, 0}, {50, 30, 50, 50}, {50, 60, -1, -1}}},
        GeometryCase{"stretch_from_bottom", TransitionStretchFromBottom, 0.5, 10, 2, {{50, 40, 50, 0}, {50, 99, 50, 98}, {50, 39, -1, -1}}},
        GeometryCase{"slide_from_left", TransitionSlideFromLeft, 0.5, 10, 0, {{0, 50, 100, 50}, {99, 50, 199, 50}, {100, 50, -1, -1}}},
        GeometryCase{"slide_from_right", TransitionSlideFromRight, 0.5, 10, 0, {{100, 50, 0, 50}, {199, 50, 99, 50}, {99, 50, -1, -1}}},
        GeometryCase{"slide_from_top", TransitionSlideFromTop, 0.5, 10, 0, {{50, 0, 50, 50}, {50, 49, 50, 99}, {50, 50, -1, -1}}},
        GeometryCase{"slide_from_bottom", TransitionSlideFromBottom, 0.5, 10, 0, {{50, 50, 50, 0}, {50, 99, 50, 49}, {50, 49, -1, -1}}},
        GeometryCase{"slide_from_top_left", TransitionSlideFromTopLeft, 0.25, 10, 0, {{0, 0, 150, 50}, {49, 49, 199, 99}, {50, 0, -1, -1}, {0, 50, -1, -1}}},
        GeometryCase{"slide_from_bottom_left", TransitionSlideFromBottomLeft, 0.25, 10, 0, {{0, 50, 150, 0}, {49, 99, 199, 49}, {0, 49, -1, -1}, {50, 99, -1, -1}}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SlideTransitionsTest, EveryKindStartsFromTheBackgroundAndEndsOnThePicture)
{
    // The expected last screen is the picture drawn in place; the painter's scope ends before any
    // comparison.
    QImage whole = Screen();
    {
        QPainter painter(&whole);
        painter.drawImage(kX, kY, Picture());
    }
    for (int kind = 0; kind < kTransitionCount; ++kind) {
        const auto steps = Plan(kind);
        EXPECT_EQ(Render(steps, 0.0), Screen()) << kind;
        EXPECT_EQ(Render(steps, 1.0), whole) << kind;
    }
}

TEST(SlideTransitionsTest, IndexOutsideTheTablePlaysTheFirst)
{
    // An index of -1, 20 or 1000 must give the same step count and the same half-way screen as
    // TransitionVerticalLines.
    for (int index : {-1, 20, 1000}) {
        const auto steps = Plan(index);
        const auto first = Plan(TransitionVerticalLines);
        ASSERT_EQ(steps.size(), first.size()) << index;
        EXPECT_EQ(Render(steps, 0.5), Render(first, 0.5)) << index;
    }
}

// Random kinds: half-way some pixels but not all are in, each in its own place, and drips grow
// without gaps from their edge.
// A step repaints the rectangles it copied; the many thin columns of a lines step are
// repainted as their bounding box.
TEST(SlideTransitionsTest, StepRepaintsWhatItCopied)
{
    // All three cases draw from this one generator, so each plan starts from the state the
    // previous one left.
    std::minstd_rand random(1);
    const struct {
        const char* label;
        int kind;
        QRegion expected;  // of the first step of a 400 x 300 picture at (10, 20)
    } cases[] = {
        {"wipe strip", TransitionWipeFromLeft, QRegion(10, 20, 10, 300)},
        {"lines as their box", TransitionVerticalLines, QRegion(10, 20, 381, 300)},
        {"first spiral block", TransitionSpiral, QRegion(10, 20, 40, 40)},
    };
    for (const auto& c : cases) {
        // The expected regions follow from these sizes: the first wipe strip is kStrip (10) wide
        // and the full 300 high, and the first spiral block is 40 × 40 at the corner.
        const auto plan = PlanTransition(c.kind, 10, 20, 400, 300, 10, 10, random);
        ASSERT_FALSE(plan.empty()) << c.label;
        EXPECT_EQ(TransitionStepRegion(plan.front()), c.expected) << c.label;
    }
}

TEST(SlideTransitionsTest, RandomKindsRevealInPlaceFromTheirEdge)
{
    // TransitionRandomBlocks has no starting edge, so its (0, 0) turns off the gap check and only
    // placement is tested.
    struct Edge {
        int kind;
        int dx, dy;  // the neighbour towards the starting edge
    } kinds[] = {
        {TransitionDripDown, 0, -1}, {TransitionDripUp, 0, 1}, {TransitionDripRight, -1, 0},
        {TransitionDripLeft, 1, 0}, {TransitionRandomBlocks, 0, 0},
    };
    const QImage picture = Picture();
    for (const Edge& e : kinds) {
        for (unsigned seed : {1u, 99u}) {
            const QImage screen = Render(Plan(e.kind, seed), 0.5);
            int shown = 0;
            for (int y = 0; y < kH; ++y) {
                for (int x = 0; x < kW; ++x) {
                    const QRgb got = screen.pixel(kX + x, kY + y);
                    if (IsBlack(got))
                        continue;
                    ++shown;
                    // Every pixel shown must equal the source at the same coordinates, so nothing
                    // is shifted.
                    ASSERT_EQ(got, picture.pixel(x, y)) << e.kind << " at " << x << "," << y;
                    const int nx = x + e.dx, ny = y + e.dy;
                    const bool inside = nx >= 0 && ny >= 0 && nx < kW && ny < kH;
                    // A shown pixel whose neighbour toward the starting edge is still black means
                    // a drip grew with a gap.
                    ASSERT_FALSE((e.dx || e.dy) && inside && IsBlack(screen.pixel(kX + nx, kY + ny)))
                        << e.kind << " gap at " << x << "," << y;
                }
            }
            // Half-way through, at least one pixel and fewer than all 20000 must be showing.
            EXPECT_GT(shown, 0) << e.kind;
            EXPECT_LT(shown, kW * kH) << e.kind;
        }
    }
}

} // namespace

/*
 * Checks the drawing context pixel by pixel over a `QImage`. Each `PixelCase` draws on a white
 * image through an attached `CDC`. The result is turned into rows of characters through a legend
 * and compared with the expected picture. The cases cover the context's rules: line and rectangle
 * end pixels, pen styles, XOR drawing, coordinate origins, clipping, saved state, paths and edges.
 * Further tests cover the clip box, memory contexts with a selected bitmap, and a table of
 * `MulDiv` rounding cases.
 */
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiColor.h"

#include "PixelPicture.h"

#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using lxtest::Legend;

struct PixelCase {
    const char* label;
    int width, height;
    std::function<void(CDC&)> draw;
    std::vector<std::string> expected;
    Legend legend = lxtest::DefaultLegend();
};

class DCPixelTest : public testing::TestWithParam<PixelCase> {};

TEST_P(DCPixelTest, CoversExactlyThesePixels)
{
    const PixelCase& c = GetParam();
    QImage image(c.width, c.height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        CDC dc;
        ASSERT_TRUE(dc.Attach(&image));
        c.draw(dc);
    }
    const auto got = lxtest::Picture(image, c.legend);
    const auto want = lxtest::Canonical(c.expected, c.legend);
    EXPECT_EQ(got, want) << "got:" << lxtest::Joined(got) << "\nwant:" << lxtest::Joined(want);
}

void Line(CDC& dc, int x0, int y0, int x1, int y1)
{
    dc.MoveTo(x0, y0);
    dc.LineTo(x1, y1);
}

// These are shared across cases so a case can select them without owning them. They live for the
// whole test program.
CPen g_red(PS_SOLID, 1, RGB(255, 0, 0));
CBrush g_redBrush(RGB(255, 0, 0));

// Line ends: the line from (1,1) to (6,1) marks x = 1..5. The diagonal from (5,4) to (1,0) marks
// (5,4), (4,3), (3,2) and (2,1), but not (1,0).
const PixelCase kPixelCases[] = {
    {"LineToLeavesOutItsEndPixel", 8, 3, [](CDC& dc) { Line(dc, 1, 1, 6, 1); }, {"........", ".#####..", "........"}},
    {"LineToUpwardsStartsAtTheFirstPoint", 4, 6, [](CDC& dc) { Line(dc, 2, 5, 2, 1); },
     {"....", "....", "..#.", "..#.", "..#.", "..#."}},
    {"DiagonalLeavesOutTheEnd", 6, 5, [](CDC& dc) { Line(dc, 5, 4, 1, 0); },
     {"......", "..#...", "...#..", "....#.", ".....#"}},
    {"PolylineDrawsEveryCornerOnce", 6, 6,
     [](CDC& dc) {
         // A white pen in XOR mode turns white to black. A pixel drawn twice would turn white
         // again, so the solid corner at (4,1) shows it was drawn once. The final point (4,4) is
         // left out.
         dc.SetROP2(R2_XORPEN);
         dc.SelectStockObject(WHITE_PEN);
         const POINT pts[] = {{1, 1}, {4, 1}, {4, 4}};
         dc.Polyline(pts, 3);
     },
     {"......", ".####.", "....#.", "....#.", "......", "......"}},
    {"DottedPenStepsThreeOnThreeOff", 10, 1,
     [](CDC& dc) {
         // With the dotted pen, x = 0..2 and 6..8 are on and 3..5 and 9 are off. The end point x =
         // 10 is not drawn.
         CPen dot(PS_DOT, 1, RGB(0, 0, 0));
         dc.SelectObject(&dot);
         Line(dc, 0, 0, 10, 0);
         // Selecting a stock pen keeps the context from holding the local pen after the lambda
         // destroys it.
         dc.SelectStockObject(BLACK_PEN);
     },
     {"###...###."}},
    {"RectangleLeavesOutRightAndBottom", 7, 6,
     [](CDC& dc) {
         dc.SelectObject(&g_redBrush);
         // The outline covers x = 1..5 and y = 1..4, excluding the right and bottom coordinates.
         // The brush fills inside the outline.
         dc.Rectangle(1, 1, 6, 5);
     },
     {".......", ".#####.", ".#rrr#.", ".#rrr#.", ".#####.", "......."}},
    {"RectangleWithoutPenFillsOneLess", 7, 6,
     [](CDC& dc) {
         // With no pen, the fill alone covers x = 1..4 and y = 1..3, one less than the outline
         // would reach on the right and bottom.
         dc.SelectStockObject(NULL_PEN);
         dc.SelectObject(&g_redBrush);
         dc.Rectangle(1, 1, 6, 5);
     },
     {".......", ".rrrr..", ".rrrr..", ".rrrr..", ".......", "......."}},
    {"RectangleWithNullBrushKeepsTheInside", 5, 4,
     [](CDC& dc) {
         dc.FillSolidRect(0, 0, 5, 4, RGB(0, 0, 255));
         dc.SelectStockObject(NULL_BRUSH);
         // The null brush draws only the black outline, so the blue filled in just before stays
         // inside.
         dc.Rectangle(0, 0, 5, 4);
     },
     {"#####", "#bbb#", "#bbb#", "#####"}},
    {"FillSolidRectTakesTheGivenSize", 5, 4, [](CDC& dc) { dc.FillSolidRect(1, 1, 3, 2, RGB(0, 255, 0)); },
     {".....", ".ggg.", ".ggg.", "....."}},
    {"Draw3dRectLetsBottomRightOwnTheCorners", 5, 4,
     [](CDC& dc) { dc.Draw3dRect(0, 0, 5, 4, RGB(255, 0, 0), RGB(0, 0, 255)); },
     {"rrrrb", "r...b", "r...b", "bbbbb"}},
    {"XorLineDrawnTwiceVanishes", 6, 2,
     [](CDC& dc) {
         dc.SetROP2(R2_XORPEN);
         dc.SelectStockObject(WHITE_PEN);
         // The same XOR line drawn twice returns every pixel to white.
         Line(dc, 0, 0, 6, 0);
         Line(dc, 0, 0, 6, 0);
     },
     {"......", "......"}},
    {"FocusRectangleIsACheckerboardFrame", 6, 4, [](CDC& dc) { const CRect r(0, 0, 6, 4); dc.DrawFocusRect(&r); },
     {"#.#.#.", ".....#", "#.....", ".#.#.#"}},
    {"FocusRectangleDrawnTwiceVanishes", 6, 4,
     [](CDC& dc) {
         const CRect r(0, 0, 6, 4);
         dc.DrawFocusRect(&r);
         dc.DrawFocusRect(&r);
     },
     {"......", "......", "......", "......"}},
    {"WindowOriginShiftsLogicalCoordinates", 5, 4,
     [](CDC& dc) {
         // With the origin at (10,10), logical (11,11) maps to device (1,1).
         dc.SetWindowOrg(10, 10);
         dc.FillSolidRect(11, 11, 2, 2, RGB(255, 0, 0));
     },
     {".....", ".rr..", ".rr..", "....."}},
    {"ClipRectangleLimitsDrawing", 5, 3,
     [](CDC& dc) {
         // The clip keeps columns 1–2 and rows 0–1, so the full-image fill shows only there.
         dc.IntersectClipRect(1, 0, 3, 2);
         dc.FillSolidRect(0, 0, 5, 3, RGB(255, 0, 0));
     },
     {".rr..", ".rr..", "....."}},
    {"ClipRegionIsInDeviceCoordinates", 5, 3,
     [](CDC& dc) {
         // The origin maps logical x = -2 to device x = 0. The region (0,0,2,1) is taken as device
         // pixels, so only the first two pixels of row 0 are painted.
         dc.SetWindowOrg(-2, 0);
         CRgn rgn;
         rgn.CreateRectRgn(0, 0, 2, 1);
         dc.SelectClipRgn(&rgn);
         dc.FillSolidRect(-2, 0, 5, 3, RGB(255, 0, 0));
     },
     {"rr...", ".....", "....."}},
    {"SavedStateComesBack", 4, 1,
     [](CDC& dc) {
         // `RestoreDC` brings back the black pen and the zero origin. The line then covers device
         // x = 0..1 in black, not red pixels shifted one place to the left.
         const int saved = dc.SaveDC();
         dc.SelectObject(&g_red);
         dc.SetWindowOrg(1, 0);
         dc.RestoreDC(saved);
         Line(dc, 0, 0, 2, 0);
     },
     {"##.."}},
    {"EvenOddPathLeavesTheInnerSquareOpen", 7, 7,
     [](CDC& dc) {
         // Both rectangles become the path. Filling it even-odd leaves the inner square, x and y
         // 2..4, unpainted while the ring around it is filled red.
         dc.BeginPath();
         dc.Rectangle(0, 0, 7, 7);
         dc.Rectangle(2, 2, 5, 5);
         dc.EndPath();
         dc.SelectObject(&g_redBrush);
         dc.FillPath();
     },
     {"rrrrrrr", "rrrrrrr", "rr...rr", "rr...rr", "rr...rr", "rrrrrrr", "rrrrrrr"}},
    {"SunkenEdgeUsesTheShadowColours", 4, 4,
     [](CDC& dc) {
         // `BF_ADJUST` shrinks the rectangle by the two-pixel edge on each side, so (0,0,4,4)
         // becomes (2,2,2,2).
         CRect r(0, 0, 4, 4);
         dc.DrawEdge(&r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
         EXPECT_EQ(r, CRect(2, 2, 2, 2));
     },
     {"sssh", "dDLh", "dLLh", "hhhh"},
     {{'s', GetSysColor(COLOR_3DSHADOW)},
      {'h', GetSysColor(COLOR_3DHILIGHT)},
      {'d', GetSysColor(COLOR_3DSHADOW)},
      {'D', GetSysColor(COLOR_3DDKSHADOW)},
      {'L', GetSysColor(COLOR_3DLIGHT)},
      {'.', RGB(255, 255, 255)}}},
};

// Each case's label becomes its test name.
INSTANTIATE_TEST_SUITE_P(Rules, DCPixelTest, testing::ValuesIn(kPixelCases),
                         [](const auto& info) { return std::string(info.param.label); });

// No image is attached here. The test shows that filling a rectangle sets the context's background
// colour as a side effect.
TEST(DCTest, FillSolidRectBecomesTheBackgroundColour)
{
    CDC dc;
    dc.FillSolidRect(0, 0, 1, 1, RGB(1, 2, 3));
    EXPECT_EQ(dc.GetBkColor(), RGB(1, 2, 3));
}

TEST(DCTest, ClipBoxIsInLogicalCoordinates)
{
    QImage image(20, 10, QImage::Format_ARGB32_Premultiplied);
    CDC dc;
    dc.Attach(&image);
    CRect box;
    // With no clip set, the box is the whole 20×10 image.
    EXPECT_EQ(dc.GetClipBox(&box), SIMPLEREGION);
    EXPECT_EQ(box, CRect(0, 0, 20, 10));
    dc.IntersectClipRect(5, 2, 50, 8);
    dc.SetWindowOrg(100, 100);
    dc.GetClipBox(&box);
    // The clip (5,2,50,8) is first cut to the image, giving device (5,2,20,8). Moving the origin
    // to (100,100) then reports it as logical (105,102,120,108).
    EXPECT_EQ(box, CRect(105, 102, 120, 108));
}

TEST(DCTest, MemoryContextBlitsItsBitmap)
{
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(nullptr, 3, 2));
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    // `SelectObject` returns the previously selected bitmap, which is null for a new memory
    // context.
    EXPECT_EQ(mem.SelectObject(&bitmap), nullptr);
    mem.FillSolidRect(0, 0, 3, 2, RGB(255, 0, 0));
    mem.SetPixel(2, 1, RGB(0, 0, 255));

    QImage target(5, 3, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    {
        CDC dc;
        dc.Attach(&target);
        // The 3×2 source lands at (1,1), so its blue pixel at (2,1) shows up at target (3,2).
        EXPECT_TRUE(dc.BitBlt(1, 1, 3, 2, &mem, 0, 0, SRCCOPY));
    }
    EXPECT_EQ(lxtest::Picture(target, lxtest::DefaultLegend()), (std::vector<std::string>{".....", ".rrr.", ".rrb."}));
    // The copy leaves the source bitmap unchanged.
    EXPECT_EQ(mem.GetPixel(2, 1), RGB(0, 0, 255));
}

TEST(DCTest, BitmapDestroyedWhileSelectedLeavesTheContextEmpty)
{
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    {
        CBitmap bitmap;
        bitmap.CreateCompatibleBitmap(nullptr, 4, 4);
        mem.SelectObject(&bitmap);
        EXPECT_NE(mem.GetPainter(), nullptr);
    }
    // Destroying a bitmap while it is selected deselects it, and the context drops its painter.
    EXPECT_EQ(mem.GetCurrentBitmap(), nullptr);
    EXPECT_EQ(mem.GetPainter(), nullptr);
    // Drawing with no bitmap selected must do nothing rather than fail.
    mem.FillSolidRect(0, 0, 4, 4, RGB(1, 1, 1));
}

struct MulDivCase {
    int a, b, c, expected;
};

// Gives each case a readable form in test output.
void PrintTo(const MulDivCase& c, std::ostream* os)
{
    *os << "MulDiv(" << c.a << ", " << c.b << ", " << c.c << ")";
}

class MulDivTest : public testing::TestWithParam<MulDivCase> {};

TEST_P(MulDivTest, RoundsHalvesAwayFromZero)
{
    const MulDivCase& m = GetParam();
    EXPECT_EQ(MulDiv(m.a, m.b, m.c), m.expected) << m.a << " * " << m.b << " / " << m.c;
}

// Worked rows: 3×1/2 = 1.5 rounds to 2; -3×1/2 rounds to -2; 5×1/(-2) = -2.5 rounds to -3;
// -5×90/100 = -4.5 rounds to -5. 65536×65536 exceeds 32 bits, yet dividing by 65536 still gives
// 65536. A zero divisor gives -1, as does INT32_MAX×2/1, whose result does not fit. INT32_MAX×2/2
// fits and returns INT32_MAX.
INSTANTIATE_TEST_SUITE_P(Table, MulDivTest,
                         testing::Values(MulDivCase{50, 90, 100, 45}, MulDivCase{1, 1, 2, 1}, MulDivCase{-1, 1, 2, -1},
                                         MulDivCase{3, 1, 2, 2}, MulDivCase{-3, 1, 2, -2}, MulDivCase{5, 1, -2, -3},
                                         MulDivCase{-5, 90, 100, -5}, MulDivCase{1, 1, 3, 0}, MulDivCase{2, 1, 3, 1},
                                         MulDivCase{65536, 65536, 65536, 65536}, MulDivCase{10, 10, -1, -100},
                                         MulDivCase{7, 3, 0, -1}, MulDivCase{0, 0, 0, -1},
                                         MulDivCase{INT32_MAX, 2, 1, -1}, MulDivCase{INT32_MAX, 2, 2, INT32_MAX}),
                         lxtest::PrintedName());

} // namespace

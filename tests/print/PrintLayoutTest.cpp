#include "print/PrintLayout.h"

#include <gtest/gtest.h>

namespace {

// A4 portrait on a 600-dpi printer with half-inch margins.
PrintPageMetrics A4At600()
{
    return ComputePageMetrics(SIZE{2100, 2970}, true, 600, 600);
}

TEST(PrintLayoutTest, PaperMetricsFollowResolutionAndOrientation)
{
    const PrintPageMetrics portrait = A4At600();
    EXPECT_EQ(portrait.paper, (SIZE{4960, 7015}));
    EXPECT_EQ(portrait.printable, (SIZE{4360, 6415}));
    EXPECT_EQ(PrintableRect(portrait), (RECT{300, 300, 4660, 6715}));

    const PrintPageMetrics landscape = ComputePageMetrics(SIZE{2100, 2970}, false, 600, 600);
    EXPECT_EQ(landscape.paper, (SIZE{7015, 4960}));
    EXPECT_EQ(landscape.printable, (SIZE{6415, 4360}));
}

TEST(PrintLayoutTest, SheetCountsAndRanges)
{
    struct { int pictures, rows, columns, sheets; } counts[] = {
        {10, 3, 3, 2}, {10, 2, 5, 1}, {7, 2, 2, 2}, {9, 3, 3, 1}, {0, 3, 3, 1},
    };
    for (const auto& c : counts)
        EXPECT_EQ(IndexSheetCount(c.pictures, c.rows, c.columns), c.sheets)
            << c.pictures << " on " << c.rows << "x" << c.columns;

    struct { PrintPageRange typed; int last; PrintPageRange kept; } ranges[] = {
        {{2, 3}, 5, {2, 3}}, {{2, 9}, 5, {2, 5}}, {{4, 2}, 5, {2, 2}}, {{0, 0}, 5, {1, 1}}, {{3, 3}, 0, {1, 1}},
    };
    for (const auto& c : ranges)
        EXPECT_EQ(ClampPageRange(c.typed, c.last), c.kept) << c.typed.from << ".." << c.typed.to;
}

TEST(PrintLayoutTest, HeaderAndFooterTakeTheirBands)
{
    const PrintPageMetrics m = A4At600();
    const PrintPageBands b = LayoutPageBands(PrintableRect(m), m.printable, 100, 80);
    EXPECT_EQ(b.header, (RECT{300, 300, 4660, 400}));
    EXPECT_EQ(b.footer, (RECT{300, 6595, 4660, 6787}));
    EXPECT_EQ(b.area, (RECT{300, 400, 4660, 6635}));
    EXPECT_EQ(b.available, 6415 - 100 - 120);
    EXPECT_EQ(b.gridTop, 100);

    const PrintPageBands plain = LayoutPageBands(PrintableRect(m), m.printable, 0, 0);
    EXPECT_EQ(plain.area, PrintableRect(m));
    EXPECT_EQ(plain.available, 6415);
    EXPECT_EQ(plain.gridTop, 0);
}

TEST(PrintLayoutTest, OnePicturePerPagePlacement)
{
    const PrintPageMetrics m = A4At600();
    const PrintPageBands b = LayoutPageBands(PrintableRect(m), m.printable, 0, 0);
    struct { int w, h, position; bool stretch; RECT placed; } cases[] = {
        // At its own size a 600-pixel picture is one inch wide on a 600-dpi page.
        {600, 400, 4, false, {2180, 3307, 2780, 3707}},
        {600, 400, 0, false, {300, 300, 900, 700}},
        {600, 400, 8, false, {4060, 6315, 4660, 6715}},
        // Wide pictures span the width and move by row; tall ones span the height and move by column.
        {600, 400, 1, true, {300, 300, 4660, 3206}},
        {600, 400, 4, true, {300, 2054, 4660, 4960}},
        {400, 1200, 5, true, {2522, 300, 4660, 6715}},
        // A picture larger than the page is never pushed off its left or top edge when centred.
        {9000, 9000, 4, false, {300, 300, 9300, 9300}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlacePicture(c.w, c.h, b, m.printable, c.position, c.stretch), c.placed)
            << c.w << "x" << c.h << " at " << c.position << (c.stretch ? " stretched" : "");
}

TEST(PrintLayoutTest, IndexSheetCells)
{
    const PrintPageMetrics m = A4At600();
    const IndexSheetGrid grid{2, 2, 60, 60};
    const PrintPageBands plain = LayoutPageBands(PrintableRect(m), m.printable, 0, 0);

    const auto first = LayoutIndexSheet(1, 7, grid, m, plain);
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0].cell, (RECT{300, 300, 2450, 3477}));
    EXPECT_EQ(first[1].cell, (RECT{2510, 300, 4660, 3477}));
    EXPECT_EQ(first[2].cell, (RECT{300, 3537, 2450, 6714}));

    // Seven pictures on 2x2 sheets: the second sheet holds pictures 4..6 and its last cell is empty.
    const auto second = LayoutIndexSheet(2, 7, grid, m, plain);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0].picture, 4);
    EXPECT_EQ(second[2].picture, 6);
    EXPECT_EQ(second[2].cell, first[2].cell);

    // Under a header the grid starts twice the header height below the top margin.
    const PrintPageBands headed = LayoutPageBands(PrintableRect(m), m.printable, 100, 0);
    const auto under = LayoutIndexSheet(1, 7, grid, m, headed);
    ASSERT_FALSE(under.empty());
    EXPECT_EQ(under[0].cell.top, 500);
    EXPECT_EQ(under[0].cell.bottom - under[0].cell.top, (6315 - 60) / 2);

    EXPECT_TRUE(LayoutIndexSheet(1, 7, IndexSheetGrid{20, 20, 400, 400}, m, plain).empty());
}

TEST(PrintLayoutTest, PictureFitsItsCell)
{
    const RECT cell{300, 300, 2450, 3477};
    struct { PrintPictureSize picture; bool printing; int caption; RECT fitted; } cases[] = {
        // No stored resolution prints at 96 dpi: 600 pixels are 3750 device pixels, shrunk to the cell.
        {{600, 400, 0, 0}, true, 0, {300, 1172, 2450, 2605}},
        {{600, 400, 300, 300}, true, 0, {775, 1488, 1975, 2288}},
        // Small pictures are never enlarged; the caption band comes off the bottom.
        {{100, 50, 0, 0}, false, 177, {1325, 1775, 1425, 1825}},
        {{100, 50, 0, 0}, false, 3177, {300, 300, 300, 300}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitPictureInCell(c.picture, 600, 600, c.printing, cell, c.caption), c.fitted)
            << c.picture.width << "x" << c.picture.height << " at " << c.picture.xDpi << " dpi";
}

TEST(PrintLayoutTest, CopiesProgressAndFontHeights)
{
    EXPECT_EQ(CopyProgress(1, 2), 50);
    EXPECT_EQ(CopyProgress(2, 2), 100);
    EXPECT_EQ(CopyProgress(1, 1), 100);
    EXPECT_EQ(PrintFontHeight(-9, 96), -9);
    EXPECT_EQ(PrintFontHeight(-9, 600), -56);
    EXPECT_EQ(PrintFontHeight(12, 300), -38);
}

} // namespace

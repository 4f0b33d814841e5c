// Kit pictures drawn onto a painter: pixel for pixel at 100 %, nearest pixel when zoomed,
// source rectangles counted from the bottom, clipping, and transparency.
#include "platform/kit/qt/KitDraw.h"
#include "support/KitPictures.h"

#include <gtest/gtest.h>

namespace {

// Every pixel different: 0xRRGGBB from its column and row from the top.
void Numbered(CxImage& img, int w, int h)
{
    // Pixel (x, t) holds x << 12 | t, giving column and row 12 bits each. For example, pixel (3,
    // 5) is 0x003005, and the 101 × 77 picture below stays within 24 bits.
    kittest::Grid g(h, std::vector<std::uint32_t>(w));
    for (int t = 0; t < h; ++t)
        for (int x = 0; x < w; ++x)
            g[t][x] = std::uint32_t(x << 12 | t);
    kittest::Make24(img, g);
}

std::uint32_t At(const QImage& q, int x, int y)
{
    // Alpha is masked off so pixels compare as 0xRRGGBB.
    return q.pixel(x, y) & 0xFFFFFF;
}

TEST(KitDrawTest, OneToOneDrawsEveryPixelIncludingTheLastRowAndColumn)
{
    CxImage img;
    Numbered(img, 101, 77);
    QImage target(101, 77, QImage::Format_RGB32);
    target.fill(Qt::black);
    {
        // The painter lives in its own scope so it has finished before the target is read.
        QPainter p(&target);
        ASSERT_TRUE(Draw(p, img, 0, 0));
    }
    for (int t = 0; t < 77; ++t)
        for (int x = 0; x < 101; ++x)
            ASSERT_EQ(At(target, x, t), std::uint32_t(x << 12 | t)) << x << "," << t;
    // MakeBitmap's picture, converted to the target's format, must equal what Draw painted.
    EXPECT_EQ(MakeBitmap(img).convertToFormat(QImage::Format_RGB32), target);
}

struct ZoomCase {
    int dstW, dstH;
    int xSrc, ySrc, srcW, srcH;   // ySrc from the bottom
    int probeX, probeY;           // destination pixel
    int srcX, srcTop;             // source pixel it shows, row from the top
};

TEST(KitDrawTest, NearestPixelAtAnyZoom)
{
    // Each expected source pixel is the floor of probe × source size / destination size, plus the
    // source offset. At 70 %, x is 6 × 10 / 7 = 8 and y is 4 × 8 / 5 = 6. In the part cases, ySrc
    // 1 with height 3 covers rows 4 to 6 from the top of the 8, so probe 29 gives 29 × 3 / 30 = 2
    // past column 2 and past row 4.
    const ZoomCase cases[] = {
        {20, 16, 0, 0, 10, 8, 3, 5, 1, 2},    // 200 %
        {20, 16, 0, 0, 10, 8, 19, 15, 9, 7},
        {5, 4, 0, 0, 10, 8, 2, 3, 4, 6},      // 50 %: even pixels
        {30, 30, 2, 1, 3, 3, 0, 0, 2, 4},     // part of the picture, ySrc from the bottom
        {30, 30, 2, 1, 3, 3, 29, 29, 4, 6},
        {7, 5, 0, 0, 10, 8, 6, 4, 8, 6},      // 70 %
    };
    for (const auto& c : cases) {
        CxImage img;
        Numbered(img, 10, 8);
        QImage target(c.dstW, c.dstH, QImage::Format_RGB32);
        target.fill(Qt::black);
        {
            QPainter p(&target);
            ASSERT_TRUE(Stretch(p, img, 0, 0, c.dstW, c.dstH, c.xSrc, c.ySrc, c.srcW, c.srcH));
        }
        EXPECT_EQ(At(target, c.probeX, c.probeY), std::uint32_t(c.srcX << 12 | c.srcTop))
            << c.dstW << "x" << c.dstH << " at " << c.probeX << "," << c.probeY;
    }
}

TEST(KitDrawTest, ClipAndPictureEdgesLimitWhatChanges)
{
    CxImage img;
    Numbered(img, 10, 8);
    QImage target(40, 40, QImage::Format_RGB32);
    target.fill(Qt::black);
    {
        QPainter p(&target);
        // The first stretch zooms the 10 × 8 picture by 4 onto 40 × 32. The clip lets only the 2 ×
        // 2 square at (4, 4) change, and that square shows source pixel (1, 1).
        p.setClipRect(QRect(4, 4, 2, 2));
        ASSERT_TRUE(Stretch(p, img, 0, 0, 40, 32, 0, 0, 10, 8));
        p.setClipping(false);
        // A source rectangle reaching past the picture leaves the rest untouched.
        ASSERT_TRUE(Stretch(p, img, 20, 20, 10, 10, 5, 0, 10, 10));
    }
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(At(target, x, y) != 0, x >= 4 && x < 6 && y >= 4 && y < 6) << x << "," << y;
    EXPECT_EQ(At(target, 4, 4), std::uint32_t(1 << 12 | 1));
    // The second stretch is 1 : 1 from column 5 and bottom row 0 over 10 × 10. Source rows 8 and 9
    // from the bottom lie above the 8-row picture, so target rows 20 and 21 stay black and row 22
    // shows the top row. Target columns from 25 on would need source column 10 or more, so they
    // stay black. Target row 29 shows the bottom row.
    EXPECT_EQ(At(target, 24, 22), std::uint32_t(9 << 12 | 0));
    EXPECT_EQ(At(target, 25, 22), 0u);
    EXPECT_EQ(At(target, 24, 21), 0u);
    EXPECT_EQ(At(target, 20, 29), std::uint32_t(5 << 12 | 7));

    CxImage empty;
    QPainter p(&target);
    // An empty picture and a zero destination width are both refused.
    EXPECT_FALSE(Draw(p, empty, 0, 0));
    EXPECT_FALSE(Stretch(p, img, 0, 0, 0, 5, 0, 0, 10, 8));
}

TEST(KitDrawTest, PalettesAlphaAndTransparentIndex)
{
    CxImage img;
    // Two pixels, red then green, from a two-entry palette.
    kittest::MakeIndexed(img, 4, {0xFF0000, 0x00FF00}, {{0, 1}});
    QImage target(2, 1, QImage::Format_RGB32);
    target.fill(Qt::blue);
    {
        QPainter p(&target);
        ASSERT_TRUE(Draw(p, img, 0, 0));
    }
    EXPECT_EQ(At(target, 0, 0), 0xFF0000u);
    EXPECT_EQ(At(target, 1, 0), 0x00FF00u);

    // Marking index 1 transparent leaves the blue background under the green pixel.
    img.SetTransIndex(1);
    target.fill(Qt::blue);
    {
        QPainter p(&target);
        ASSERT_TRUE(Draw(p, img, 0, 0));
    }
    EXPECT_EQ(At(target, 1, 0), 0x0000FFu);

    CxImage alpha;
    kittest::Make24(alpha, {{0xFFFFFF, 0xFFFFFF}});
    ASSERT_TRUE(alpha.AlphaCreate());
    // Alpha 0 leaves the black target untouched, and alpha 128 blends white about halfway, so red
    // lands within 1 of 128.
    alpha.AlphaSet(0, 0, 0);
    alpha.AlphaSet(1, 0, 128);
    target.fill(Qt::black);
    {
        QPainter p(&target);
        ASSERT_TRUE(Draw(p, alpha, 0, 0));
    }
    EXPECT_EQ(At(target, 0, 0), 0u);
    EXPECT_NEAR(qRed(target.pixel(1, 0)), 128, 1);
}

} // namespace

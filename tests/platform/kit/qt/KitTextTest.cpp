// Text drawn into pictures: placement by its bottom edge, alignment, depths, the background
// box and long texts.
#include "platform/kit/qt/KitText.h"
#include "support/KitPictures.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

namespace {

LOGFONT Font(int height)
{
    // As in a Windows LOGFONT, a negative lfHeight asks for a character height of `height` pixels,
    // and weight 700 is bold.
    LOGFONT lf{};
    lf.lfHeight = -height;
    lf.lfWeight = 700;
    return lf;
}

struct PlaceCase {
    UINT align;
    long x, y;
};

TEST(KitTextTest, BottomEdgeAtYAndLeftOrRightEdgeAtX)
{
    // One left-aligned and one right-aligned placement, each on a fresh white 120 × 60 picture.
    for (const PlaceCase c : {PlaceCase{CxTextInfo::kAlignLeft, 10, 40}, PlaceCase{CxTextInfo::kAlignRight, 110, 50}}) {
        CxImage img;
        kittest::Make24(img, kittest::Grid(60, std::vector<std::uint32_t>(120, 0xFFFFFF)));
        const CxImage before(img);
        CxTextInfo info;
        info.text = QStringLiteral("Hg版权");
        info.lfont = Font(20);
        info.fcolor = RGB(200, 0, 0);
        info.align = c.align;
        ASSERT_TRUE(DrawString(img, c.x, c.y, info));
        const QRect box = kittest::ChangedBox(before, img);
        ASSERT_FALSE(box.isEmpty());
        // Box rows count from the top. The box's bottom must lie less than 12 pixels above y, and
        // its top no more than two font heights (40 pixels) above y.
        EXPECT_LT(box.bottom(), c.y);
        EXPECT_GT(box.bottom(), c.y - 12);
        EXPECT_GE(box.top(), c.y - 2 * 20);
        if (c.align == CxTextInfo::kAlignLeft) {
            // Left alignment must start the ink within 6 pixels right of x; right alignment must
            // end it within 6 pixels left of x.
            EXPECT_GE(box.left(), c.x);
            EXPECT_LT(box.left(), c.x + 6);
        } else {
            EXPECT_LT(box.right(), c.x);
            EXPECT_GT(box.right(), c.x - 6);
        }
        // The darkest text pixel is the text colour.
        int reddest = 0;
        for (const auto& row : kittest::Colours(img))
            for (std::uint32_t v : row)
                if ((v & 0xFFFF) == 0)
                    reddest = std::max(reddest, int(v >> 16));
        EXPECT_EQ(reddest, 200);
    }
}

TEST(KitTextTest, EveryDepthTakesTheText)
{
    for (WORD bpp : {WORD(1), WORD(4), WORD(8), WORD(24)}) {
        CxImage img;
        ASSERT_TRUE(img.Create(80, 30, bpp));
        // Paletted depths get a grey palette with the last index everywhere. At 24 bits each row
        // is 80 × 3 = 240 bytes set to 255.
        if (bpp <= 8) {
            img.SetGrayPalette();
            for (long y = 0; y < 30; ++y)
                for (long x = 0; x < 80; ++x)
                    img.SetPixelIndex(x, y, static_cast<BYTE>(img.GetNumColors() - 1));
        } else {
            for (long y = 0; y < 30; ++y)
                std::fill_n(img.GetBits(y), 240, BYTE(255));
        }
        const CxImage before(img);
        CxTextInfo info;
        info.text = QStringLiteral("WM");
        info.lfont = Font(18);
        // No colour is set, so the test expects black text: more than 20 pixels with green 0, and
        // the depth unchanged.
        ASSERT_TRUE(DrawString(img, 2, 25, info));
        EXPECT_FALSE(kittest::ChangedBox(before, img).isEmpty()) << bpp;
        EXPECT_EQ(img.GetBpp(), bpp);
        int black = 0;
        for (long y = 0; y < 30; ++y)
            for (long x = 0; x < 80; ++x)
                black += img.GetPixelColor(x, y).rgbGreen == 0;
        EXPECT_GT(black, 20) << bpp;
    }
}

TEST(KitTextTest, OpaqueBoxLinesAndLimits)
{
    CxImage img;
    kittest::Make24(img, kittest::Grid(100, std::vector<std::uint32_t>(200, 0x000000)));
    CxTextInfo info;
    // The CRLF splits the text into two lines.
    info.text = QStringLiteral("a\r\nb");
    info.lfont = Font(16);
    info.fcolor = RGB(255, 255, 255);
    info.opaque = 1;
    info.bcolor = RGB(0, 0, 255);
    ASSERT_TRUE(DrawString(img, 0, 90, info));
    const kittest::Grid g = kittest::Colours(img);
    // Grid rows run from the top, so row 89 is the last one above y 90. The scan climbs while the
    // blue box is present, and the box must be more than 32 and less than 64 pixels high.
    EXPECT_EQ(g[89][0] & 0x0000FF, 0xFFu) << "the box reaches the bottom edge";
    int boxTop = 90;
    while (boxTop > 0 && (g[boxTop - 1][0] & 0xFF) != 0)
        --boxTop;
    EXPECT_GT(90 - boxTop, 2 * 16) << "two lines high";
    EXPECT_LT(90 - boxTop, 2 * 16 * 2);

    CxImage before(img);
    info.text = QString(10000, QLatin1Char('x'));
    info.opaque = 0;
    // Ten thousand letters overrun the 200-pixel width, so the changed box must reach the last
    // column, 199.
    ASSERT_TRUE(DrawString(img, 0, 20, info));
    const QRect box = kittest::ChangedBox(before, img);
    EXPECT_EQ(box.right(), 199) << "long text runs off the picture";
    info.text.clear();
    before = img;
    // Empty text changes nothing, a position far outside the picture still succeeds, and an empty
    // picture makes DrawString fail.
    ASSERT_TRUE(DrawString(img, 0, 20, info));
    EXPECT_TRUE(kittest::ChangedBox(before, img).isEmpty());
    info.text = QStringLiteral("x");
    ASSERT_TRUE(DrawString(img, -500, -500, info));
    CxImage empty;
    EXPECT_FALSE(DrawString(empty, 0, 0, info));
}

} // namespace

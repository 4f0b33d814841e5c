/*
 * Checks CxImage's basic contracts. The tests cover scaled JPEG sizes, what a copy, an assignment
 * and Transfer carry over, how Create rounds depths and rejects sizes, zero-filled allocation and
 * exact copies, pixel round trips at each depth, the half-open bottom-up selection box, and
 * truncation of the error text. Each test builds its own pictures. The only shared state is
 * g_calls, which is reset before each callback check.
 */
#include "platform/kit/CxImage.h"
#include "platform/kit/codecs/ImageCodec.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

namespace {

// scale goes to SetJpegScale; step is the value GetScaledSize returns. Scales 0 and 1, and a scale
// that would shrink 3 rows to zero, give step 1 and the size unchanged. Otherwise the size is
// divided down: 1001 / 3 gives 333.
struct ScaledCase {
    BYTE scale;
    int width, height;
    int outWidth, outHeight;
    BYTE step;
};

TEST(CxImageTest, GetScaledSize)
{
    const ScaledCase cases[] = {
        {4, 768, 512, 192, 128, 4}, {0, 768, 512, 768, 512, 1}, {1, 768, 512, 768, 512, 1},
        {8, 100, 3, 100, 3, 1},     {3, 1001, 1001, 333, 333, 3}, {20, 1001, 1001, 50, 50, 20},
        {255, 255, 255, 1, 1, 255},
    };
    for (const auto& c : cases) {
        CxImage image;
        image.SetJpegScale(c.scale);
        int w = -1, h = -1;
        // Both start at -1, so the call must write both outputs.
        EXPECT_EQ(image.GetScaledSize(c.width, c.height, w, h), c.step) << int(c.scale) << " " << c.width;
        EXPECT_EQ(w, c.outWidth);
        EXPECT_EQ(h, c.outHeight);
    }
}

// Returns the running count, so NotifyProgress's result shows how many times the callback ran.
int g_calls = 0;
int CountingProgress(int, int)
{
    return ++g_calls;
}

// Neither a copy nor an assignment inherits bCancel. A copy constructor gets step 10, not src's
// 100, while an assignment keeps its target's 3. Both copy the callback and every codec setting.
TEST(CxImageTest, CopyKeepsItsOwnCancelAndStepButSharesTheCallback)
{
    CxImage src;
    ASSERT_TRUE(src.Create(4, 3, 8, CXIMAGE_FORMAT_PNG));
    src.bCancel = 1;
    src.nProgressStep = 100;
    src.pfnProgress = CountingProgress;
    src.SetEscape(1);
    src.SetJpegQuality(55);
    src.SetJpegScale(8);
    src.SetFrame(2);
    src.SetCodecOption(7, CXIMAGE_FORMAT_TIF);

    CxImage byCtor(src);
    CxImage byAssign;
    byAssign.nProgressStep = 3;
    byAssign = src;
    struct Expect {
        const CxImage* image;
        std::int16_t step;
    } cases[] = {{&byCtor, 10}, {&byAssign, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.image->bCancel, 0);
        EXPECT_EQ(c.image->nProgressStep, c.step);
        EXPECT_EQ(c.image->pfnProgress, &CountingProgress);
        EXPECT_EQ(c.image->GetEscape(), 1);
        EXPECT_EQ(c.image->GetJpegQuality(), 55);
        EXPECT_EQ(c.image->GetJpegScale(), 8);
        EXPECT_EQ(c.image->GetFrame(), 2);
        EXPECT_EQ(c.image->GetCodecOption(CXIMAGE_FORMAT_TIF), 7u);
        EXPECT_EQ(c.image->GetType(), DWORD(CXIMAGE_FORMAT_PNG));
        EXPECT_EQ(c.image->GetWidth(), 4u);
        g_calls = 0;
        EXPECT_EQ(c.image->NotifyProgress(1, 2), 1);
    }
    // With no callback set, NotifyProgress returns 0.
    CxImage plain;
    EXPECT_EQ(plain.NotifyProgress(1, 2), 0);
}

// Depths round up to 1, 4, 8 or 24; 0 gives 1, and 32 gives 24. Rows are padded to 4 bytes: 33
// pixels at 1 bit take 5 bytes, padded to 8; 5 pixels at 24 bits take 15 bytes, padded to 16.
TEST(CxImageTest, CreateRaisesDepthAndRejectsBadSizes)
{
    struct Case {
        DWORD w, h, bpp;
        bool ok;
        WORD bpp2;
        DWORD effWidth;
        DWORD colors;
        const char* error;
    } cases[] = {
        {10, 2, 0, true, 1, 4, 2, ""},          {33, 2, 1, true, 1, 8, 2, ""},
        {3, 2, 2, true, 4, 4, 16, ""},          {9, 2, 5, true, 8, 12, 256, ""},
        {5, 2, 16, true, 24, 16, 0, ""},        {5, 2, 32, true, 24, 16, 0, ""},
        {0, 5, 24, false, 0, 0, 0, "Create : width and height must be greater than zero"},
        {5, 0, 24, false, 0, 0, 0, "Create : width and height must be greater than zero"},
        {0x7FFFFFFF, 0x7FFFFFFF, 24, false, 0, 0, 0, "Can't allocate memory"},
    };
    for (const auto& c : cases) {
        CxImage image;
        EXPECT_EQ(image.Create(c.w, c.h, c.bpp), c.ok) << c.w << "x" << c.h << "x" << c.bpp;
        EXPECT_EQ(image.IsValid(), c.ok);
        EXPECT_STREQ(image.GetLastError(), c.error);
        if (!c.ok)
            continue;
        EXPECT_EQ(image.GetBpp(), c.bpp2);
        EXPECT_EQ(image.GetEffWidth(), c.effWidth);
        EXPECT_EQ(image.GetNumColors(), c.colors);
        EXPECT_EQ(image.GetSize(), std::size_t(c.effWidth) * c.h);
    }
}

// Small pictures live on the heap, large ones in their own mappings; either way a new picture
// is black even where an earlier picture of the same size has just been freed, and a copy holds
// the same bytes.
TEST(CxImageTest, NewPicturesAreBlackAndCopiesExact)
{
    // Sizes run from tiny to large, and three rounds each create a picture just after one of the
    // same size was freed.
    const struct {
        DWORD w, h, bpp;
    } cases[] = {{3, 3, 8}, {300, 200, 24}, {1500, 1000, 24}, {3000, 2000, 24}};
    for (const auto& c : cases) {
        for (int round = 0; round < 3; ++round) {
            CxImage image;
            ASSERT_TRUE(image.Create(c.w, c.h, c.bpp));
            const BYTE* bits = image.GetBits(0);
            EXPECT_EQ(std::count(bits, bits + image.GetSize(), BYTE(0)), std::ptrdiff_t(image.GetSize()))
                << c.w << "x" << c.h << " round " << round;
            for (DWORD i = 0; i < image.GetSize(); ++i)
                image.GetBits(0)[i] = BYTE(i * 7 + round);
            CxImage copy(image);
            ASSERT_EQ(copy.GetSize(), image.GetSize());
            EXPECT_TRUE(std::equal(bits, bits + image.GetSize(), copy.GetBits(0)));
            CxImage shape;
            // This form of Copy must give the same shape with all-zero pixels.
            ASSERT_TRUE(shape.Copy(image, false));
            EXPECT_EQ(std::count(shape.GetBits(0), shape.GetBits(0) + shape.GetSize(), BYTE(0)),
                      std::ptrdiff_t(shape.GetSize()));
        }
    }
}

TEST(CxImageTest, PixelsRoundTripAtEveryDepthAndIgnoreOutside)
{
    for (DWORD bpp : {1u, 4u, 8u, 24u}) {
        CxImage image;
        ASSERT_TRUE(image.Create(13, 5, bpp));
        const DWORD colors = image.GetNumColors();
        for (DWORD i = 0; i < colors; ++i)
            image.SetPaletteColor(BYTE(i), BYTE(i * 7), BYTE(255 - i), BYTE(i * 3));
        // For indexed depths, the expected colour is always a palette entry, so an exact read-back
        // is required. At 1 bit, (1, 0) maps to index 5 mod 2 = 1.
        auto colorAt = [&](long x, long y) {
            if (colors)
                return image.GetPaletteColor(BYTE((x * 5 + y * 3) % colors));
            return RGBQUAD{BYTE(x * 9), BYTE(y * 40), BYTE(x + y), 0};
        };
        for (long y = 0; y < 5; ++y)
            for (long x = 0; x < 13; ++x)
                image.SetPixelColor(x, y, colorAt(x, y));
        const std::vector<BYTE> before(image.GetBits(), image.GetBits() + image.GetSize());
        // Writes one step outside each edge must change no byte.
        for (auto [x, y] : {std::pair{-1L, 0L}, {13L, 0L}, {0L, -1L}, {0L, 5L}})
            image.SetPixelColor(x, y, RGBQUAD{1, 2, 3, 0});
        EXPECT_EQ(std::vector<BYTE>(image.GetBits(), image.GetBits() + image.GetSize()), before) << bpp;
        for (long y = 0; y < 5; ++y)
            for (long x = 0; x < 13; ++x)
                ASSERT_EQ(image.GetPixelColor(x, y, false), colorAt(x, y)) << bpp << " " << x << "," << y;
        // Reading outside the picture returns an all-zero RGBQUAD.
        EXPECT_EQ(image.GetPixelColor(13, 0), RGBQUAD{});
    }
}

TEST(CxImageTest, SelectionBoxIsHalfOpenAndBottomUp)
{
    CxImage image;
    ASSERT_TRUE(image.Create(10, 8, 24));
    EXPECT_TRUE(image.SelectionIsInside(9, 7)) << "no selection: the whole picture";
    EXPECT_FALSE(image.SelectionIsInside(10, 0));
    // The view adds {left, H - top, right, H - bottom} for a top-down rectangle.
    ASSERT_TRUE(image.SelectionAddRect(RECT{2, 8 - 1, 5, 8 - 4}));
    ASSERT_TRUE(image.SelectionAddRect(RECT{7, 2, 9, 1}));
    RECT box;
    image.SelectionGetBox(box);
    // The box is the union of both rectangles, spanning x from 2 to 9 and y from 1 to 7.
    EXPECT_EQ(box, (RECT{2, 7, 9, 1}));
    struct Case {
        long x, y;
        bool inside;
    } cases[] = {{2, 4, true}, {4, 6, true}, {5, 4, false}, {2, 7, false}, {2, 3, false},
                 {7, 1, true}, {8, 1, true}, {9, 1, false}, {7, 2, false}, {-1, 4, false}};
    for (const auto& c : cases)
        EXPECT_EQ(image.SelectionIsInside(c.x, c.y), c.inside) << c.x << "," << c.y;
    CxImage copy(image);
    EXPECT_TRUE(copy.SelectionIsValid());
    CxImage noSelection;
    // A copy made this way leaves the selection behind, while the copy constructor keeps it.
    noSelection.Copy(image, true, false, true);
    EXPECT_FALSE(noSelection.SelectionIsValid());
}

// Transfer moves the pixels, the type and the alpha, and leaves the source empty. The target keeps
// its own bCancel and nProgressStep.
TEST(CxImageTest, TransferMovesPictureAndEmptiesSource)
{
    CxImage from;
    ASSERT_TRUE(from.Create(3, 2, 24, CXIMAGE_FORMAT_JPG));
    from.SetPixelColor(1, 1, RGB(10, 20, 30));
    from.AlphaCreate();
    CxImage to;
    to.bCancel = 1;
    to.nProgressStep = 4;
    ASSERT_TRUE(to.Transfer(from));
    EXPECT_FALSE(from.IsValid());
    EXPECT_FALSE(from.AlphaIsValid());
    EXPECT_EQ(to.GetWidth(), 3u);
    EXPECT_EQ(to.GetType(), DWORD(CXIMAGE_FORMAT_JPG));
    EXPECT_EQ(to.GetPixelColor(1, 1, false), RGBtoRGBQUAD(RGB(10, 20, 30)));
    EXPECT_TRUE(to.AlphaIsValid());
    EXPECT_EQ(to.bCancel, 1);
    EXPECT_EQ(to.nProgressStep, 4);
}

// Longer texts are cut to the first 255 characters.
TEST(CxImageTest, LastErrorKeepsAtMost255Characters)
{
    CxImage image;
    image.SetLastError(std::string(300, 'x'));
    EXPECT_EQ(std::string(image.GetLastError()), std::string(255, 'x'));
}

} // namespace

#include "browser/core/ThumbRules.h"

#include "ThumbTestImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

QString Q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

TEST(ThumbRulesTest, DecodeScaleFollowsTheBox)
{
    struct Case {
        int w, h, boxW, boxH;
        BYTE scale;
    };
    const Case cases[] = {
        {4000, 3000, 120, 90, 20},   // 4000 / 20 = 200 > 120
        {1600, 1200, 120, 90, 8},
        {100, 50, 120, 90, 0},
        {800, 600, 45, 25, 20},      // a folder grid cell: 600 / 20 = 30 > 25
        {480, 360, 120, 90, 0},      // 480 / 4 = 120 is not above the box
        {484, 360, 120, 90, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThumbDecodeScale(c.w, c.h, c.boxW, c.boxH), c.scale) << c.w << "x" << c.h;
}

TEST(ThumbRulesTest, FileThumbnailFitsTheBoxOnItsCanvas)
{
    lxtest::TempDir dir;
    ASSERT_TRUE(lxtest::WritePicture(dir / "wide.jpg", 1600, 1200, RGBQUAD{0, 0, 250, 0}));
    ASSERT_TRUE(lxtest::WritePicture(dir / "small.png", 100, 50, RGBQUAD{0, 250, 0, 0}));
    ASSERT_TRUE(lxtest::WritePicture(dir / "tall.png", 90, 300, RGBQUAD{250, 0, 0, 0}));
    struct Case {
        const char* name;
        int w, h;
        bool ok;
        DWORD tw, th;
    };
    const Case cases[] = {
        {"wide.jpg", 1600, 1200, true, 120, 90},
        {"small.png", 100, 50, true, 100, 50},
        {"tall.png", 90, 300, true, 27, 90},
        {"missing.png", 0, 0, false, 0, 0},
        {"wide.jpg", 70000, 70000, false, 0, 0},   // header claims too many pixels
    };
    for (const Case& c : cases) {
        CImageEx image;
        EXPECT_EQ(MakeFileThumbnail(Q(dir / c.name), c.w, c.h, 120, 90, RGBQUAD{200, 200, 200, 0}, image), c.ok)
            << c.name;
        EXPECT_EQ(image.GetWidth(), c.tw) << c.name;
        EXPECT_EQ(image.GetHeight(), c.th) << c.name;
    }
    CImageEx cancelled;
    cancelled.bCancel.store(1);
    EXPECT_FALSE(MakeFileThumbnail(Q(dir / "wide.jpg"), 1600, 1200, 120, 90, RGBQUAD{}, cancelled));
}

TEST(ThumbRulesTest, FolderPictureCarriesUpToFourPictures)
{
    CxImage folder;
    ASSERT_TRUE(folder.Create(92, 92, 24));
    for (int y = 0; y < 92; ++y)
        for (int x = 0; x < 92; ++x)
            folder.SetPixelColor(x, y, RGBQUAD{255, 255, 255, 0});
    const RGBQUAD red{0, 0, 255, 0};

    lxtest::TempDir dir;
    ASSERT_TRUE(lxtest::WritePicture(dir / "a.jpg", 800, 600, red));
    lxtest::WriteFile(dir / "b.txt", "text");
    for (bool withPictures : {true, false}) {
        CImageEx out;
        MakeFolderThumbnail(Q(dir.path()), folder, 120, 90, withPictures, out);
        ASSERT_EQ(out.GetWidth(), 120u);
        ASSERT_EQ(out.GetHeight(), 90u);
        // The picture is 45 x 33 at x 10, y 16 from the top; the kit counts rows from the bottom.
        const RGBQUAD inside = out.GetPixelColor(10 + 22, 89 - (16 + 16));
        EXPECT_EQ(inside.rgbRed > 200 && inside.rgbBlue < 60, withPictures);
        const RGBQUAD corner = out.GetPixelColor(3, 3);
        EXPECT_GT(corner.rgbBlue, 200);
    }

    // Six pictures: only the first four in name order are placed; the fifth's cell would be
    // below the grid, so the bottom-right cell shows the fourth.
    lxtest::TempDir six;
    const RGBQUAD colours[] = {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0},
                               {0, 255, 255, 0}, {255, 0, 255, 0}, {255, 255, 0, 0}};
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(lxtest::WritePicture(six / (std::string(1, char('a' + i)) + ".png"), 40, 20, colours[i]));
    CImageEx out;
    MakeFolderThumbnail(Q(six.path()), folder, 120, 90, true, out);
    const int cw = 45, ch = 25;
    for (int k = 0; k < 4; ++k) {
        const int x = (cw + 10) * (k % 2) + 10 + cw / 2;
        const int y = (ch + 10) * (k / 2) + 20 + ch / 2;
        const RGBQUAD c = out.GetPixelColor(x, 89 - y);
        EXPECT_EQ(c.rgbBlue, colours[k].rgbBlue) << k;
        EXPECT_EQ(c.rgbGreen, colours[k].rgbGreen) << k;
        EXPECT_EQ(c.rgbRed, colours[k].rgbRed) << k;
    }

    // A box too low for the grid gives the plain picture.
    CImageEx low;
    MakeFolderThumbnail(Q(dir.path()), folder, 40, 30, true, low);
    EXPECT_EQ(low.GetHeight(), 30u);
    EXPECT_GT(low.GetPixelColor(20, 15).rgbBlue, 200);
}

// A picture with transparent parts lies over the folder picture as it would over any
// background: where it is transparent the folder picture shows, not the black its transparent
// pixels hold, and where the folder picture is transparent too the thumbnail stays so, for the
// list to draw the cell's background there.
TEST(ThumbRulesTest, TransparentPicturesLieOverTheFolderPicture)
{
    // Three bands across a 42 x 20 picture: opaque red, half-transparent red, transparent black.
    lxtest::TempDir dir;
    CImageEx picture;
    ASSERT_TRUE(picture.Create(42, 20, 24));
    ASSERT_TRUE(picture.AlphaCreate());
    const BYTE bandAlpha[] = {255, 128, 0};
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 42; ++x) {
            const BYTE a = bandAlpha[x / 14];
            picture.SetPixelColor(x, y, RGBQUAD{0, 0, BYTE(a ? 255 : 0), a}, true);
        }
    ASSERT_TRUE(picture.Save(dir / "clip.png", CXIMAGE_FORMAT_PNG));

    struct Expected {
        BYTE red, green, alpha;
    };
    const struct {
        const char* title;
        BYTE folderAlpha;         // of the whole white folder picture
        Expected bands[3];
    } cases[] = {
        {"over an opaque folder picture", 255, {{255, 0, 255}, {255, 127, 255}, {255, 255, 255}}},
        {"over a transparent folder picture", 0, {{255, 0, 255}, {255, 0, 128}, {0, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        CxImage folder;
        ASSERT_TRUE(folder.Create(92, 92, 24));
        ASSERT_TRUE(folder.AlphaCreate());
        for (int y = 0; y < 92; ++y)
            for (int x = 0; x < 92; ++x)
                folder.SetPixelColor(x, y, RGBQUAD{255, 255, 255, c.folderAlpha}, true);
        CImageEx out;
        MakeFolderThumbnail(Q(dir.path()), folder, 120, 90, true, out);
        ASSERT_EQ(out.GetWidth(), 120u);
        // Cell 0 is 45 x 25: the picture keeps its size at x 11, y 22 from the top.
        for (int band = 0; band < 3; ++band) {
            SCOPED_TRACE(band);
            const int x = 11 + band * 14 + 7, y = 89 - (22 + 10);
            const RGBQUAD got = out.GetPixelColor(x, y);
            const Expected& want = c.bands[band];
            EXPECT_EQ(got.rgbReserved, want.alpha);
            if (want.alpha == 0)
                continue;   // no colour shows where nothing is opaque
            EXPECT_NEAR(got.rgbRed, want.red, 1);
            EXPECT_NEAR(got.rgbGreen, want.green, 1);
        }
    }
}

} // namespace

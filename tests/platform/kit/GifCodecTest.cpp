/*
 * Round-trips paletted and true-colour pictures through the GIF codec under each of its three
 * compression options. Each result is checked against the source and against ImageMagick's reading
 * of the same file, and damaged or cut files must fail. Mixed builds a picture whose thirds stress
 * runs, stripes and noise, and ColourError measures how far a palette-reduced load strays from its
 * source. Each test writes into its own TempDir. Several tests probe with SetEscape(1), which
 * reports frame count and size while leaving the picture invalid.
 */
#include "KitTestSupport.h"

#include "platform/kit/CxImage.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

using namespace kittest;

namespace {

// Wide solid areas, stripes and noise: long runs, table resets and every code width.
CxImage Mixed(DWORD w, DWORD h, DWORD bpp)
{
    // MakePattern supplies the size, depth and palette; every pixel index is overwritten below.
    CxImage image = MakePattern(w, h, bpp);
    // The modulo below keeps each written index inside this palette: at 1 bit, with 2 colours, a
    // middle-third pixel at x = 20 gets 20 / 9 = 2, stored as 0.
    const DWORD colors = image.GetNumColors();
    // A fixed seed makes the noise third identical on every run, so a failing case can be
    // reproduced.
    unsigned seed = 12345;
    for (DWORD y = 0; y < h; ++y)
        for (DWORD x = 0; x < w; ++x) {
            seed = seed * 1103515245 + 12345;
            // The top third is index 1 throughout, the middle third changes every 9 columns, and
            // the bottom third takes bits 16 and up of the linear congruential state.
            const BYTE value = y < h / 3 ? BYTE(1) : y < 2 * h / 3 ? BYTE(x / 9) : BYTE(seed >> 16);
            image.SetPixelIndex(long(x), long(y), BYTE(value % colors));
        }
    return image;
}

TEST(GifCodecTest, EveryCompressionRoundTripsAndConvertReadsIt)
{
    lxtest::TempDir dir;
    struct Case {
        const char* name;
        DWORD bpp;
        DWORD option;
    } cases[] = {
        {"LZW 8 bits", 8, 0},         {"LZW 4 bits", 4, 0},         {"LZW 1 bit", 1, 0},
        {"plain 8 bits", 8, 1},       {"plain 4 bits", 4, 1},       {"plain 1 bit", 1, 1},
        {"runs 8 bits", 8, 2},        {"runs 4 bits", 4, 2},        {"runs 1 bit", 1, 2},
    };
    // Every case overwrites the same out.gif. Options 0, 1 and 2 are the LZW, plain and run
    // encodings named in the cases.
    for (const auto& c : cases) {
        // At 1 and 4 bits, a width of 301 keeps rows from ending on a byte boundary: 37.625 and
        // 150.5 bytes.
        CxImage src = Mixed(301, 203, c.bpp);
        src.SetCodecOption(c.option, CXIMAGE_FORMAT_GIF);
        const auto file = dir / "out.gif";
        ASSERT_TRUE(src.Save(file, CXIMAGE_FORMAT_GIF)) << c.name;
        CxImage back;
        ASSERT_TRUE(back.Load(file, CXIMAGE_FORMAT_GIF)) << c.name << ": " << back.GetLastError();
        EXPECT_EQ(back.GetBpp(), src.GetBpp()) << c.name;
        EXPECT_EQ(ComparePixels(back, src), "") << c.name;
        // ReadWithConvert returns ImageMagick's RGBA decoding, so the encoded file must also be
        // readable by a second decoder.
        EXPECT_EQ(CompareRgba(src, ReadWithConvert(file, 301, 203)), "") << c.name;
    }
}

TEST(GifCodecTest, RunsAreSmallerThanPlainCodes)
{
    CxImage solid;
    ASSERT_TRUE(solid.Create(400, 300, 8));
    std::vector<BYTE> plain, runs;
    solid.SetCodecOption(1, CXIMAGE_FORMAT_GIF);
    ASSERT_TRUE(solid.Encode(plain, CXIMAGE_FORMAT_GIF));
    solid.SetCodecOption(2, CXIMAGE_FORMAT_GIF);
    ASSERT_TRUE(solid.Encode(runs, CXIMAGE_FORMAT_GIF));
    // Runs must beat plain codes by more than a factor of 20: plain output of 130000 bytes leaves
    // runs under 6500.
    EXPECT_LT(runs.size() * 20, plain.size());
}

TEST(GifCodecTest, TrueColourAndTransparencyAreWritten)
{
    lxtest::TempDir dir;
    CxImage few = MakePattern(40, 30, 24);
    // Colours come from x % 4 and y % 3, so the picture has at most 12 of them, which fits one
    // palette; hence tolerance 0 for this case.
    for (long y = 0; y < 30; ++y)
        for (long x = 0; x < 40; ++x)
            few.SetPixelColor(x, y, RGB(BYTE(x % 4 * 60), BYTE(y % 3 * 100), 7));
    // A 24-bit pattern may hold more colours than a palette, hence the tolerance of 26 per channel
    // in its case.
    CxImage many = MakePattern(64, 64, 24);
    CxImage holes = few;
    holes.AlphaCreate();
    // One pixel is made fully transparent; the GIF must carry it as the transparent index.
    holes.AlphaSet(3, 4, 0);
    CxImage indexed = MakePattern(16, 8, 8);
    // Marking palette index 3 transparent is the other route to a transparent index, for a picture
    // that is already paletted.
    indexed.SetTransIndex(3);
    struct Case {
        const char* name;
        const CxImage* image;
        int tolerance;
        bool transparent;
    } cases[] = {{"few colours", &few, 0, false},
                 {"many colours", &many, 26, false},
                 {"alpha plane", &holes, 0, true},
                 {"transparent index", &indexed, 0, true}};
    for (const auto& c : cases) {
        const auto file = dir / "t.gif";
        ASSERT_TRUE(c.image->Save(file, CXIMAGE_FORMAT_GIF)) << c.name;
        CxImage back;
        ASSERT_TRUE(back.Load(file, CXIMAGE_FORMAT_GIF)) << c.name;
        EXPECT_LE(back.GetBpp(), 8) << c.name;
        // Only the two transparent cases may come back with a transparent index; the opaque ones
        // must not get one.
        EXPECT_EQ(back.GetTransIndex() >= 0, c.transparent) << c.name;
        if (c.image == &holes) {
            EXPECT_EQ(back.GetPixelIndex(3, 4), back.GetTransIndex());
            // The hole comes back with the transparent entry's colour, which need not be the
            // source's, so the source colour is copied in before the comparison of every pixel.
            back.SetPixelColor(3, 4, c.image->GetPixelColor(3, 4, false));
        }
        EXPECT_EQ(ComparePixels(back, *c.image, c.tolerance), "") << c.name;
    }
}

// Mean and largest difference per channel over the pixels that are not transparent in `back`.
std::pair<double, int> ColourError(const CxImage& back, const CxImage& src)
{
    double sum = 0;
    int largest = 0, count = 0;
    for (long y = 0; y < long(src.GetHeight()); ++y)
        for (long x = 0; x < long(src.GetWidth()); ++x) {
            // Pixels decoded as the transparent index have no meaningful colour and are left out
            // of both mean and maximum.
            if (back.GetTransIndex() >= 0 && back.GetPixelIndex(x, y) == back.GetTransIndex())
                continue;
            const RGBQUAD a = back.GetPixelColor(x, y, false), b = src.GetPixelColor(x, y, false);
            // Each channel difference counts on its own, so count ends at three times the number
            // of compared pixels.
            for (const int d : {a.rgbRed - b.rgbRed, a.rgbGreen - b.rgbGreen, a.rgbBlue - b.rgbBlue}) {
                sum += std::abs(d);
                largest = std::max(largest, std::abs(d));
                ++count;
            }
        }
    // With every pixel transparent, count stays 0 and the mean is 0 instead of a division by zero.
    return {count ? sum / count : 0, largest};
}

// More colours than a GIF palette holds: the palette is built from the picture's own colours,
// so a picture of a few hundred close shades keeps them almost exactly (a fixed colour cube is
// off by about a dozen levels on average there), and transparent pixels stay transparent.
TEST(GifCodecTest, ManyColoursAreReducedToThePicturesOwnPalette)
{
    lxtest::TempDir dir;
    CxImage shades;
    ASSERT_TRUE(shades.Create(320, 40, 24));
    for (long y = 0; y < 40; ++y)
        for (long x = 0; x < 320; ++x)
            shades.SetPixelColor(x, y, RGB(BYTE(x * 255 / 319), BYTE(60 + x * 100 / 319), BYTE(40 + y)));
    CxImage holes = shades;
    holes.AlphaCreate();
    for (long x = 0; x < 320; x += 3)
        holes.AlphaSet(x, x % 40, 0);
    struct Case {
        const char* name;
        const CxImage* image;
        double meanError;
        int largestError;
    } cases[] = {{"close shades", &shades, 2.0, 4}, {"shades with holes", &holes, 2.0, 4}};
    for (const auto& c : cases) {
        for (const DWORD option : {0u, 1u, 2u}) {
            // A fresh copy per option, so each save starts from the untouched 24-bit source.
            CxImage src = *c.image;
            src.SetCodecOption(option, CXIMAGE_FORMAT_GIF);
            const auto file = dir / "many.gif";
            ASSERT_TRUE(src.Save(file, CXIMAGE_FORMAT_GIF)) << c.name << ": " << src.GetLastError();
            // The palette reduction must work on its own copy: the caller's picture stays 24-bit,
            // with its pixels in place.
            EXPECT_TRUE(src.GetBits(0) != nullptr && src.GetBpp() == 24) << "the saved picture is left alone";
            CxImage back;
            ASSERT_TRUE(back.Load(file, CXIMAGE_FORMAT_GIF)) << c.name;
            EXPECT_EQ(back.GetBpp(), 8) << c.name;
            const auto [mean, largest] = ColourError(back, *c.image);
            EXPECT_LE(mean, c.meanError) << c.name << " option " << option;
            EXPECT_LE(largest, c.largestError) << c.name << " option " << option;
            if (c.image->AlphaIsValid()) {
                // Without a transparent index the per-pixel check below would mean nothing, so the
                // case stops here.
                ASSERT_GE(back.GetTransIndex(), 0) << c.name;
                // Alpha below 128 must map to the transparent index, and 128 or more to an opaque
                // entry; both directions are checked per pixel.
                for (long y = 0; y < long(back.GetHeight()); ++y)
                    for (long x = 0; x < long(back.GetWidth()); ++x)
                        EXPECT_EQ(back.GetPixelIndex(x, y) == back.GetTransIndex(), c.image->AlphaGet(x, y) < 128)
                            << c.name << " at " << x << "," << y;
            }
            // ImageMagick reads the same colours, and holes exactly where the alpha plane had them.
            const std::vector<BYTE> rgba = ReadWithConvert(file, back.GetWidth(), back.GetHeight());
            // Four bytes per pixel, red, green, blue and alpha, for the whole picture.
            ASSERT_EQ(rgba.size(), std::size_t(back.GetWidth()) * back.GetHeight() * 4) << c.name;
            int wrong = 0;
            for (long y = 0; y < long(back.GetHeight()); ++y)
                for (long x = 0; x < long(back.GetWidth()); ++x) {
                    // ImageMagick's rows run top down while GetPixelColor and AlphaGet count from
                    // the bottom, so buffer row y is picture row height - 1 - y. In this 40-row
                    // picture, buffer row 0 is picture row 39.
                    const BYTE* p = &rgba[(std::size_t(y) * back.GetWidth() + std::size_t(x)) * 4];
                    const bool hole = c.image->AlphaIsValid() && c.image->AlphaGet(x, long(back.GetHeight()) - 1 - y) < 128;
                    const RGBQUAD q = back.GetPixelColor(x, long(back.GetHeight()) - 1 - y, false);
                    // A hole must read fully transparent whatever its colour; any other pixel must
                    // be opaque and match this codec's own decoded colour exactly.
                    wrong += hole ? p[3] != 0 : p[3] != 255 || p[0] != q.rgbRed || p[1] != q.rgbGreen || p[2] != q.rgbBlue;
                }
            EXPECT_EQ(wrong, 0) << c.name << " option " << option;
        }
    }
}

TEST(GifCodecTest, EveryFrameOfAnAnimationMatchesConvertsComposition)
{
    lxtest::TempDir dir;
    const auto file = dir / "anim.gif";
    // ImageMagick builds a 20 by 10 animation of five frames. Smaller frames are placed by -repage
    // offsets with differing disposals, so later frames depend on how earlier ones were cleared.
    ASSERT_TRUE(Convert({"-delay", "20", "-dispose", "None", "-size", "20x10", "xc:red",
                         "(", "-size", "8x4", "xc:blue", "-repage", "+3+2", "-dispose", "Background", ")",
                         "(", "-size", "5x5", "xc:green", "-repage", "+10+3", "-dispose", "Previous", ")",
                         "(", "-size", "6x6", "xc:none", "-fill", "purple", "-draw", "point 2,2", "-repage", "+12+1", ")",
                         "(", "-delay", "7", "-size", "4x4", "xc:yellow", "-repage", "+1+1", ")",
                         "-loop", "0", file.string()}));
    // -coalesce renders each frame onto the full canvas as a viewer shows it, giving the expected
    // pixels of all five frames back to back.
    ASSERT_TRUE(Convert({file.string(), "-coalesce", "-depth", "8", "rgba:" + (dir / "all.rgba").string()}));
    const auto all = ReadBytes(dir / "all.rgba");
    // Each coalesced frame is 20 x 10 pixels of 4 bytes: 800 bytes.
    const std::size_t frameBytes = 20 * 10 * 4;
    ASSERT_EQ(all.size(), frameBytes * 5);
    for (long frame = 0; frame < 5; ++frame) {
        CxImage image;
        // The frame index must be set before Load. The result must equal the composed frame,
        // including whatever the earlier frames' disposals leave.
        image.SetFrame(frame);
        ASSERT_TRUE(image.Load(file, CXIMAGE_FORMAT_GIF)) << frame << ": " << image.GetLastError();
        EXPECT_EQ(image.GetNumFrames(), 5);
        EXPECT_EQ(image.GetWidth(), 20u);
        // Only the last frame was given -delay 7; the others keep 20.
        EXPECT_EQ(image.GetFrameDelay(), frame == 4 ? 7u : 20u) << frame;
        const std::vector<BYTE> expected(all.begin() + long(frame * frameBytes), all.begin() + long((frame + 1) * frameBytes));
        EXPECT_EQ(CompareRgba(image, expected, 0, image.AlphaIsValid()), "") << "frame " << frame;
    }
    CxImage beyond;
    // Frames count from 0, so 5 is one past the last.
    beyond.SetFrame(5);
    EXPECT_FALSE(beyond.Load(file, CXIMAGE_FORMAT_GIF));
    EXPECT_STREQ(beyond.GetLastError(), "GIF: no such frame");
    CxImage probe;
    // With escape 1, Load reports the frame count and width but leaves the picture invalid.
    probe.SetEscape(1);
    ASSERT_TRUE(probe.Load(file, CXIMAGE_FORMAT_GIF));
    EXPECT_EQ(probe.GetNumFrames(), 5);
    EXPECT_EQ(probe.GetWidth(), 20u);
    EXPECT_FALSE(probe.IsValid());
}

TEST(GifCodecTest, ReadsInterlacedFilesFromConvert)
{
    lxtest::TempDir dir;
    const CxImage src = Mixed(37, 29, 8);
    // ImageMagick writes the rows in interlaced order with no alpha, so this codec must put the
    // rows back in place itself.
    ASSERT_TRUE(WriteWithConvert(src, dir / "i.gif", {"-alpha", "off", "-interlace", "GIF"}));
    CxImage image;
    ASSERT_TRUE(image.Load(dir / "i.gif", CXIMAGE_FORMAT_GIF)) << image.GetLastError();
    EXPECT_EQ(CompareRgba(image, ReadWithConvert(dir / "i.gif", 37, 29)), "");
}

// A file cut in its second frame keeps its first: the probe counts the whole frames only, the
// first loads, the cut one is refused. Cut in its only frame, the file is refused.
TEST(GifCodecTest, WholeFramesBeforeACutOneAreKept)
{
    lxtest::TempDir dir;
    const CxImage first = Mixed(40, 30, 8), second = MakePattern(40, 30, 8);
    ASSERT_TRUE(first.SaveFrames(dir / "two.gif", {&second}, CXIMAGE_FORMAT_GIF)) << first.GetLastError();
    const std::string two = lxtest::ReadFile(dir / "two.gif");
    // Dropping the last 40 bytes cuts into the second frame and leaves the first whole.
    lxtest::WriteFile(dir / "cut.gif", two.substr(0, two.size() - 40));
    CxImage probe;
    probe.SetEscape(1);
    ASSERT_TRUE(probe.Load(dir / "cut.gif", CXIMAGE_FORMAT_GIF)) << probe.GetLastError();
    EXPECT_EQ(probe.GetNumFrames(), 1);
    CxImage kept;
    ASSERT_TRUE(kept.Load(dir / "cut.gif", CXIMAGE_FORMAT_GIF)) << kept.GetLastError();
    EXPECT_EQ(kept.GetNumFrames(), 1);
    EXPECT_EQ(ComparePixels(kept, first), "");
    CxImage lost;
    lost.SetFrame(1);
    EXPECT_FALSE(lost.Load(dir / "cut.gif", CXIMAGE_FORMAT_GIF));

    std::vector<BYTE> one;
    ASSERT_TRUE(first.Encode(one, CXIMAGE_FORMAT_GIF));
    CxImage none;
    // A one-frame file cut the same way has no whole frame left, so decoding fails instead of
    // returning a partial picture.
    EXPECT_FALSE(none.Decode(one.data(), one.size() - 40, CXIMAGE_FORMAT_GIF));
}

TEST(GifCodecTest, BrokenFilesFailWithoutHarm)
{
    lxtest::TempDir dir;
    std::vector<BYTE> good;
    ASSERT_TRUE(Mixed(64, 64, 8).Encode(good, CXIMAGE_FORMAT_GIF));
    const std::string whole(good.begin(), good.end());
    std::string huge = whole;
    huge.replace(6, 4, std::string("\xFF\xFF\xFF\xFF", 4));
    // Large sizes replace both the screen size after the six-byte signature and the first frame's
    // size, while the compressed data stays small. The test places the frame's size field after
    // the 7-byte screen descriptor, a 768-byte global palette, and the descriptor's separator and
    // position.
    std::string hugeFrame = whole.substr(0, 6) + std::string("\x00\x10\x00\x10", 4) + whole.substr(10);
    hugeFrame.replace(6 + 7 + 768 + 5, 4, std::string("\x00\x10\x00\x10", 4));
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"not GIF", "GIF"},
        {"header only", whole.substr(0, 13)},
        {"cut in the frame", whole.substr(0, whole.size() / 2)},
        {"no frame", whole.substr(0, 13 + 768) + ";"},
        {"huge frame from few bytes", hugeFrame},
    };
    // "header only" keeps the 6-byte signature and 7-byte screen descriptor. "no frame" adds the
    // 768-byte palette, then the ';' trailer, so no image is found.
    for (const auto& c : cases) {
        lxtest::WriteFile(dir / "bad.gif", c.bytes);
        CxImage image;
        // The picture exists beforehand so that a failing load can be seen to leave it unchanged.
        ASSERT_TRUE(image.Create(2, 2, 24));
        EXPECT_FALSE(image.Load(dir / "bad.gif", CXIMAGE_FORMAT_GIF)) << c.name;
        // rfind from position 0 matches only at the start, so the message must begin with "GIF: ".
        EXPECT_EQ(std::string(image.GetLastError()).rfind("GIF: ", 0), 0u) << c.name << ": " << image.GetLastError();
        EXPECT_EQ(image.GetWidth(), 2u) << c.name;
    }
}

} // namespace

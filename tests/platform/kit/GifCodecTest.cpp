#include "KitTestSupport.h"

#include "platform/kit/CxImage.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace kittest;

namespace {

// Wide solid areas, stripes and noise: long runs, table resets and every code width.
CxImage Mixed(DWORD w, DWORD h, DWORD bpp)
{
    CxImage image = MakePattern(w, h, bpp);
    const DWORD colors = image.GetNumColors();
    unsigned seed = 12345;
    for (DWORD y = 0; y < h; ++y)
        for (DWORD x = 0; x < w; ++x) {
            seed = seed * 1103515245 + 12345;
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
    for (const auto& c : cases) {
        CxImage src = Mixed(301, 203, c.bpp);
        src.SetCodecOption(c.option, CXIMAGE_FORMAT_GIF);
        const auto file = dir / "out.gif";
        ASSERT_TRUE(src.Save(file, CXIMAGE_FORMAT_GIF)) << c.name;
        CxImage back;
        ASSERT_TRUE(back.Load(file, CXIMAGE_FORMAT_GIF)) << c.name << ": " << back.GetLastError();
        EXPECT_EQ(back.GetBpp(), src.GetBpp()) << c.name;
        EXPECT_EQ(ComparePixels(back, src), "") << c.name;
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
    EXPECT_LT(runs.size() * 20, plain.size());
}

TEST(GifCodecTest, TrueColourAndTransparencyAreWritten)
{
    lxtest::TempDir dir;
    CxImage few = MakePattern(40, 30, 24);
    for (long y = 0; y < 30; ++y)
        for (long x = 0; x < 40; ++x)
            few.SetPixelColor(x, y, RGB(BYTE(x % 4 * 60), BYTE(y % 3 * 100), 7));
    CxImage many = MakePattern(64, 64, 24);
    CxImage holes = few;
    holes.AlphaCreate();
    holes.AlphaSet(3, 4, 0);
    CxImage indexed = MakePattern(16, 8, 8);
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
        EXPECT_EQ(back.GetTransIndex() >= 0, c.transparent) << c.name;
        if (c.image == &holes) {
            EXPECT_EQ(back.GetPixelIndex(3, 4), back.GetTransIndex());
            back.SetPixelColor(3, 4, c.image->GetPixelColor(3, 4, false));
        }
        EXPECT_EQ(ComparePixels(back, *c.image, c.tolerance), "") << c.name;
    }
}

TEST(GifCodecTest, EveryFrameOfAnAnimationMatchesConvertsComposition)
{
    lxtest::TempDir dir;
    const auto file = dir / "anim.gif";
    ASSERT_TRUE(Convert({"-delay", "20", "-dispose", "None", "-size", "20x10", "xc:red",
                         "(", "-size", "8x4", "xc:blue", "-repage", "+3+2", "-dispose", "Background", ")",
                         "(", "-size", "5x5", "xc:green", "-repage", "+10+3", "-dispose", "Previous", ")",
                         "(", "-size", "6x6", "xc:none", "-fill", "purple", "-draw", "point 2,2", "-repage", "+12+1", ")",
                         "(", "-delay", "7", "-size", "4x4", "xc:yellow", "-repage", "+1+1", ")",
                         "-loop", "0", file.string()}));
    ASSERT_TRUE(Convert({file.string(), "-coalesce", "-depth", "8", "rgba:" + (dir / "all.rgba").string()}));
    const auto all = ReadBytes(dir / "all.rgba");
    const std::size_t frameBytes = 20 * 10 * 4;
    ASSERT_EQ(all.size(), frameBytes * 5);
    for (long frame = 0; frame < 5; ++frame) {
        CxImage image;
        image.SetFrame(frame);
        ASSERT_TRUE(image.Load(file, CXIMAGE_FORMAT_GIF)) << frame << ": " << image.GetLastError();
        EXPECT_EQ(image.GetNumFrames(), 5);
        EXPECT_EQ(image.GetWidth(), 20u);
        EXPECT_EQ(image.GetFrameDelay(), frame == 4 ? 7u : 20u) << frame;
        const std::vector<BYTE> expected(all.begin() + long(frame * frameBytes), all.begin() + long((frame + 1) * frameBytes));
        EXPECT_EQ(CompareRgba(image, expected, 0, image.AlphaIsValid()), "") << "frame " << frame;
    }
    CxImage beyond;
    beyond.SetFrame(5);
    EXPECT_FALSE(beyond.Load(file, CXIMAGE_FORMAT_GIF));
    EXPECT_STREQ(beyond.GetLastError(), "GIF: no such frame");
    CxImage probe;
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
    ASSERT_TRUE(WriteWithConvert(src, dir / "i.gif", {"-alpha", "off", "-interlace", "GIF"}));
    CxImage image;
    ASSERT_TRUE(image.Load(dir / "i.gif", CXIMAGE_FORMAT_GIF)) << image.GetLastError();
    EXPECT_EQ(CompareRgba(image, ReadWithConvert(dir / "i.gif", 37, 29)), "");
}

TEST(GifCodecTest, BrokenFilesFailWithoutHarm)
{
    lxtest::TempDir dir;
    std::vector<BYTE> good;
    ASSERT_TRUE(Mixed(64, 64, 8).Encode(good, CXIMAGE_FORMAT_GIF));
    const std::string whole(good.begin(), good.end());
    std::string huge = whole;
    huge.replace(6, 4, std::string("\xFF\xFF\xFF\xFF", 4));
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
    for (const auto& c : cases) {
        lxtest::WriteFile(dir / "bad.gif", c.bytes);
        CxImage image;
        ASSERT_TRUE(image.Create(2, 2, 24));
        EXPECT_FALSE(image.Load(dir / "bad.gif", CXIMAGE_FORMAT_GIF)) << c.name;
        EXPECT_EQ(std::string(image.GetLastError()).rfind("GIF: ", 0), 0u) << c.name << ": " << image.GetLastError();
        EXPECT_EQ(image.GetWidth(), 2u) << c.name;
    }
}

} // namespace

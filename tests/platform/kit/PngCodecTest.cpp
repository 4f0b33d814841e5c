/*
 * Tests the PNG codec against the file format and against ImageMagick's convert. Pictures saved at
 * each depth, with and without alpha and interlacing, must load back pixel for pixel and read the
 * same in convert. Files that convert writes must load with the expected depth and alpha. Other
 * tests cover a palette's transparent index, a palette with graded transparency, the memory used
 * by an interlaced decode, the header-only probe, and broken files. A broken file must fail with a
 * PNG error and leave the target picture untouched.
 */
#include "KitTestSupport.h"

#include "platform/kit/CxImage.h"
#include "support/LargeFiles.h"
#include "support/Sanitizers.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

using namespace kittest;

namespace {

TEST(PngCodecTest, OwnFilesRoundTripExactlyAndConvertReadsThem)
{
    lxtest::TempDir dir;
    struct Case {
        const char* name;
        CxImage image;
        // The option must reappear as the file's interlace byte, so 0 writes a plain file and 1 an
        // interlaced one. The alpha field says whether the loaded picture must carry an alpha
        // plane.
        DWORD option;
        bool alpha;
    } cases[] = {
        {"1 bit", MakePattern(19, 7, 1), 0, false},
        {"4 bits", MakePattern(19, 7, 4), 0, false},
        {"8 bits", MakePattern(19, 7, 8), 0, false},
        {"grey", MakePattern(19, 7, 8, true), 0, false},
        {"true colour", MakePattern(19, 7, 24), 0, false},
        {"alpha", WithAlpha(MakePattern(19, 7, 24)), 0, true},
        {"interlaced", MakePattern(19, 7, 24), 1, false},
        {"interlaced alpha", WithAlpha(MakePattern(19, 7, 8)), 1, true},
        {"interlaced true colour alpha", WithAlpha(MakePattern(19, 7, 24)), 1, true},
    };
    for (auto& c : cases) {
        c.image.SetCodecOption(c.option, CXIMAGE_FORMAT_PNG);
        const auto file = dir / "out.png";
        ASSERT_TRUE(c.image.Save(file, CXIMAGE_FORMAT_PNG)) << c.image.GetLastError();
        // Byte 28 is the interlace method of the header chunk. It comes after 8 signature bytes, 4
        // length and 4 type bytes, 8 bytes of width and height, and the bit depth, colour type,
        // compression and filter bytes.
        EXPECT_EQ(ReadBytes(file)[28], c.option) << c.name << ": interlace byte of the header";
        CxImage back;
        ASSERT_TRUE(back.Load(file, CXIMAGE_FORMAT_PNG)) << back.GetLastError();
        EXPECT_EQ(back.AlphaIsValid(), c.alpha) << c.name;
        EXPECT_EQ(CompareRgba(back, ToRgba(c.image), 0, true), "") << c.name;
        // A picture with alpha has its depth left unchecked; only the pixels and alpha are held to
        // the source.
        if (!c.alpha) {
            EXPECT_EQ(back.GetBpp(), c.image.GetBpp()) << c.name;
        }
        // Convert's reading of the same file must match the saved picture exactly, alpha included.
        EXPECT_EQ(CompareRgba(c.image, ReadWithConvert(file, 19, 7), 0, true), "") << c.name;
    }
}

// An interlaced picture with alpha is put together pass by pass in the picture itself: its
// 16 MB of colour and alpha, and a row, not a second copy of every row as libpng gives them.
TEST(PngCodecTest, InterlacedAlphaCostsThePictureAlone)
{
    constexpr DWORD kSide = 2048;
    CxImage image = WithAlpha(MakePattern(kSide, kSide, 24));
    image.SetCodecOption(1, CXIMAGE_FORMAT_PNG);
    std::vector<BYTE> bytes;
    ASSERT_TRUE(image.Encode(bytes, CXIMAGE_FORMAT_PNG)) << image.GetLastError();

    CxImage back;
    // Growth is the peak after the reset less what was held before decoding, so the encoded bytes
    // and the source picture are not counted.
    const std::uint64_t before = lxtest::MemoryKb();
    lxtest::ResetPeakMemory();
    ASSERT_TRUE(back.Decode(bytes.data(), bytes.size(), CXIMAGE_FORMAT_PNG)) << back.GetLastError();
    const std::uint64_t growthKb = lxtest::PeakMemoryKb() - before;
    EXPECT_EQ(CompareRgba(back, ToRgba(image), 0, true), "");
    // AddressSanitizer keeps freed blocks aside, which grows the process beyond what it holds.
    if (!lxtest::kUnderAddressSanitizer) {
        // The bound is the picture's 2048 × 2048 × 4 bytes (three of colour, one of alpha), 16 MB,
        // plus 8 MB of slack: 25165824 / 1024 = 24576 kB.
        EXPECT_LT(growthKb, (kSide * kSide * 4 + (8u << 20)) / 1024) << "kB beyond the 16 MB picture";
    }
}

TEST(PngCodecTest, TransparentIndexSurvives)
{
    CxImage image = MakePattern(9, 4, 8);
    // Index 5 is marked transparent, and it must come back as that same index rather than as an
    // alpha plane.
    image.SetTransIndex(5);
    std::vector<BYTE> bytes;
    ASSERT_TRUE(image.Encode(bytes, CXIMAGE_FORMAT_PNG));
    CxImage back;
    ASSERT_TRUE(back.Decode(bytes.data(), bytes.size(), CXIMAGE_FORMAT_PNG));
    EXPECT_EQ(back.GetTransIndex(), 5);
    EXPECT_FALSE(back.AlphaIsValid());
}

TEST(PngCodecTest, PaletteWithGradedTransparencyGetsAnAlphaPlane)
{
    CxImage image;
    ASSERT_TRUE(image.Load(LUMRIX_SOURCE_DIR "/tests/fixtures/png-palette-partial-alpha.png", CXIMAGE_FORMAT_PNG));
    EXPECT_EQ(image.GetBpp(), 8);
    ASSERT_TRUE(image.AlphaIsValid());
    // Alpha of each palette index as the fixture stores it.
    const BYTE alphaOfIndex[] = {0, 128, 255, 255};
    for (long y = 0; y < 2; ++y)
        for (long x = 0; x < 4; ++x) {
            // Picture rows count from the bottom, so the fixture's two rows swap. At y 1 (the
            // file's top row) the index is x mod 4, and at y 0 it is (x + 1) mod 4. For example, x
            // 3, y 0 gives index 0 and alpha 0.
            const int index = (x + (1 - y)) % 4;   // the file's rows run top-down
            EXPECT_EQ(image.GetPixelIndex(x, y), index);
            EXPECT_EQ(image.AlphaGet(x, y), alphaOfIndex[index]) << x << "," << y;
        }
}

TEST(PngCodecTest, ReadsWhatConvertWrites)
{
    lxtest::TempDir dir;
    struct Case {
        const char* name;
        bool alphaSource;
        std::vector<std::string> args;
        // The depth the loaded picture must have: 2-bit and 16-bit grey come back at 8 bits, and
        // 16-bit colour comes back at 24.
        WORD bpp;
        bool alpha;
    } cases[] = {
        {"palette", false, {"-alpha", "off", "png8:"}, 8, false},
        {"palette with a transparent entry", true, {"-colors", "64", "png8:"}, 8, false},
        {"1-bit grey", false, {"-alpha", "off", "-type", "bilevel", "png:"}, 1, false},
        {"2-bit grey", false, {"-alpha", "off", "-colorspace", "gray", "-depth", "2", "png:"}, 8, false},
        {"16-bit grey", false, {"-alpha", "off", "-colorspace", "gray", "-depth", "16", "png:"}, 8, false},
        {"grey with alpha", true, {"-colorspace", "gray", "png:"}, 8, true},
        {"RGB 16", false, {"-alpha", "off", "png48:"}, 24, false},
        {"RGBA", true, {"png32:"}, 24, true},
        {"RGBA 16", true, {"png64:"}, 24, true},
        {"interlaced RGBA", true, {"-interlace", "PNG", "png32:"}, 24, true},
        {"interlaced palette", false, {"-alpha", "off", "-interlace", "PNG", "png8:"}, 8, false},
    };
    for (const auto& c : cases) {
        CxImage src = MakePattern(33, 21, 24);
        if (c.alphaSource)
            src = WithAlpha(src);
        const auto file = dir / "in.png";
        // The last argument is a convert format prefix such as png8:, which is joined to the
        // output path; the options before it are kept as they are.
        std::vector<std::string> args(c.args.begin(), c.args.end() - 1);
        args.push_back(c.args.back() + file.string());
        ASSERT_TRUE(WriteWithConvert(src, dir / "src.png", {}));
        // The source file is put first, so convert runs as source, options, then prefix:in.png.
        args.insert(args.begin(), (dir / "src.png").string());
        ASSERT_TRUE(Convert(args)) << c.name;
        CxImage image;
        ASSERT_TRUE(image.Load(file, CXIMAGE_FORMAT_PNG)) << c.name << ": " << image.GetLastError();
        EXPECT_EQ(image.GetBpp(), c.bpp) << c.name;
        EXPECT_EQ(image.AlphaIsValid(), c.alpha) << c.name;
        // Convert's own reading is the reference, with 1 of tolerance per channel, and alpha is
        // compared only where the load gives an alpha plane.
        EXPECT_EQ(CompareRgba(image, ReadWithConvert(file, 33, 21), 1, c.alpha), "") << c.name;
        // A transparent source that ends up as a palette without an alpha plane must keep its
        // transparency as a transparent index.
        if (c.alphaSource && !c.alpha) {
            EXPECT_GE(image.GetTransIndex(), 0) << c.name;
        }
    }
}

TEST(PngCodecTest, ProbeThenLoad)
{
    lxtest::TempDir dir;
    ASSERT_TRUE(WithAlpha(MakePattern(77, 11, 24)).Save(dir / "p.png", CXIMAGE_FORMAT_PNG));
    CxImage image;
    // With escape 1 the load reports width, height and a depth of 32 for this alpha picture but
    // holds no pixels. Setting it back to 0 lets the same object load fully.
    image.SetEscape(1);
    ASSERT_TRUE(image.Load(dir / "p.png", CXIMAGE_FORMAT_PNG));
    EXPECT_EQ(image.GetWidth(), 77u);
    EXPECT_EQ(image.GetHeight(), 11u);
    EXPECT_EQ(image.GetBpp(), 32);
    EXPECT_FALSE(image.IsValid());
    image.SetEscape(0);
    ASSERT_TRUE(image.Load(dir / "p.png", CXIMAGE_FORMAT_PNG));
    EXPECT_TRUE(image.AlphaIsValid());
}

TEST(PngCodecTest, BrokenFilesFailWithoutHarm)
{
    lxtest::TempDir dir;
    std::vector<BYTE> good;
    ASSERT_TRUE(MakePattern(64, 64, 24).Encode(good, CXIMAGE_FORMAT_PNG));
    const std::string whole(good.begin(), good.end());
    std::string badCrc = whole;
    badCrc[29] ^= 0x55;   // last byte of the header chunk
    // The first 33 bytes are the signature and the whole header chunk (8 + 8 + 13 data + 4
    // checksum). Offsets 16 to 23 are its width and height, which are overwritten with large
    // values while the old checksum stays.
    std::string huge = whole.substr(0, 33);
    huge.replace(16, 8, std::string("\x00\x00\x30\x00\x00\x00\x30\x00", 8));
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"not PNG", "\x89PNX\r\n\x1a\n rest", "PNG: not a PNG file"},
        {"signature only", whole.substr(0, 8), "PNG: file truncated"},
        {"cut in the data", whole.substr(0, whole.size() / 2), "PNG: "},
        {"bad checksum", badCrc, "PNG: "},
        {"huge claim", huge, "PNG: "},
    };
    for (const auto& c : cases) {
        lxtest::WriteFile(dir / "bad.png", c.bytes);
        CxImage image;
        // This 2 × 2 picture is made beforehand so each failed load can be seen to leave it
        // unchanged.
        ASSERT_TRUE(image.Create(2, 2, 24));
        EXPECT_FALSE(image.Load(dir / "bad.png", CXIMAGE_FORMAT_PNG)) << c.name;
        // rfind at position 0 tests only whether the error starts with the expected text, so cases
        // that just need some PNG error give the bare prefix.
        EXPECT_EQ(std::string(image.GetLastError()).rfind(c.error, 0), 0u) << c.name << ": " << image.GetLastError();
        EXPECT_EQ(image.GetWidth(), 2u) << c.name;
    }
}

} // namespace

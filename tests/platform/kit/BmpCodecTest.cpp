/*
 * Tests the BMP codec of CxImage. Files it writes reload with the same depth and pixels and read
 * the same through convert. Files convert writes at other depths, compressions and row orders load
 * correctly, and reduced-size decoding applies only to true colour. Damaged files fail with a
 * "BMP: " message and keep the previous picture. Run-length codes, header-only probing and the
 * packed DIB from CopyToHandle are checked byte by byte.
 */
#include "KitTestSupport.h"

#include "platform/kit/CxImage.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace kittest;

namespace {

TEST(BmpCodecTest, OwnFilesRoundTripAndConvertReadsThem)
{
    lxtest::TempDir dir;
    struct Case {
        DWORD w, h, bpp;
    } cases[] = {{1, 1, 1}, {33, 5, 1}, {7, 9, 4}, {13, 4, 8}, {31, 17, 24}};
    for (const auto& c : cases) {
        const CxImage src = MakePattern(c.w, c.h, c.bpp);
        const auto file = dir / "out.bmp";
        ASSERT_TRUE(src.Save(file, CXIMAGE_FORMAT_BMP)) << src.GetLastError();
        CxImage back;
        ASSERT_TRUE(back.Load(file, CXIMAGE_FORMAT_BMP)) << back.GetLastError();
        EXPECT_EQ(back.GetBpp(), src.GetBpp());
        EXPECT_EQ(ComparePixels(back, src), "") << c.bpp;
        EXPECT_EQ(CompareRgba(src, ReadWithConvert(file, c.w, c.h)), "") << c.bpp;
    }
}

TEST(BmpCodecTest, ReadsWhatConvertWrites)
{
    lxtest::TempDir dir;
    struct Case {
        const char* name;
        DWORD bpp;          // of the source pattern
        std::vector<std::string> args;
        WORD loadedBpp;
        bool alpha;
    } cases[] = {
        {"24 bits", 24, {"-alpha", "off", "-type", "truecolor", "bmp3:"}, 24, false},
        {"8 bits", 8, {"-alpha", "off", "-type", "palette", "bmp3:"}, 8, false},
        {"RLE8", 8, {"-alpha", "off", "-type", "palette", "-compress", "RLE", "bmp3:"}, 8, false},
        {"4 bits", 4, {"-type", "palette", "bmp3:"}, 4, false},
        {"1 bit", 1, {"-alpha", "off", "-type", "bilevel", "bmp3:"}, 1, false},
        {"16 bits", 24, {"-alpha", "off", "-define", "bmp:subtype=RGB565", "bmp:"}, 24, false},
        {"32 bits with alpha", 24, {"-alpha", "set", "-channel", "A", "-fx", "(i+j)%256/255", "+channel", "bmp:"}, 24, true},
        {"top-down", 24, {"-alpha", "off", "-type", "truecolor", "-orient", "TopLeft", "bmp3:"}, 24, false},
    };
    for (const auto& c : cases) {
        CxImage src = MakePattern(37, 11, c.bpp, c.bpp <= 4);
        // The last argument is a format prefix such as bmp3:, to which the target path is
        // appended, giving for example bmp3:<dir>/in.bmp.
        std::vector<std::string> args(c.args.begin(), c.args.end() - 1);
        const auto file = dir / "in.bmp";
        args.push_back(c.args.back() + file.string());
        // The pattern goes through PNG first, so the second convert call alone chooses depth and
        // compression.
        ASSERT_TRUE(WriteWithConvert(src, dir / "tmp.png", {})) << c.name;
        std::vector<std::string> full = {(dir / "tmp.png").string()};
        full.insert(full.end(), args.begin(), args.end());
        ASSERT_TRUE(Convert(full)) << c.name;
        // What convert reads back from the BMP is the reference, so the comparison holds whatever
        // the conversion did to the colours.
        const auto expected = ReadWithConvert(file, 37, 11);
        ASSERT_FALSE(expected.empty()) << c.name;
        CxImage back;
        ASSERT_TRUE(back.Load(file, CXIMAGE_FORMAT_BMP)) << c.name << ": " << back.GetLastError();
        EXPECT_EQ(back.GetBpp(), c.loadedBpp) << c.name;
        EXPECT_EQ(back.AlphaIsValid(), c.alpha) << c.name;
        EXPECT_EQ(CompareRgba(back, expected, 0, c.alpha), "") << c.name;
    }
}

TEST(BmpCodecTest, ReducedSizeDecodingOnlyForTrueColour)
{
    lxtest::TempDir dir;
    struct Case {
        DWORD bpp;
        BYTE scale;
        DWORD w, h;
    } cases[] = {{24, 3, 333, 333}, {24, 20, 50, 50}, {24, 0, 1001, 1001}, {8, 3, 1001, 1001}, {4, 8, 1001, 1001}};
    for (const auto& c : cases) {
        const CxImage src = MakePattern(1001, 1001, c.bpp);
        const auto file = dir / "big.bmp";
        ASSERT_TRUE(src.Save(file, CXIMAGE_FORMAT_BMP));
        CxImage image;
        // The scale also reduces BMP loads: 1001 / 3 gives 333 and 1001 / 20 gives 50. Scale 0 and
        // the 8- and 4-bit files keep 1001.
        image.SetJpegScale(c.scale);
        ASSERT_TRUE(image.Load(file, CXIMAGE_FORMAT_BMP)) << image.GetLastError();
        EXPECT_EQ(image.GetWidth(), c.w) << c.bpp << " at " << int(c.scale);
        EXPECT_EQ(image.GetHeight(), c.h);
        // s is the reduction step, and each kept pixel equals the source at s times its position;
        // at scale 3, pixel 332 comes from source 996.
        const int s = int(1001 / c.w);
        for (auto [x, y] : {std::pair{0L, 0L}, {long(c.w) - 1, long(c.h) - 1}, {long(c.w) / 2, long(c.h) / 3}})
            EXPECT_EQ(image.GetPixelColor(x, y, false), src.GetPixelColor(x * s, y * s, false)) << x << "," << y;
    }
}

TEST(BmpCodecTest, ThirtyTwoBitsScaleToo)
{
    lxtest::TempDir dir;
    const CxImage src = MakePattern(100, 60, 24);
    ASSERT_TRUE(WriteWithConvert(src, dir / "a.bmp", {"-define", "bmp:format=bmp4", "-alpha", "set"}));
    CxImage image;
    // 100 x 60 at scale 4 gives 25 x 15, and pixel (3, 2) samples source (12, 8).
    image.SetJpegScale(4);
    ASSERT_TRUE(image.Load(dir / "a.bmp", CXIMAGE_FORMAT_BMP)) << image.GetLastError();
    EXPECT_EQ(image.GetWidth(), 25u);
    EXPECT_EQ(image.GetHeight(), 15u);
    EXPECT_EQ(image.GetPixelColor(3, 2, false), src.GetPixelColor(12, 8, false));
}

// Builds a BMP file header around a packed DIB.
std::string BmpFile(const std::vector<BYTE>& dib, DWORD offBits)
{
    // The 14-byte file header, all little-endian: the signature, the total size, a zero reserved
    // word pair and the pixel offset.
    std::string f = "BM";
    auto le32 = [&](DWORD v) {
        for (int i = 0; i < 4; ++i)
            f += char(v >> (8 * i));
    };
    le32(DWORD(14 + dib.size()));
    le32(0);
    le32(offBits);
    f.append(dib.begin(), dib.end());
    return f;
}

TEST(BmpCodecTest, HostileFilesFailAndLeaveTheImage)
{
    lxtest::TempDir dir;
    const CxImage good = MakePattern(16, 8, 8);
    const std::vector<BYTE> dib = good.CopyToHandle();
    // Overwrites header bytes: offset 0 is the header size, 4 the width, 14 the bit count, 16 the
    // compression and 32 the colours-used count.
    auto patched = [&](std::size_t at, std::vector<BYTE> bytes) {
        std::vector<BYTE> d = dib;
        std::copy(bytes.begin(), bytes.end(), d.begin() + long(at));
        return d;
    };
    // A 40-byte header and 256 four-byte palette entries put the 8-bit pixels at 14 + 40 + 1024 =
    // 1078.
    const DWORD off = 14 + 40 + 256 * 4;
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"header only", BmpFile({}, 0)},
        {"truncated pixels", BmpFile(dib, off).substr(0, off + 40)},
        {"truncated palette", BmpFile(dib, off).substr(0, 14 + 40 + 100)},
        {"zero width", BmpFile(patched(4, {0, 0, 0, 0}), off)},
        {"huge size", BmpFile(patched(4, {0xFF, 0xFF, 0, 0}), off).substr(0, 2000)},
        {"negative width", BmpFile(patched(4, {0xFF, 0xFF, 0xFF, 0xFF}), off)},
        {"bit depth 7", BmpFile(patched(14, {7, 0}), off)},
        {"JPEG inside", BmpFile(patched(16, {4, 0, 0, 0}), off)},
        {"offset past end", BmpFile(dib, 0x7FFFFFF0)},
        {"palette count past end", BmpFile(patched(32, {0, 0, 0, 0x10}), 0)},
        {"RLE8 without data", BmpFile(patched(16, {1, 0, 0, 0}), DWORD(14 + dib.size()))},
        {"RLE8 cut in a run", BmpFile(patched(16, {1, 0, 0, 0}), off).substr(0, off + 3)},
        {"header size 200 past end", BmpFile(patched(0, {200, 0, 0, 0}), off).substr(0, 100)},
    };
    // Each load starts from a valid 2 x 2 picture, must fail with "BMP: " and must keep the width
    // of 2.
    for (const auto& c : cases) {
        lxtest::WriteFile(dir / "bad.bmp", c.bytes);
        CxImage image;
        ASSERT_TRUE(image.Create(2, 2, 24));
        EXPECT_FALSE(image.Load(dir / "bad.bmp", CXIMAGE_FORMAT_BMP)) << c.name;
        EXPECT_EQ(std::string(image.GetLastError()).rfind("BMP: ", 0), 0u) << c.name << ": " << image.GetLastError();
        EXPECT_EQ(image.GetWidth(), 2u) << c.name;
    }
}

TEST(BmpCodecTest, RunLengthCodesOfFourAndEightBits)
{
    // Runs, an absolute stretch, a skip, ends of line and the end of the picture.
    struct Case {
        WORD bpp;
        DWORD compression;
        std::vector<BYTE> codes;
        std::vector<std::vector<BYTE>> rows;   // bottom row first
    } cases[] = {
        {4, 2, {5, 0x12, 0, 3, 0x34, 0x50, 0, 0, 0, 2, 2, 0, 4, 0x77, 0, 0, 8, 0xAB, 0, 1},
         {{1, 2, 1, 2, 1, 3, 4, 5}, {0, 0, 7, 7, 7, 7, 0, 0}, {10, 11, 10, 11, 10, 11, 10, 11}}},
        {8, 1, {3, 9, 0, 3, 4, 5, 6, 0, 2, 4, 0, 0, 0, 2, 1, 1, 2, 200, 0, 1},
         {{9, 9, 9, 4, 5, 6, 4, 4}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 200, 200, 0, 0, 0, 0, 0}}},
    };
    for (const auto& c : cases) {
        // Width 8, height 3, one plane, then compression 2 for 4-bit runs or 1 for 8-bit runs; the
        // rest of the header is zero.
        std::vector<BYTE> dib = {40, 0, 0, 0, 8, 0, 0, 0, 3, 0, 0, 0, 1, 0, BYTE(c.bpp), 0, BYTE(c.compression), 0, 0, 0};
        dib.resize(40, 0);
        // A grey palette where entry i is (i, i, i).
        for (int i = 0; i < (1 << c.bpp); ++i)
            dib.insert(dib.end(), {BYTE(i), BYTE(i), BYTE(i), 0});
        dib.insert(dib.end(), c.codes.begin(), c.codes.end());
        CxImage image;
        ASSERT_TRUE(image.CreateFromHANDLE(dib.data(), dib.size())) << image.GetLastError();
        // Row 0 is the bottom row. In the 8-bit codes, 3 9 makes three 9s and 0 3 4 5 6 an
        // absolute stretch padded by a 0. Then 2 4 makes two 4s and 0 0 ends the line. 0 2 1 1
        // skips to (1, 2), 2 200 writes two 200s there, and 0 1 ends the picture.
        for (long y = 0; y < 3; ++y)
            for (long x = 0; x < 8; ++x)
                EXPECT_EQ(image.GetPixelIndex(x, y), c.rows[y][x]) << c.bpp << " bits at " << x << "," << y;
    }
}

TEST(BmpCodecTest, ProbeGivesTheHeaderOnly)
{
    lxtest::TempDir dir;
    ASSERT_TRUE(MakePattern(123, 45, 8).Save(dir / "p.bmp", CXIMAGE_FORMAT_BMP));
    CxImage image;
    // Escape 1 reads only the header: size and depth come back without pixels, so the image stays
    // invalid until a load with escape 0.
    image.SetEscape(1);
    ASSERT_TRUE(image.Load(dir / "p.bmp", CXIMAGE_FORMAT_BMP));
    EXPECT_EQ(image.GetWidth(), 123u);
    EXPECT_EQ(image.GetHeight(), 45u);
    EXPECT_EQ(image.GetBpp(), 8);
    EXPECT_FALSE(image.IsValid());
    image.SetEscape(0);
    ASSERT_TRUE(image.Load(dir / "p.bmp", CXIMAGE_FORMAT_BMP));
    EXPECT_TRUE(image.IsValid());
}

TEST(BmpCodecTest, PackedDibIsByteExact)
{
    for (DWORD bpp : {1u, 4u, 8u, 24u}) {
        CxImage src = MakePattern(19, 7, bpp);
        src.SetXDPI(300);
        src.SetYDPI(72);
        const std::vector<BYTE> dib = src.CopyToHandle();
        const DWORD colors = src.GetNumColors();
        // A packed DIB is the 40-byte header, 4 bytes per palette colour and the pixel data, with
        // no file header.
        ASSERT_EQ(dib.size(), 40 + colors * 4 + src.GetSize());
        EXPECT_EQ(dib[14], bpp);
        EXPECT_EQ(dib[32], colors & 0xFF) << "colours used";
        CxImage back;
        ASSERT_TRUE(back.CreateFromHANDLE(dib.data(), dib.size())) << back.GetLastError();
        EXPECT_EQ(back.GetXDPI(), 300);
        EXPECT_EQ(back.GetYDPI(), 72);
        // Reading the DIB and writing it again must give identical bytes, resolution included.
        EXPECT_EQ(back.CopyToHandle(), dib) << bpp;
        EXPECT_EQ(ComparePixels(back, src), "");
        // A DIB five bytes short is refused, and the failed call leaves the previous picture
        // valid.
        EXPECT_FALSE(back.CreateFromHANDLE(dib.data(), dib.size() - 5));
        EXPECT_TRUE(back.IsValid());
    }
}

} // namespace

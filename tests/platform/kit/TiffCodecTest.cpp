/*
 * Tests the TIFF codec against libtiff and ImageMagick's convert. Saving picks the compression
 * from the codec option and falls back to LZW where the chosen scheme does not suit the picture.
 * Each result is checked through libtiff's tag, by loading it back and through convert. Files that
 * convert writes in many layouts must load as convert reads them. Further tests cover pages, the
 * header-only probe, decode scaling, refusal of oversized tiles within time and memory bounds, and
 * broken files that must fail with a TIFF error and leave the picture untouched.
 */
#include "KitTestSupport.h"

#include "platform/kit/CxImage.h"
#include "support/LargeFiles.h"
#include "support/OwnTime.h"
#include "support/Sanitizers.h"
#include "support/TempDir.h"
#include "support/TiffFiles.h"

#include <gtest/gtest.h>

#include <tiffio.h>

using namespace kittest;

namespace {

// Reads the compression tag with libtiff. It gives -1 when the file will not open, and 0 if the
// field is not read, since c starts at 0.
int CompressionOf(const std::filesystem::path& file)
{
    TIFF* tif = TIFFOpen(file.c_str(), "r");
    if (!tif)
        return -1;
    std::uint16_t c = 0;
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &c);
    TIFFClose(tif);
    return c;
}

TEST(TiffCodecTest, SaveOptionsPickTheCompressionOrFallBack)
{
    lxtest::TempDir dir;
    const CxImage bilevel = MakePattern(37, 13, 1, true);
    const CxImage grey = MakePattern(37, 13, 8, true);
    const CxImage paletted = MakePattern(37, 13, 4);
    const CxImage colour = MakePattern(37, 13, 24);
    const CxImage alpha = WithAlpha(MakePattern(37, 13, 24));
    struct Case {
        const char* name;
        const CxImage* image;
        DWORD option;
        // The libtiff compression constant the file must carry. The option values match those
        // constants (1 none, 2, 3 and 4 the fax schemes, 5 LZW, 7 JPEG, 32773 PackBits), 0 chooses
        // by depth, and an unknown value gets LZW.
        int compression;
    } cases[] = {
        {"automatic, 1 bit", &bilevel, 0, COMPRESSION_CCITTFAX4},
        {"automatic, colour", &colour, 0, COMPRESSION_LZW},
        {"none", &paletted, 1, COMPRESSION_NONE},
        {"fax RLE, 1 bit", &bilevel, 2, COMPRESSION_CCITTRLE},
        {"fax RLE on colour falls back", &colour, 2, COMPRESSION_LZW},
        {"group 3, 1 bit", &bilevel, 3, COMPRESSION_CCITTFAX3},
        {"group 4, 1 bit", &bilevel, 4, COMPRESSION_CCITTFAX4},
        {"group 4 on palette falls back", &paletted, 4, COMPRESSION_LZW},
        {"PackBits", &grey, 32773, COMPRESSION_PACKBITS},
        {"JPEG, colour", &colour, 7, COMPRESSION_JPEG},
        {"JPEG, grey", &grey, 7, COMPRESSION_JPEG},
        {"JPEG on palette falls back", &paletted, 7, COMPRESSION_LZW},
        {"JPEG with alpha falls back", &alpha, 7, COMPRESSION_LZW},
        {"LZW with alpha", &alpha, 5, COMPRESSION_LZW},
        {"unknown value", &colour, 99, COMPRESSION_LZW},
    };
    for (const auto& c : cases) {
        // Each case works on a copy, so the shared source pictures never carry a codec option into
        // the next case.
        CxImage image(*c.image);
        image.SetCodecOption(c.option, CXIMAGE_FORMAT_TIF);
        const auto file = dir / "out.tif";
        ASSERT_TRUE(image.Save(file, CXIMAGE_FORMAT_TIF)) << c.name << ": " << image.GetLastError();
        EXPECT_EQ(CompressionOf(file), c.compression) << c.name;
        CxImage back;
        ASSERT_TRUE(back.Load(file, CXIMAGE_FORMAT_TIF)) << c.name << ": " << back.GetLastError();
        // JPEG is lossy, so both comparisons allow 60 per channel and skip alpha, and the depth
        // check is left out.
        const bool lossy = c.compression == COMPRESSION_JPEG;
        EXPECT_EQ(CompareRgba(back, ToRgba(image), lossy ? 60 : 0, !lossy), "") << c.name;
        EXPECT_EQ(CompareRgba(image, ReadWithConvert(file, 37, 13), lossy ? 60 : 0, !lossy), "") << c.name;
        if (!lossy) {
            EXPECT_EQ(back.GetBpp(), image.GetBpp()) << c.name;
        }
    }
}

TEST(TiffCodecTest, ReadsWhatConvertWrites)
{
    lxtest::TempDir dir;
    struct Case {
        const char* name;
        bool alphaSource;
        std::vector<std::string> args;
        // The per-channel difference allowed against convert's reading. JPEG, associated alpha and
        // CMYK need 2; palette reduction and 16-bit samples need 1.
        int tolerance;
        bool alpha;
    } cases[] = {
        {"LZW", false, {"-alpha", "off", "-compress", "LZW"}, 0, false},
        {"Deflate", false, {"-alpha", "off", "-compress", "Zip"}, 0, false},
        {"PackBits", false, {"-alpha", "off", "-compress", "RLE"}, 0, false},
        {"JPEG", false, {"-alpha", "off", "-compress", "JPEG", "-quality", "95"}, 2, false},
        {"group 4", false, {"-alpha", "off", "-monochrome", "-compress", "Group4"}, 0, false},
        {"group 3", false, {"-alpha", "off", "-monochrome", "-compress", "Fax"}, 0, false},
        {"palette", false, {"-alpha", "off", "-type", "palette"}, 1, false},
        {"grey", false, {"-alpha", "off", "-colorspace", "gray"}, 0, false},
        {"16-bit", false, {"-alpha", "off", "-depth", "16"}, 1, false},
        {"RGBA", true, {"-compress", "LZW"}, 0, true},
        {"associated alpha", true, {"-define", "tiff:alpha=associated"}, 2, true},
        {"tiled", false, {"-alpha", "off", "-define", "tiff:tile-geometry=16x16"}, 0, false},
        {"one tile past both sides", false, {"-alpha", "off", "-define", "tiff:tile-geometry=512x512"}, 0, false},
        {"tiles far past the right side", false, {"-alpha", "off", "-define", "tiff:tile-geometry=1024x16"}, 0, false},
        {"planes apart", false, {"-alpha", "off", "-interlace", "Plane"}, 0, false},
        {"CMYK", false, {"-alpha", "off", "-colorspace", "CMYK"}, 2, false},
    };
    for (const auto& c : cases) {
        // The picture is 41 × 27. Tiles of 16 × 16 leave partial tiles on two edges, one 512 × 512
        // tile reaches past both sides, and 1024 × 16 tiles need two rows, each far wider than the
        // picture.
        CxImage src = MakePattern(41, 27, 24);
        if (c.alphaSource)
            src = WithAlpha(src);
        const auto file = dir / "in.tif";
        // Convert writes the source with the case's options straight into in.tif, and its reading
        // of that file is the reference.
        ASSERT_TRUE(WriteWithConvert(src, file, c.args)) << c.name;
        CxImage image;
        ASSERT_TRUE(image.Load(file, CXIMAGE_FORMAT_TIF)) << c.name << ": " << image.GetLastError();
        EXPECT_EQ(image.AlphaIsValid(), c.alpha) << c.name;
        EXPECT_EQ(CompareRgba(image, ReadWithConvert(file, 41, 27), c.tolerance, c.alpha), "") << c.name;
    }
}

TEST(TiffCodecTest, PagesProbeAndScale)
{
    lxtest::TempDir dir;
    const auto file = dir / "pages.tif";
    // Three pages: 30 × 20 red, a 1001 × 1001 gradient and 7 × 5 green.
    ASSERT_TRUE(Convert({"-size", "30x20", "xc:red", "-size", "1001x1001", "gradient:blue-yellow", "-size", "7x5",
                         "xc:green", "-type", "palette", "-compress", "LZW", file.string()}));
    struct Case {
        long page;
        BYTE scale;
        bool probe;
        DWORD w, h;
    } cases[] = {{0, 0, false, 30, 20}, {1, 0, true, 1001, 1001}, {1, 3, false, 1001, 1001}, {2, 0, false, 7, 5}};
    for (const auto& c : cases) {
        CxImage image;
        image.SetFrame(c.page);
        image.SetJpegScale(c.scale);
        image.SetEscape(c.probe ? 1 : 0);
        ASSERT_TRUE(image.Load(file, CXIMAGE_FORMAT_TIF)) << c.page << ": " << image.GetLastError();
        // Every load, whichever page it takes, reports all 3 pages.
        EXPECT_EQ(image.GetNumFrames(), 3);
        EXPECT_EQ(image.GetWidth(), c.w) << c.page;
        EXPECT_EQ(image.GetHeight(), c.h) << c.page;
        EXPECT_EQ(image.IsValid(), !c.probe);
    }
    CxImage beyond;
    // Frames count from 0, so frame 3 is one past the last page.
    beyond.SetFrame(3);
    EXPECT_FALSE(beyond.Load(file, CXIMAGE_FORMAT_TIF));
    EXPECT_STREQ(beyond.GetLastError(), "TIFF: no such page");
}

TEST(TiffCodecTest, TrueColourIsSampledByTheDecodeScale)
{
    lxtest::TempDir dir;
    struct Case {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {{"lines", {"-alpha", "off", "-compress", "LZW"}},
                 {"strips through RGBA", {"-alpha", "off", "-colorspace", "CMYK"}}};
    const CxImage src = MakePattern(1001, 1001, 24);
    for (const auto& c : cases) {
        const auto file = dir / "big.tif";
        ASSERT_TRUE(WriteWithConvert(src, file, c.args)) << c.name;
        CxImage image;
        image.SetJpegScale(3);
        ASSERT_TRUE(image.Load(file, CXIMAGE_FORMAT_TIF)) << image.GetLastError();
        // 1001 / 3 = 333 in integer division.
        EXPECT_EQ(image.GetWidth(), 333u) << c.name;
        EXPECT_EQ(image.GetHeight(), 333u) << c.name;
        // For example, y 332 maps to full row 1000 from the bottom (the file's first row), x 100
        // maps to x 300, and y 0 maps to full row 1000 − 996 = 4.
        CxImage full;
        ASSERT_TRUE(full.Load(file, CXIMAGE_FORMAT_TIF));
        // Rows are taken from the top of the file: row y counted from the bottom is file row
        // (332 - y) * 3 from the top.
        for (auto [x, y] : {std::pair{0L, 0L}, {332L, 332L}, {100L, 200L}})
            EXPECT_EQ(image.GetPixelColor(x, y, false), full.GetPixelColor(x * 3, 1000 - (332 - y) * 3, false)) << c.name;
    }
}

// A tile costs what its pixels do, held whole while the picture's part of it is kept, and every
// tile is decoded whole: a tile that covers far more than the picture (and a megapixel), or
// tiles that together cover far more (tall tiles over a wide picture, each a deflated blank
// tile), are refused before anything is laid out or decoded, and the probe still tells the
// picture's size.
TEST(TiffCodecTest, TilesFarLargerThanThePictureAreRefusedCheaply)
{
    lxtest::TempDir dir;
    struct Case {
        const char* name;
        std::uint32_t width, height, tileWidth, tileLength;
        bool deflated;
        const char* refusal;
    } cases[] = {
        {"line of a megapixel in tiles of 256 rows", 1u << 20, 1, 1u << 20, 256, false,
         "TIFF: tile larger than the picture"},
        {"pixel in a tile of 4096 square", 1, 1, 4096, 4096, false, "TIFF: tile larger than the picture"},
        {"wide picture in tiles as tall as it is wide", 1u << 16, 16, 16, 1u << 16, true,
         "TIFF: tiles cover far more than the picture"},
    };
    // A 2^20 × 1 line in 2^20 × 256 tiles claims 256 times its pixels in one tile. One pixel in a
    // 4096 square tile claims 16 Mi pixels. A 65536 × 16 picture in 16 × 65536 tiles needs 4096
    // tiles of 1 Mi pixels each, 4 Gi pixels for a 1 Mi-pixel picture.
    for (const auto& c : cases) {
        const auto file = dir / "tiles.tif";
        lxtest::WriteFile(file, lxtest::TiledGreyTiff(c.width, c.height, c.tileWidth, c.tileLength, c.deflated));
        CxImage probe;
        probe.SetEscape(1);
        // The probe must still succeed and report the width, so the refusal comes only when pixels
        // are asked for.
        ASSERT_TRUE(probe.Load(file, CXIMAGE_FORMAT_TIF)) << c.name << ": " << probe.GetLastError();
        EXPECT_EQ(probe.GetWidth(), c.width) << c.name;
        // Processor time and the memory peak are measured around the refused load alone. The
        // bounds are 1000 ms, passed through AtOnceMs, and 64 MB above what was held before,
        // passed through MemoryBoundKb.
        const std::uint64_t before = lxtest::MemoryKb();
        lxtest::ResetPeakMemory();
        lxtest::ProcessCpuClock work;
        CxImage image;
        EXPECT_FALSE(image.Load(file, CXIMAGE_FORMAT_TIF)) << c.name;
        EXPECT_LT(work.Restart(), lxtest::AtOnceMs(1000)) << c.name << ": processor milliseconds the refusal took";
        EXPECT_LE(lxtest::PeakMemoryKb(), before + lxtest::MemoryBoundKb(64 * 1024))
            << c.name << ": kB of memory at the peak of the refusal";
        EXPECT_STREQ(image.GetLastError(), c.refusal) << c.name;
    }
}

TEST(TiffCodecTest, BrokenFilesFailWithoutHarm)
{
    lxtest::TempDir dir;
    std::vector<BYTE> good;
    CxImage src = MakePattern(64, 64, 24);
    // Option 1 stores the 64 × 64 × 3 bytes of pixels uncompressed.
    src.SetCodecOption(1, CXIMAGE_FORMAT_TIF);
    ASSERT_TRUE(src.Encode(good, CXIMAGE_FORMAT_TIF));
    const std::string whole(good.begin(), good.end());
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"not TIFF", "II*"},
        {"header only", whole.substr(0, 8)},
        {"directory past the end", std::string("II*\0\xF0\xFF\xFF\x00", 8) + whole.substr(8)},
        {"pixels cut", whole.substr(0, whole.size() / 3)},
    };
    for (const auto& c : cases) {
        lxtest::WriteFile(dir / "bad.tif", c.bytes);
        CxImage image;
        // Each broken file must fail with an error starting with TIFF and leave this 2 × 2 picture
        // as it was.
        ASSERT_TRUE(image.Create(2, 2, 24));
        EXPECT_FALSE(image.Load(dir / "bad.tif", CXIMAGE_FORMAT_TIF)) << c.name;
        EXPECT_EQ(std::string(image.GetLastError()).rfind("TIFF: ", 0), 0u) << c.name << ": " << image.GetLastError();
        EXPECT_EQ(image.GetWidth(), 2u) << c.name;
    }
}

} // namespace

// Valid pictures as other programs write them, in layouts our own writers never produce: each
// is made here (with libtiff, OpenJPEG or by bytes) and must decode as ImageMagick decodes it,
// or Pillow where ImageMagick cannot (it reads a Targa file's 16 bits as colour).
#include "KitTestSupport.h"
#include "OpenJpegWriter.h"

#include "platform/kit/CxImage.h"
#include "support/ByteStrings.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <functional>

namespace {

using lxtest::Bytes;
using lxtest::Le16;
using lxtest::Le32;

// A sample value by pixel and sample number.
using SampleAt = std::function<unsigned(unsigned x, unsigned y, unsigned sample)>;

struct TiffLayout {
    unsigned width, height;
    std::uint16_t bits, samples, photometric;
    bool planar = false;
    unsigned tile = 0;   // 0: in strips of two rows
    bool associatedAlpha = false;
    SampleAt at;
};

// Packs one row of one plane (or of all samples) at any depth: 16-bit samples in the
// machine's order as libtiff takes them, others as a stream of bits, most significant first.
std::vector<BYTE> PackRow(const TiffLayout& t, unsigned y, unsigned x0, unsigned width, int plane)
{
    const unsigned perPixel = plane < 0 ? t.samples : 1;
    std::vector<BYTE> row((std::size_t(width) * perPixel * t.bits + 7) / 8);
    std::size_t bit = 0;
    for (unsigned x = x0; x < x0 + width; ++x)
        for (unsigned s = 0; s < perPixel; ++s) {
            const unsigned v = x < t.width && y < t.height ? t.at(x, y, plane < 0 ? s : unsigned(plane)) : 0;
            if (t.bits == 16) {
                const std::uint16_t w = std::uint16_t(v);
                std::memcpy(&row[bit / 8], &w, 2);
            } else {
                for (int b = t.bits - 1; b >= 0; --b, ++bit)
                    row[bit / 8] |= BYTE(((v >> b) & 1) << (7 - bit % 8));
                continue;
            }
            bit += 16;
        }
    return row;
}

bool WriteTiff(const std::filesystem::path& path, const TiffLayout& t)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, t.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, t.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, t.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, t.samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, t.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, t.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    if (t.associatedAlpha) {
        const std::uint16_t extra[] = {EXTRASAMPLE_ASSOCALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    bool ok = true;
    const int planes = t.planar ? t.samples : 1;
    if (t.tile) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, t.tile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, t.tile);
        for (int plane = 0; plane < planes; ++plane)
            for (unsigned top = 0; top < t.height; top += t.tile)
                for (unsigned left = 0; left < t.width; left += t.tile) {
                    std::vector<BYTE> tile;
                    for (unsigned y = top; y < top + t.tile; ++y) {
                        const std::vector<BYTE> row = PackRow(t, y, left, t.tile, t.planar ? plane : -1);
                        tile.insert(tile.end(), row.begin(), row.end());
                    }
                    ok = ok && TIFFWriteEncodedTile(tif, TIFFComputeTile(tif, left, top, 0, std::uint16_t(plane)),
                                                    tile.data(), tmsize_t(tile.size())) >= 0;
                }
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2);
        for (int plane = 0; plane < planes; ++plane)
            for (unsigned y = 0; y < t.height; ++y) {
                std::vector<BYTE> row = PackRow(t, y, 0, t.width, t.planar ? plane : -1);
                ok = ok && TIFFWriteScanline(tif, row.data(), y, std::uint16_t(plane)) >= 0;
            }
    }
    TIFFClose(tif);
    return ok;
}

std::string TiffFile(const TiffLayout& t)
{
    lxtest::TempDir dir;
    const auto path = dir / "made.tif";
    return WriteTiff(path, t) ? lxtest::ReadFile(path) : std::string();
}

// RGB of 16 bits premultiplied by an alpha that runs from faint to opaque: colours stored with
// little alpha keep few levels, which only a reader that divides at full depth gets back.
TiffLayout PremultipliedRgba(bool planar, unsigned tile)
{
    return {20, 18, 16, 4, PHOTOMETRIC_RGB, planar, tile, true, [](unsigned x, unsigned y, unsigned s) {
                const unsigned alpha = 0x1800 + (x * 18 + y) * 0xE000 / 360;
                const unsigned colour[3] = {x * 3000 + 5000, y * 3500, 65535 - x * y * 150};
                return s == 3 ? alpha : unsigned(std::uint64_t(colour[s]) * alpha / 65535);
            }};
}

// A 100 x 100 GIF of 256 colours from one colour table, cut after its last data block: the
// block terminator and the trailer are missing, as some writers leave them.
std::string GifWithoutTrailer()
{
    CxImage picture = kittest::MakePattern(100, 100, 8);
    std::vector<BYTE> bytes;
    if (!picture.Encode(bytes, CXIMAGE_FORMAT_GIF) || bytes.size() < 2)
        return {};
    return std::string(bytes.begin(), bytes.end() - 2);
}

// An 8 x 8 code stream of 16-bit grey in four tiles.
std::string GreyCodeStreamInTiles()
{
    opj_image_cmptparm_t parms{};
    parms.dx = parms.dy = 1;
    parms.w = parms.h = 8;
    parms.prec = 16;
    opj_image_t* image = opj_image_create(1, &parms, OPJ_CLRSPC_GRAY);
    image->x1 = image->y1 = 8;
    for (int i = 0; i < 64; ++i)
        image->comps[0].data[i] = i * 1000 + 500;
    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params);
    params.numresolution = 1;
    params.tile_size_on = OPJ_TRUE;
    params.cp_tdx = params.cp_tdy = 4;
    const std::vector<BYTE> bytes = kittest::EncodeJpeg2000(image, params, OPJ_CODEC_J2K);
    return {bytes.begin(), bytes.end()};
}

// A 5 x 3 Targa of grey and alpha in 16 bits, raw (type 3) or run-length coded (type 11),
// its first row at the bottom or at the top.
std::string GreyAlphaTga(bool rle, bool topDown)
{
    std::string f = Bytes({0, 0, rle ? 11 : 3}) + Le16(0) + Le16(0) + Bytes({0}) + Le16(0) + Le16(0) + Le16(5)
                    + Le16(3) + Bytes({16, topDown ? 0x28 : 0x08});
    for (int y = 0; y < 3; ++y) {
        if (rle)
            f += Bytes({0x81, 40 + y * 90, 255}) + Bytes({0x02});   // a run of two, then three literals
        for (int x = rle ? 2 : 0; x < 5; ++x)
            f += Bytes({x * 50 + y * 20, 255 - x * 60});
    }
    return f;
}

// An 8-bit BMP of 64 x 16 pixels whose palette of 16 entries ends where the pixels start, with
// the OS/2 header (3-byte entries) or the Windows one that leaves the colour count at 0.
std::string ShortPaletteBmp(bool os2)
{
    const unsigned entry = os2 ? 3 : 4, header = os2 ? 12 : 40, offBits = 14 + header + 16 * entry;
    std::string f = "BM" + Le32(offBits + 1024) + Le32(0) + Le32(offBits);
    f += os2 ? Le32(12) + Le16(64) + Le16(16) + Le16(1) + Le16(8)
             : Le32(40) + Le32(64) + Le32(16) + Le16(1) + Le16(8) + Le32(0) + Le32(1024) + Le32(0) + Le32(0) + Le32(0)
                   + Le32(0);
    for (int i = 0; i < 16; ++i)
        f += Bytes({i * 16, 255 - i * 10, i * 7}) + std::string(entry - 3, '\0');
    for (int i = 0; i < 1024; ++i)
        f += char((i * 7 + i / 64) % 16);
    return f;
}

struct Foreign {
    const char* name;
    const char* fileName;   // its extension tells ImageMagick the format
    std::string (*make)();
    DWORD width, height;
    int tolerance = 1;
    bool alpha = false;
    bool byPillow = false;
};

void PrintTo(const Foreign& f, std::ostream* os) { *os << f.name; }

class ForeignPictureTest : public ::testing::TestWithParam<Foreign> {
protected:
    lxtest::TempDir dir;
};

TEST_P(ForeignPictureTest, DecodesAsAnotherDecoderDoes)
{
    const Foreign& f = GetParam();
    const std::string bytes = f.make();
    ASSERT_FALSE(bytes.empty()) << "the fixture could not be made";
    const auto path = dir / f.fileName;
    lxtest::WriteFile(path, bytes);
    CxImage image;
    ASSERT_TRUE(image.Load(path, CXIMAGE_FORMAT_UNKNOWN)) << image.GetLastError();
    ASSERT_EQ(image.GetWidth(), f.width);
    ASSERT_EQ(image.GetHeight(), f.height);
    ASSERT_TRUE(lxtest::ToolInstalled("convert", "imagemagick"));
    const std::vector<BYTE> theirs = f.byPillow ? kittest::ReadWithPillow(path, f.width, f.height)
                                                : kittest::ReadWithConvert(path, f.width, f.height);
    ASSERT_FALSE(theirs.empty()) << "the other decoder cannot read the fixture (Pillow comes with python3-pil)";
    EXPECT_EQ(image.AlphaIsValid(), f.alpha);
    EXPECT_EQ(kittest::CompareRgba(image, theirs, f.tolerance, f.alpha), "");
}

INSTANTIATE_TEST_SUITE_P(
    Files, ForeignPictureTest,
    ::testing::Values(
        Foreign{"GifWithoutTrailer", "cut.gif", GifWithoutTrailer, 100, 100},
        Foreign{"Grey16BitCodeStreamInTiles", "tiles.j2k", GreyCodeStreamInTiles, 8, 8},
        Foreign{"TgaGreyAlphaBottomUp", "raw.tga", [] { return GreyAlphaTga(false, false); }, 5, 3, 1, true, true},
        Foreign{"TgaGreyAlphaRleTopDown", "rle.tga", [] { return GreyAlphaTga(true, true); }, 5, 3, 1, true, true},
        Foreign{"BmpOs2ShortPalette", "os2.bmp", [] { return ShortPaletteBmp(true); }, 64, 16},
        Foreign{"BmpWindowsShortPalette", "windows.bmp", [] { return ShortPaletteBmp(false); }, 64, 16},
        Foreign{"Tiff12BitGrey", "grey12.tif",
                [] {
                    return TiffFile({7, 5, 12, 1, PHOTOMETRIC_MINISBLACK, false, 0, false,
                                     [](unsigned x, unsigned y, unsigned) { return (x * 600 + y * 170) % 4096; }});
                },
                7, 5},
        Foreign{"Tiff12BitGreyInATileOfDefaultSize", "tile12.tif",
                [] {
                    return TiffFile({7, 5, 12, 1, PHOTOMETRIC_MINISBLACK, false, 256, false,
                                     [](unsigned x, unsigned y, unsigned) { return (x * 600 + y * 170) % 4096; }});
                },
                7, 5},
        Foreign{"Tiff16BitGreyTiles", "grey16.tif",
                [] {
                    return TiffFile({20, 18, 16, 1, PHOTOMETRIC_MINISBLACK, false, 16, false,
                                     [](unsigned x, unsigned y, unsigned) { return x * 3000 + y * 200; }});
                },
                20, 18},
        Foreign{"Tiff16BitPremultipliedContiguousStrips", "contig.tif", [] { return TiffFile(PremultipliedRgba(false, 0)); },
                20, 18, 1, true},
        Foreign{"Tiff16BitPremultipliedPlanarStrips", "planar.tif", [] { return TiffFile(PremultipliedRgba(true, 0)); },
                20, 18, 1, true},
        Foreign{"Tiff16BitPremultipliedContiguousTiles", "ctiles.tif",
                [] { return TiffFile(PremultipliedRgba(false, 16)); }, 20, 18, 1, true},
        Foreign{"Tiff16BitPremultipliedPlanarTiles", "ptiles.tif", [] { return TiffFile(PremultipliedRgba(true, 16)); },
                20, 18, 1, true},
        Foreign{"TiffCieLab", "lab.tif",
                [] {
                    return TiffFile({9, 4, 8, 3, PHOTOMETRIC_CIELAB, false, 0, false,
                                     [](unsigned x, unsigned y, unsigned s) {
                                         // L* over its range; a* and b* signed, from -100 to +100.
                                         const int v[3] = {int(x * 28 + 10), int(x * 25) - 100, int(y * 60) - 90};
                                         return unsigned(BYTE(v[s]));
                                     }});
                },
                9, 4, 3}),
    [](const ::testing::TestParamInfo<Foreign>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// Tiles must be a multiple of 16 pixels wide; 12-bit tiles 3 pixels wide end their rows inside
// a byte, which the sample reader refuses rather than misplace. libtiff writes no such file, so
// the directory's tile width is changed afterwards.
TEST(ForeignPictureTest, TileRowsEndingInsideAByteAreRefused)
{
    lxtest::TempDir dir;
    const auto path = dir / "odd.tif";
    ASSERT_TRUE(WriteTiff(path, {7, 5, 12, 1, PHOTOMETRIC_MINISBLACK, false, 16, false,
                                 [](unsigned x, unsigned y, unsigned) { return x * 500 + y; }}));
    std::string bytes = lxtest::ReadFile(path);
    // The directory entry of tag 322 (tile width), one SHORT: tag, type, count, value.
    const std::size_t entry = bytes.find(Le16(322) + Le16(3) + Le32(1) + Le32(16));
    ASSERT_NE(entry, std::string::npos);
    bytes.replace(entry + 8, 4, Le32(3));
    CxImage image;
    EXPECT_FALSE(image.Decode(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), CXIMAGE_FORMAT_TIF));
    EXPECT_STREQ(image.GetLastError(), "TIFF: unsupported strip or tile layout");
}

} // namespace

// JPEG 2000 specifics: the quality setting trades size for fidelity, and YCbCr files with
// subsampled chroma (as cameras write them) come out as RGB at the full size.
#include "KitTestSupport.h"
#include "OpenJpegWriter.h"

#include "platform/kit/CxImage.h"
#include "platform/kit/codecs/ImageCodec.h"
#include "support/ByteStrings.h"
#include "support/LargeFiles.h"
#include "support/OwnTime.h"
#include "support/Sanitizers.h"
#include "support/Jpeg2000Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <openjpeg.h>

#include <cmath>
#include <cstring>

namespace {

// Peak signal-to-noise ratio over red, green and blue; 99 for identical pictures.
double Psnr(const CxImage& a, const CxImage& b)
{
    const std::vector<BYTE> x = kittest::ToRgba(a), y = kittest::ToRgba(b);
    double sum = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (i % 4 != 3)
            sum += (x[i] - y[i]) * double(x[i] - y[i]);
    return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * double(x.size()) * 0.75 / sum);
}

TEST(Jpeg2000CodecTest, LowerQualityIsSmallerAndStillClose)
{
    // Smooth shading with a little grain, as photographs have.
    CxImage picture;
    picture.Create(64, 48, 24);
    for (long y = 0; y < 48; ++y)
        for (long x = 0; x < 64; ++x)
            picture.SetPixelColor(x, y, RGB(BYTE(x * 4), BYTE(y * 5), BYTE((x + y) * 2 + (x * 7 + y * 13) % 5)));
    std::size_t previous = 0;
    for (BYTE quality : {100, 70, 20}) {
        picture.SetJpegQuality(quality);
        std::vector<BYTE> bytes;
        ASSERT_TRUE(picture.Encode(bytes, CXIMAGE_FORMAT_JP2));
        CxImage back;
        ASSERT_TRUE(back.Decode(bytes.data(), bytes.size(), CXIMAGE_FORMAT_JP2)) << back.GetLastError();
        const double psnr = Psnr(picture, back);
        if (quality == 100) {
            EXPECT_EQ(psnr, 99.0) << "quality 100 is lossless";
        } else {
            EXPECT_GT(psnr, quality == 70 ? 38.0 : 20.0);
            EXPECT_LT(bytes.size(), previous);
        }
        previous = bytes.size();
    }
}

// A flat picture of three components, the second and third at half size both ways when
// `subsampled` (as cameras store YCbCr), cut into tiles of the given size when it is not 0.
std::vector<BYTE> Flat(OPJ_CODEC_FORMAT format, int first, int second, int third, OPJ_UINT32 width = 5,
                       OPJ_UINT32 height = 3, bool subsampled = true, int tile = 0)
{
    opj_image_cmptparm_t parms[3];
    std::memset(parms, 0, sizeof parms);
    for (int c = 0; c < 3; ++c) {
        const OPJ_UINT32 step = c > 0 && subsampled ? 2 : 1;
        parms[c].dx = parms[c].dy = step;
        parms[c].w = (width + step - 1) / step;
        parms[c].h = (height + step - 1) / step;
        parms[c].prec = 8;
    }
    opj_image_t* image = opj_image_create(3, parms, OPJ_CLRSPC_SYCC);
    image->x1 = width;
    image->y1 = height;
    const int values[3] = {first, second, third};
    for (int c = 0; c < 3; ++c)
        for (OPJ_UINT32 i = 0; i < parms[c].w * parms[c].h; ++i)
            image->comps[c].data[i] = values[c];
    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params);
    params.numresolution = 1;
    if (tile) {
        params.tile_size_on = OPJ_TRUE;
        params.cp_tdx = params.cp_tdy = tile;
    }
    return kittest::EncodeJpeg2000(image, params, format);
}

// Headers that run past a probe's first megabyte are read as far as they go: a JP2 with
// 1.2 MB of metadata before its code stream and a code stream with 1.2 MB of comments in its
// main header are probed for their size and loaded.
TEST(Jpeg2000CodecTest, LongHeadersAreReadToTheirEnd)
{
    constexpr std::size_t kMetadataBytes = 1200 * 1000;
    const std::vector<BYTE> jp2 = Flat(OPJ_CODEC_JP2, 10, 20, 30, 64, 48, false);
    const std::vector<BYTE> j2k = Flat(OPJ_CODEC_J2K, 10, 20, 30, 64, 48, false);
    ASSERT_FALSE(jp2.empty());
    ASSERT_GT(j2k.size(), 6u);
    std::string withXml(jp2.begin(), jp2.end());
    const std::string xmlBox = lxtest::Be32(8 + kMetadataBytes) + "xml " + std::string(kMetadataBytes, 'x');
    withXml.insert(withXml.find("jp2c") - 4, xmlBox);
    std::string comments;
    while (comments.size() < kMetadataBytes)
        comments += lxtest::Be16(0xFF64) + lxtest::Be16(65000) + lxtest::Be16(1) + std::string(64996, 'c');
    std::string withComments(j2k.begin(), j2k.end());
    // After SOC and the size segment, whose length follows its marker.
    withComments.insert(4 + (j2k[4] << 8 | j2k[5]), comments);
    lxtest::TempDir dir;
    const struct {
        const char* name;
        const std::string& bytes;
    } cases[] = {{"metadata.jp2", withXml}, {"comments.j2k", withComments}};
    for (const auto& c : cases) {
        lxtest::WriteFile(dir / c.name, c.bytes);
        CxImage probe;
        probe.SetEscape(1);
        EXPECT_TRUE(probe.Load(dir / c.name, CXIMAGE_FORMAT_UNKNOWN)) << c.name << ": " << probe.GetLastError();
        EXPECT_EQ(probe.GetWidth(), 64u) << c.name;
        EXPECT_EQ(probe.GetHeight(), 48u) << c.name;
        CxImage image;
        EXPECT_TRUE(image.Load(dir / c.name, CXIMAGE_FORMAT_UNKNOWN)) << c.name << ": " << image.GetLastError();
        EXPECT_EQ(image.GetHeight(), 48u) << c.name;
    }
}

// A paletted JP2 of 8 x 6 pixels: what its code stream's components hold, how its header makes
// channels of them, and the red, green, blue and alpha (-1: none) each of the four palette
// indices comes out as.
struct PaletteCase {
    const char* name;
    unsigned components;
    unsigned indexComponent;   // holds (x + y) % 4; component k elsewhere holds 30 + 10 * k
    std::vector<std::vector<unsigned char>> entries;
    std::vector<lxtest::Jp2Channel> channels;
    std::vector<lxtest::Jp2Definition> definitions;
    std::vector<std::vector<int>> rgba;
    std::string depths = {};   // of the palette's columns as stored; none: 8 bits unsigned
};

std::string PalettedFile(const PaletteCase& c)
{
    constexpr OPJ_UINT32 kWidth = 8, kHeight = 6;
    std::vector<opj_image_cmptparm_t> parms(c.components);
    for (opj_image_cmptparm_t& parm : parms) {
        std::memset(&parm, 0, sizeof parm);
        parm.dx = parm.dy = 1;
        parm.w = kWidth;
        parm.h = kHeight;
        parm.prec = 8;
    }
    opj_image_t* image = opj_image_create(c.components, parms.data(), OPJ_CLRSPC_GRAY);
    image->x1 = kWidth;
    image->y1 = kHeight;
    for (unsigned k = 0; k < c.components; ++k)
        for (OPJ_UINT32 i = 0; i < kWidth * kHeight; ++i)
            image->comps[k].data[i] = OPJ_INT32(k == c.indexComponent ? (i % kWidth + i / kWidth) % 4 : 30 + 10 * k);
    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params);
    params.numresolution = 1;
    const std::vector<BYTE> stream = kittest::EncodeJpeg2000(image, params, OPJ_CODEC_J2K);
    return stream.empty() ? std::string()
                          : lxtest::PalettedJp2(std::string(stream.begin(), stream.end()), kWidth, kHeight, c.components,
                                                c.entries, c.channels, c.definitions, c.depths);
}

// The palette is looked up by the codec itself as OpenJPEG would apply it: after the channel
// definitions have moved the channels as OpenJPEG moves them, from whichever component holds
// the indices, with one channel for each column whatever the mapping holds beyond, entries of
// more than four bytes read four bytes at a time and signed entries kept as they stand (so they
// come out shifted by half their range); a column mapped twice, which OpenJPEG refuses, is
// read too. The probe tells a true-colour picture.
TEST(Jpeg2000CodecTest, PaletteColoursThePicture)
{
    const std::vector<std::vector<unsigned char>> rgb = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {40, 80, 120}};
    const std::vector<std::vector<unsigned char>> argb = {{10, 255, 0, 0}, {20, 0, 255, 0}, {30, 0, 0, 255}, {40, 40, 80, 120}};
    const std::vector<std::vector<unsigned char>> signedRed = {{0x80, 0, 0}, {0xFF, 255, 0}, {0, 0, 255}, {0x40, 80, 120}};
    // Rows of three 5-byte entries whose first 48 bytes are read as twelve 4-byte words, word k
    // of four bytes 0x10 * k: k up to 7 scaled from 31 bits, the rest negative.
    std::vector<std::vector<unsigned char>> wide(4);
    for (unsigned i = 0; i < 60; ++i)
        wide[i / 15].push_back(i < 48 ? (unsigned char)(0x10 * (i / 4)) : 0xFF);
    const PaletteCase cases[] = {
        {"three columns of one component", 1, 0, rgb, {{0, 0}, {0, 1}, {0, 2}}, {},
         {{255, 0, 0, -1}, {0, 255, 0, -1}, {0, 0, 255, -1}, {40, 80, 120, -1}}},
        {"a column mapped twice", 1, 0, rgb, {{0, 0}, {0, 1}, {0, 0}}, {},
         {{255, 0, 255, -1}, {0, 255, 0, -1}, {0, 0, 0, -1}, {40, 80, 40, -1}}},
        {"a mapping longer than the palette", 1, 0, rgb, {{0, 0}, {0, 1}, {0, 2}, {0, -1}}, {},
         {{255, 0, 0, -1}, {0, 255, 0, -1}, {0, 0, 255, -1}, {40, 80, 120, -1}}},
        {"definitions that swap red and blue", 1, 0, rgb, {{0, 0}, {0, 1}, {0, 2}}, {{0, 0, 3}, {1, 0, 2}, {2, 0, 1}},
         {{0, 0, 255, -1}, {0, 255, 0, -1}, {255, 0, 0, -1}, {120, 80, 40, -1}}},
        {"definitions that put the alpha first", 1, 0, argb, {{0, 0}, {0, 1}, {0, 2}, {0, 3}},
         {{0, 1, 0}, {1, 0, 1}, {2, 0, 2}, {3, 0, 3}},
         {{255, 0, 0, 10}, {0, 255, 0, 20}, {0, 0, 255, 30}, {40, 80, 120, 40}}},
        {"indices in the sixth component beside a direct one", 6, 5, rgb, {{5, 0}, {5, 1}, {2, -1}}, {},
         {{255, 0, 50, -1}, {0, 255, 50, -1}, {0, 0, 50, -1}, {40, 80, 50, -1}}},
        {"signed entries", 1, 0, signedRed, {{0, 0}, {0, 1}, {0, 2}}, {},
         {{255, 0, 0, -1}, {255, 255, 0, -1}, {128, 0, 255, -1}, {192, 80, 120, -1}}, "\x87\x07\x07"},
        {"entries of 38 bits", 1, 0, wide, {{0, 0}, {0, 1}, {0, 2}}, {},
         {{0, 32, 64, -1}, {96, 128, 160, -1}, {192, 224, 0, -1}, {0, 0, 0, -1}}, "\x25\x25\x25"},
    };
    for (const PaletteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = PalettedFile(c);
        ASSERT_FALSE(file.empty());
        const BYTE* bytes = reinterpret_cast<const BYTE*>(file.data());
        CxImage probe;
        probe.SetEscape(1);
        ASSERT_TRUE(probe.Decode(bytes, file.size(), CXIMAGE_FORMAT_JP2)) << probe.GetLastError();
        EXPECT_EQ(probe.GetBpp(), 24);
        CxImage image;
        ASSERT_TRUE(image.Decode(bytes, file.size(), CXIMAGE_FORMAT_UNKNOWN)) << image.GetLastError();
        const bool alpha = c.rgba.front()[3] >= 0;
        EXPECT_EQ(image.AlphaIsValid(), alpha);
        for (long y = 0; y < 6; ++y)
            for (long x = 0; x < 8; ++x) {
                const RGBQUAD p = image.GetPixelColor(x, 5 - y, false);
                const int a = alpha ? image.AlphaGet(x, 5 - y) : -1;
                EXPECT_EQ((std::vector<int>{p.rgbRed, p.rgbGreen, p.rgbBlue, a}), c.rgba[(x + y) % 4]) << x << "," << y;
            }
    }
}

TEST(Jpeg2000CodecTest, SubsampledComponentsFillThePicture)
{
    struct Case {
        OPJ_CODEC_FORMAT codec;
        DWORD format;
        std::vector<int> rgb;
    } cases[] = {
        // A JP2 file says YCbCr: 120, 100, 160 converts to 165, 107, 70.
        {OPJ_CODEC_JP2, CXIMAGE_FORMAT_JP2, {165, 107, 70}},
        // A bare code stream names no colour space: the components are red, green and blue.
        {OPJ_CODEC_J2K, CXIMAGE_FORMAT_JPC, {120, 100, 160}},
    };
    for (const Case& c : cases) {
        const std::vector<BYTE> bytes = Flat(c.codec, 120, 100, 160);
        ASSERT_FALSE(bytes.empty());
        CxImage image;
        ASSERT_TRUE(image.Decode(bytes.data(), bytes.size(), c.format)) << image.GetLastError();
        ASSERT_EQ(image.GetWidth(), 5u);
        ASSERT_EQ(image.GetHeight(), 3u);
        for (long y = 0; y < 3; ++y)
            for (long x = 0; x < 5; ++x) {
                const RGBQUAD p = image.GetPixelColor(x, y);
                EXPECT_EQ(std::vector<int>({p.rgbRed, p.rgbGreen, p.rgbBlue}), c.rgb) << x << "," << y;
            }
    }
}

// Tiles of a few pixels cost a small picture little: they load.
TEST(Jpeg2000CodecTest, SmallPicturesInSmallTilesLoad)
{
    for (int tile : {0, 16, 4}) {
        const std::vector<BYTE> bytes = Flat(OPJ_CODEC_J2K, 10, 20, 30, 64, 64, false, tile);
        ASSERT_FALSE(bytes.empty());
        CxImage image;
        EXPECT_TRUE(image.Decode(bytes.data(), bytes.size(), CXIMAGE_FORMAT_JPC)) << tile << ": " << image.GetLastError();
    }
}

// A photograph-sized picture in small tiles has thousands of them, each carried by the file's
// bytes: 24 megapixels in tiles of 64 pixels load.
TEST(Jpeg2000CodecTest, LargePictureInSmallTilesLoads)
{
    const std::vector<BYTE> bytes = Flat(OPJ_CODEC_J2K, 10, 20, 30, 6000, 4000, false, 64);
    ASSERT_FALSE(bytes.empty());
    CxImage image;
    EXPECT_TRUE(image.Decode(bytes.data(), bytes.size(), CXIMAGE_FORMAT_JPC)) << image.GetLastError();
    EXPECT_EQ(image.GetWidth(), 6000u);
    EXPECT_EQ(image.GetHeight(), 4000u);
}

// The headers of a code stream with no pixels: a square picture of `side` in tiles of `tile`,
// `components` components each but the first subsampled by `step` both ways, and one coding
// style of `levels` decomposition levels, code blocks and precincts of 2^`block` and
// 2^`precinct` pixels.
struct Headers {
    const char* name;
    unsigned side;
    unsigned tile;
    unsigned components;
    int step = 1;
    int levels = 5;
    int block = 6;
    int precinct = 15;
    const char* refusal = nullptr;   // null: the probe takes it
};

void PrintTo(const Headers& h, std::ostream* os) { *os << h.name; }

std::string CodeStream(const Headers& h)
{
    using lxtest::Be16;
    using lxtest::Be32;
    std::string s = Be16(0xFF4F) + Be16(0xFF51) + Be16(38 + 3 * h.components) + Be16(0) + Be32(h.side) + Be32(h.side)
                    + Be32(0) + Be32(0) + Be32(h.tile) + Be32(h.tile) + Be32(0) + Be32(0) + Be16(h.components);
    for (unsigned c = 0; c < h.components; ++c)
        s += lxtest::Bytes({7, c ? h.step : 1, c ? h.step : 1});
    const bool precincts = h.precinct < 15;
    s += Be16(0xFF52) + Be16(12 + (precincts ? h.levels + 1 : 0))
         + lxtest::Bytes({precincts ? 1 : 0, 0, 0, 1, 0, h.levels, h.block - 2, h.block - 2, 0, 1});
    for (int r = 0; precincts && r <= h.levels; ++r)
        s += char(h.precinct << 4 | h.precinct);
    s += Be16(0xFF5C) + Be16(3 + 3 * h.levels + 1) + std::string(3 * h.levels + 2, '\x40');
    // An empty tile-part for each tile while a tile-part's 16-bit tile number reaches them all,
    // else for the first only.
    const unsigned across = (h.side + h.tile - 1) / h.tile;
    for (unsigned t = 0; t < (across * across <= 0xFFFF ? across * across : 1); ++t)
        s += Be16(0xFF90) + Be16(10) + Be16(t) + Be32(14) + lxtest::Bytes({0, 1}) + Be16(0xFF93);
    return s + Be16(0xFFD9);
}

class Jpeg2000HeaderTest : public ::testing::TestWithParam<Headers> {};

// What OpenJPEG would lay out for the headers is counted before it sees them: samples of every
// component, tiles, precincts and code blocks. A picture that costs more than one at the size
// cap is refused as too large, with or without a type named.
TEST_P(Jpeg2000HeaderTest, CostOverTheCapIsRefused)
{
    const Headers& h = GetParam();
    const std::string bytes = CodeStream(h);
    for (DWORD type : {DWORD(CXIMAGE_FORMAT_JPC), DWORD(0)}) {
        CxImage probe;
        probe.SetEscape(1);
        const bool taken = probe.Decode(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), type);
        if (!h.refusal) {
            EXPECT_TRUE(taken) << probe.GetLastError();
            EXPECT_EQ(probe.GetWidth(), h.side);
        } else {
            EXPECT_FALSE(taken);
            EXPECT_STREQ(probe.GetLastError(), h.refusal) << "type " << type;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, Jpeg2000HeaderTest,
    ::testing::Values(Headers{"GreyInFourTiles", 8, 4, 1},
                      Headers{"RgbOf12000Square", 12000, 12000, 3},
                      Headers{"RgbOf12000SquareInTilesOf256", 12000, 256, 3},
                      Headers{"GreyOf4096SquareInTilesOf64", 4096, 64, 1},
                      Headers{"GreyOf3000SquareInTilesOf32", 3000, 32, 1},
                      Headers{"RgbOf2048SquareInTilesOf32", 2048, 32, 3},
                      Headers{"SixteenThousandComponents", 4096, 4096, 16384, 1, 5, 6, 15, kPictureTooLarge},
                      Headers{"ComponentsSubsampledAway", 4096, 4096, 16384, 255},
                      Headers{"TilesOfOnePixel", 2048, 1, 1, 1, 0, 6, 15, kPictureTooLarge},
                      Headers{"CodeBlocksOfFourPixels", 16384, 16384, 1, 1, 5, 2, 15, kPictureTooLarge},
                      Headers{"PrecinctsOfTwoPixels", 16384, 16384, 1, 1, 5, 6, 1, kPictureTooLarge}),
    [](const ::testing::TestParamInfo<Headers>& info) { return std::string(info.param.name); });

// A file of 49 KB that declares 16,384 components of 4096 x 4096 is refused from its headers,
// before OpenJPEG lays out a single component.
TEST(Jpeg2000CodecTest, FileOfSixteenThousandComponentsCostsLittle)
{
    lxtest::TempDir dir;
    const auto file = dir / "components.j2k";
    lxtest::WriteFile(file, CodeStream({"", 4096, 4096, 16384}));
    const std::uint64_t before = lxtest::MemoryKb();
    lxtest::ResetPeakMemory();
    lxtest::ProcessCpuClock work;
    CxImage image;
    EXPECT_FALSE(image.Load(file, CXIMAGE_FORMAT_UNKNOWN));
    EXPECT_LT(work.Restart(), 1000) << "processor milliseconds the refusal took";
    EXPECT_LE(lxtest::PeakMemoryKb(), before + 64 * 1024) << "kB of memory at the peak of the refusal";
    EXPECT_STREQ(image.GetLastError(), kPictureTooLarge);
}

// OpenJPEG sets up ten kilobytes for every tile and one for every component of it as it reads
// the main header, in a probe as in a load: headers whose tiles cost far more than the picture
// they make are refused from the headers alone, before OpenJPEG reads them, whatever the stream's bytes.
TEST(Jpeg2000CodecTest, TilesCostingMoreThanTheirPictureAreRefusedCheaply)
{
    lxtest::TempDir dir;
    const Headers cases[] = {{"NineHundredComponentsInTilesOfOnePixel", 40, 1, 900, 1, 0},
                             {"RgbOf4096SquareInTilesOf17", 4096, 17, 3}};
    for (const Headers& h : cases) {
        const auto file = dir / "tiles.j2k";
        lxtest::WriteFile(file, CodeStream(h));
        for (long escape : {1L, 0L}) {
            const std::uint64_t before = lxtest::MemoryKb();
            lxtest::ResetPeakMemory();
            lxtest::ProcessCpuClock work;
            CxImage image;
            image.SetEscape(escape);
            EXPECT_FALSE(image.Load(file, CXIMAGE_FORMAT_UNKNOWN)) << h.name;
            EXPECT_LT(work.Restart(), lxtest::AtOnceMs(1000)) << h.name << ": processor milliseconds, escape " << escape;
            EXPECT_LE(lxtest::PeakMemoryKb(), before + lxtest::MemoryBoundKb(64 * 1024))
                << h.name << ": kB of memory at the peak, escape " << escape;
            EXPECT_STREQ(image.GetLastError(), "JPEG 2000: tiles cost far more than their picture") << h.name;
        }
    }
}

// A 64 x 64 RGB code stream whose size segment claims a square picture of `side`, as one tile.
std::vector<BYTE> ClaimingSide(DWORD side)
{
    std::vector<BYTE> bytes = Flat(OPJ_CODEC_J2K, 10, 20, 30, 64, 64, false);
    if (bytes.size() <= 32)
        return {};
    // SOC, SIZ marker, length, capabilities, then image width/height at 8, tile size at 24.
    for (const std::size_t at : {8u, 12u, 24u, 28u})
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = BYTE(side >> (24 - 8 * i));
    return bytes;
}

// A stream of a few hundred bytes that declares a picture of tens of millions of samples (its
// code blocks simply left empty) is refused before OpenJPEG decodes it; the probe still tells
// the declared size.
TEST(Jpeg2000CodecTest, TinyStreamsOfHugePicturesAreRefused)
{
    struct Case {
        DWORD side;   // written into the size segment as picture and tile size
        bool loads;
    } cases[] = {{64, true}, {8192, false}};
    for (const Case& c : cases) {
        const std::vector<BYTE> bytes = ClaimingSide(c.side);
        ASSERT_FALSE(bytes.empty());
        CxImage image;
        EXPECT_EQ(image.Decode(bytes.data(), bytes.size(), CXIMAGE_FORMAT_JPC), c.loads) << c.side;
        if (!c.loads) {
            EXPECT_STREQ(image.GetLastError(), "JPEG 2000: file too short for its picture size");
        }
        CxImage probe;
        probe.SetEscape(1);
        ASSERT_TRUE(probe.Decode(bytes.data(), bytes.size(), CXIMAGE_FORMAT_JPC)) << c.side;
        EXPECT_EQ(probe.GetWidth(), c.side);
    }
}

// The size cap counts pixels as in every other codec, whatever the number of components: an
// RGB picture of 12000 x 12000 is within it, one of 16400 x 16400 is over it and says so,
// also when the load names no type and the format is found by detection.
TEST(Jpeg2000CodecTest, SizeCapCountsPixelsAndSaysSo)
{
    struct Case {
        DWORD side;   // written into the size segment as picture and tile size
        bool withinCap;
    } cases[] = {{12000, true}, {16400, false}};
    for (const Case& c : cases) {
        const std::vector<BYTE> bytes = ClaimingSide(c.side);
        ASSERT_FALSE(bytes.empty());
        for (DWORD type : {DWORD(CXIMAGE_FORMAT_JPC), DWORD(0)}) {
            CxImage probe;
            probe.SetEscape(1);
            EXPECT_EQ(probe.Decode(bytes.data(), bytes.size(), type), c.withinCap) << c.side << " type " << type;
            if (c.withinCap) {
                EXPECT_EQ(probe.GetWidth(), c.side);
                EXPECT_EQ(probe.GetBpp(), 24);
            } else {
                EXPECT_STREQ(probe.GetLastError(), kPictureTooLarge) << c.side << " type " << type;
            }
        }
    }
}

} // namespace

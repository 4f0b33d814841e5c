// Photoshop files built here byte by byte: each colour mode and depth, raw and PackBits data,
// the probe, and the damaged files that must fail rather than show a picture.
#include "imaging/CxImagePSD.h"
#include "imaging/ImageEx.h"
#include "support/ByteStrings.h"
#include "support/LargeFiles.h"
#include "support/Sanitizers.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using lxtest::Be16;
using lxtest::Be32;
using lxtest::Bytes;

// Builds a Photoshop file from its header fields, in order: the signature, version 1, six reserved
// bytes, channels, rows (the height), columns (the width), depth and mode. Then come the colour
// mode data, the resources and the layer section, each after a 32-bit length, and finally the
// compression word and the image data. The header up to the colour mode length is 26 bytes.
struct Psd {
    unsigned channels = 3, rows = 2, columns = 2, depth = 8, mode = CxImagePSD::Rgb;
    std::string colorModeData;
    std::string resources;
    std::string layers;
    unsigned compression = 0;
    std::string data;   // channel blocks (raw) or byte counts and PackBits rows

    std::string File() const
    {
        return "8BPS" + Be16(1) + std::string(6, '\0') + Be16(channels) + Be32(rows) + Be32(columns) + Be16(depth)
               + Be16(mode) + Be32(unsigned(colorModeData.size())) + colorModeData + Be32(unsigned(resources.size()))
               + resources + Be32(unsigned(layers.size())) + layers + Be16(compression) + data;
    }
};

// A resource block holds "8BIM", the id, a Pascal name padded to an even length, and the data
// after its 32-bit length, also padded to even. An empty name takes two bytes and "odd" takes
// four.
std::string Resource(unsigned id, const std::string& name, const std::string& data)
{
    std::string block = "8BIM" + Be16(id) + char(name.size()) + name;
    if (name.size() % 2 == 0)
        block += '\0';
    block += Be32(unsigned(data.size())) + data;
    if (data.size() % 2)
        block += '\0';
    return block;
}

// A 2x2 RGB picture: red, green on top; blue, white below.
const std::string kRgbPlanes = Bytes({255, 0, 0, 255}) + Bytes({0, 255, 0, 255}) + Bytes({0, 0, 255, 255});

// The same planes PackBits-coded, one row at a time after the table of row byte counts:
// a literal pair, or a run of two.
std::string PackedRgb()
{
    std::string counts, rows;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 2; ++r) {
            // Plane c holds four bytes, two rows of two, so row r of plane c starts at c * 4 + r *
            // 2.
            const std::string row = kRgbPlanes.substr(c * 4 + r * 2, 2);
            // A header of 1 copies the next two bytes, and 0xFF repeats the next byte twice. The
            // red and green rows come out at 3 bytes each and the blue rows (0 0 and 255 255) at
            // 2. The count table is therefore 3, 3, 3, 3, 2, 2 in 12 bytes, and the rows follow in
            // 16.
            const std::string packed = row[0] == row[1] ? Bytes({0xFF, BYTE(row[0])}) : Bytes({1}) + row;
            counts += Be16(unsigned(packed.size()));
            rows += packed;
        }
    return counts + rows;
}

struct Case {
    const char* name;
    Psd psd;
    WORD bpp;                     // 0: the load must fail
    std::vector<COLORREF> pixels; // top-down
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Returns an edited copy and leaves the passed Psd as it was.
Psd With(Psd p, void (*edit)(Psd&))
{
    edit(p);
    return p;
}

// Colour mode data for an indexed file: 256 reds, then 256 greens, then 256 blues, so entry i sits
// at i, 256 + i and 512 + i.
std::string Palette()
{
    std::string p(768, '\0');
    p[0] = char(200), p[256] = char(10), p[512] = char(20);    // index 0
    p[1] = char(1), p[257] = char(2), p[513] = char(3);        // index 1
    return p;
}

const Psd kRgb{3, 2, 2, 8, CxImagePSD::Rgb, "", "", "", 0, kRgbPlanes};
const std::vector<COLORREF> kRgbPixels{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)};

class CxImagePSDTest : public ::testing::TestWithParam<Case> {};

TEST_P(CxImagePSDTest, DecodesOrFails)
{
    const Case& c = GetParam();
    const std::string file = c.psd.File();
    CImageEx image;
    const bool ok = image.Decode(reinterpret_cast<const BYTE*>(file.data()), file.size(), CXIMAGE_FORMAT_PSD);
    // A bpp of 0 marks a file that must fail and leave a message.
    if (c.bpp == 0) {
        EXPECT_FALSE(ok);
        EXPECT_STRNE(image.GetLastError(), "");
        return;
    }
    ASSERT_TRUE(ok) << image.GetLastError();
    EXPECT_EQ(image.GetType(), DWORD{CXIMAGE_FORMAT_PSD});
    EXPECT_EQ(image.GetBpp(), c.bpp);
    ASSERT_EQ(image.GetWidth() * image.GetHeight(), c.pixels.size());
    std::vector<COLORREF> got;
    // GetPixelColor counts rows from the bottom, so walking y downwards gives the cases' top-down
    // order.
    for (long y = long(image.GetHeight()) - 1; y >= 0; --y)
        for (long x = 0; x < long(image.GetWidth()); ++x)
            got.push_back(RGBQUADtoRGB(image.GetPixelColor(x, y, false)));
    EXPECT_EQ(got, c.pixels);
}

// Greyscale decodes to an 8-bit palette picture. Indexed colours come from the colour mode data
// whether or not the count resource 1046 is there. In Cmyk16Bit, cyan, magenta and yellow are full
// samples (paper) and black is zero (full ink), which gives black. Lab runs L from 255 to 0 with a
// and b at 128. A 9000 x 9000 file in an unknown mode with no data fails, as do depth 1,
// compression 2 and 30000 x 30000 pixels.
INSTANTIATE_TEST_SUITE_P(
    Files, CxImagePSDTest,
    ::testing::Values(
        Case{"RgbRaw", kRgb, 24, kRgbPixels},
        Case{"RgbPackBits", With(kRgb, [](Psd& p) { p.compression = 1, p.data = PackedRgb(); }), 24, kRgbPixels},
        // An extra (alpha) channel after the colour channels is left alone.
        Case{"RgbWithAlphaChannel", With(kRgb, [](Psd& p) { p.channels = 4, p.data += Bytes({9, 9, 9, 9}); }), 24,
             kRgbPixels},
        Case{"Rgb16BitHighBytes",
             With(kRgb, [](Psd& p) {
                 p.depth = 16;
                 p.data.clear();
                 // Each sample becomes two bytes, the plane's value high and 0x77 low; only the
                 // high byte reaches the picture.
                 for (char b : kRgbPlanes)
                     p.data += Bytes({BYTE(b), 0x77});
             }),
             24, kRgbPixels},
        Case{"GreyToPalette", Psd{1, 1, 3, 8, CxImagePSD::Greyscale, "", "", "", 0, Bytes({0, 128, 255})}, 8,
             {RGB(0, 0, 0), RGB(128, 128, 128), RGB(255, 255, 255)}},
        Case{"IndexedWithCount",
             Psd{1, 1, 2, 8, CxImagePSD::Indexed, Palette(), Resource(1046, "", Be16(2)), "", 0, Bytes({1, 0})}, 8,
             {RGB(1, 2, 3), RGB(200, 10, 20)}},
        Case{"IndexedWithoutCount", Psd{1, 1, 2, 8, CxImagePSD::Indexed, Palette(), "", "", 0, Bytes({1, 0})}, 8,
             {RGB(1, 2, 3), RGB(200, 10, 20)}},
        // Photoshop keeps ink inverted: every sample full is paper white, every sample zero black.
        Case{"CmykInkAndPaper", Psd{4, 1, 2, 8, CxImagePSD::Cmyk, "", "", "", 0, Bytes({255, 0, 255, 0, 255, 0, 255, 0})},
             24, {RGB(255, 255, 255), RGB(0, 0, 0)}},
        Case{"Cmyk16Bit",
             Psd{4, 1, 1, 16, CxImagePSD::Cmyk, "", "", "", 0, Bytes({255, 255, 255, 255, 255, 255, 0, 0})}, 24,
             {RGB(0, 0, 0)}},
        // Cyan ink only, three channels: no black channel.
        Case{"MultichannelAsCmy", Psd{3, 1, 1, 8, CxImagePSD::Multichannel, "", "", "", 0, Bytes({0, 255, 255})}, 24,
             {RGB(0, 255, 255)}},
        Case{"LabWhiteAndBlack", Psd{3, 1, 2, 8, CxImagePSD::Lab, "", "", "", 0, Bytes({255, 0, 128, 128, 128, 128})},
             24, {RGB(255, 255, 255), RGB(0, 0, 0)}},
        // A mode without a colour conversion gives a black picture, but only from a whole file.
        Case{"UnknownModeStaysBlack", Psd{1, 1, 2, 8, 5, "", "", "", 0, Bytes({40, 50})}, 24,
             {RGB(0, 0, 0), RGB(0, 0, 0)}},
        Case{"UnknownModeWithoutData", Psd{1, 9000, 9000, 8, 5, "", "", "", 0, ""}, 0, {}},
        // Photoshop codes every row on its own: a run past the row, a row whose counted bytes
        // end first, or counts that reach past the file make a damaged file.
        Case{"PackBitsRunPastRow",
             With(kRgb, [](Psd& p) {
                 p.compression = 1;
                 p.data = PackedRgb();
                 // Index 12 skips the six-count table and reaches the first row's header.
                 p.data[12] = 2;   // the first row's literal of two bytes becomes three
             }),
             0, {}},
        Case{"PackBitsRowLongerThanItsCount",
             With(kRgb, [](Psd& p) {
                 p.compression = 1;
                 p.data = PackedRgb();
                 // The first count goes from 3 to 2.
                 p.data.replace(0, 2, Be16(2));   // the first row's literal pair needs three bytes
             }),
             0, {}},
        Case{"PackBitsCountsPastTheFile",
             With(kRgb, [](Psd& p) {
                 p.compression = 1;
                 p.data = PackedRgb();
                 // Bytes 10 and 11 hold the sixth and last count.
                 p.data.replace(10, 2, Be16(0x7000));
             }),
             0, {}},
        Case{"PackBitsExtraChannelDamaged",
             With(kRgb, [](Psd& p) {
                 p.channels = 4;
                 p.compression = 1;
                 const std::string packed = PackedRgb();
                 // The fourth channel's two counts go after the colour channels' twelve bytes. Its
                 // rows are 0xFD 0, a run of four in a row two bytes wide, and 0xFF 0, a sound run
                 // of two.
                 p.data = packed.substr(0, 12) + Be16(2) + Be16(2) + packed.substr(12) + Bytes({0xFD, 0, 0xFF, 0});
             }),
             0, {}},
        Case{"RawExtraChannelCutShort", With(kRgb, [](Psd& p) { p.channels = 4, p.data += Bytes({9, 9, 9}); }), 0, {}},
        Case{"CompressionZipRefused", With(kRgb, [](Psd& p) { p.compression = 2; }), 0, {}},
        Case{"RawDataCutShort", With(kRgb, [](Psd& p) { p.data.resize(11); }), 0, {}},
        Case{"PackBitsCutShort",
             With(kRgb, [](Psd& p) { p.compression = 1, p.data = PackedRgb().substr(0, 20); }), 0, {}},
        Case{"EndsBeforeImageData", With(kRgb, [](Psd& p) { p.data.clear(); }), 0, {}},
        Case{"TooFewChannelsForCmyk", Psd{3, 1, 1, 8, CxImagePSD::Cmyk, "", "", "", 0, Bytes({0, 0, 0})}, 0, {}},
        Case{"BitmapDepthRefused", Psd{1, 1, 8, 1, CxImagePSD::Bitmap, "", "", "", 0, Bytes({0})}, 0, {}},
        Case{"PixelCountOverCap", With(kRgb, [](Psd& p) { p.rows = 30000, p.columns = 30000; }), 0, {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Files laid out as Photoshop saves them: the one-byte copyright flag, resolution information,
// a JPEG thumbnail, an ICC profile, a layer section with two layers, then the merged picture of
// 3 x 2 pixels, raw or with every row PackBits-coded on its own.
namespace photoshop {

// PackBits as Photoshop writes it: runs of equal bytes, literal stretches between them.
std::string PackRow(const std::string& row)
{
    // A run of two or more equal bytes, up to 128, is coded as 257 - run followed by the byte, so
    // two zeros give 0xFF 0x00. Otherwise, a literal of up to 128 bytes is coded as its length
    // less one, followed by the bytes.
    std::string out;
    for (std::size_t i = 0; i < row.size();) {
        std::size_t run = 1;
        while (i + run < row.size() && run < 128 && row[i + run] == row[i])
            ++run;
        if (run >= 2) {
            out += char(257 - run);
            out += row[i];
            i += run;
            continue;
        }
        std::size_t literal = 1;
        // A literal grows until the next two bytes are equal, which can start a run, or until the
        // row ends.
        while (i + literal < row.size() && literal < 128
               && (i + literal + 1 == row.size() || row[i + literal] != row[i + literal + 1]))
            ++literal;
        out += char(literal - 1);
        out += row.substr(i, literal);
        i += literal;
    }
    return out;
}

std::string Thumbnail()
{
    CxImage picture;
    picture.Create(4, 4, 24);
    std::vector<BYTE> jpeg;
    EXPECT_TRUE(picture.Encode(jpeg, CXIMAGE_FORMAT_JPG));
    // This is the resource 1036 header before the JPEG. It gives format 1, 4 x 4 pixels, 12 bytes
    // a row (4 x 3), 48 bytes in all, the JPEG's length, 24 bits a pixel and one plane.
    return Resource(1036, "", Be32(1) + Be32(4) + Be32(4) + Be32(12) + Be32(48) + Be32(unsigned(jpeg.size())) + Be16(24)
                                  + Be16(1) + std::string(jpeg.begin(), jpeg.end()));
}

std::string IccProfile()
{
    // A 132-byte profile whose first four bytes give its length and whose bytes 36 to 39 hold
    // "acsp", the ICC header signature.
    std::string icc(132, '\0');
    icc.replace(0, 4, Be32(132));
    icc.replace(36, 4, "acsp");
    return Resource(1039, "", icc);
}

// A layer of `channels` raw channels over the whole 3 x 2 canvas, filled with one value.
std::string LayerRecord(unsigned channels, const std::string& name, std::string& channelData)
{
    // Bounds are top 0, left 0, bottom 2 and right 3, followed by the channel count.
    std::string record = Be32(0) + Be32(0) + Be32(2) + Be32(3) + Be16(channels);
    for (unsigned c = 0; c < channels; ++c) {
        // Channels 0 to 2 keep their ids and the fourth gets 0xFFFF. Each channel's data is 8
        // bytes: a compression word of 0 (raw), then 6 samples for the 3 x 2 pixels.
        record += Be16(c == 3 ? 0xFFFF : c) + Be32(2 + 6);
        channelData += Be16(0) + std::string(6, '\x55');
    }
    std::string pascal = char(name.size()) + name;
    // The name's length byte and text together are padded to a multiple of four.
    pascal.resize((pascal.size() + 3) / 4 * 4, '\0');
    const std::string extra = Be32(0) + Be32(0) + pascal;
    // "8BIMnorm" holds the signature and the normal blend key. Then come opacity 255 and the
    // clipping, flag and filler bytes, followed by the extra data after its length.
    return record + "8BIMnorm" + Bytes({255, 0, 8, 0}) + Be32(unsigned(extra.size())) + extra;
}

std::string LayerSection()
{
    std::string channelData;
    // The layer info holds the layer count, both records, and then every channel's data in record
    // order.
    std::string info = Be16(2) + LayerRecord(4, "Background", channelData) + LayerRecord(4, "Layer 1", channelData)
                       + channelData;
    if (info.size() % 2)
        info += '\0';
    // This holds the layer info's length, the info padded to even, and an empty global mask.
    // File() puts the length of the whole section in front.
    return Be32(unsigned(info.size())) + info + Be32(0);
}

struct Mode {
    const char* name;
    unsigned mode;
    std::vector<std::vector<int>> planes;   // 8-bit samples, top row first
    std::vector<COLORREF> pixels;
    WORD bpp8, bpp16;                       // decoded depth of the 8- and 16-bit files; 0: no 16-bit file
};

const Mode kModes[] = {
    {"Rgb", CxImagePSD::Rgb, {{255, 0, 0, 10, 200, 128}, {0, 255, 0, 20, 100, 128}, {0, 0, 255, 30, 50, 128}},
     {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(10, 20, 30), RGB(200, 100, 50), RGB(128, 128, 128)}, 24, 24},
    {"Grey", CxImagePSD::Greyscale, {{0, 128, 255, 7, 77, 200}},
     {RGB(0, 0, 0), RGB(128, 128, 128), RGB(255, 255, 255), RGB(7, 7, 7), RGB(77, 77, 77), RGB(200, 200, 200)}, 8, 24},
    {"Indexed", CxImagePSD::Indexed, {{0, 1, 2, 2, 1, 0}},
     {RGB(200, 10, 20), RGB(1, 2, 3), RGB(30, 60, 90), RGB(30, 60, 90), RGB(1, 2, 3), RGB(200, 10, 20)}, 8, 0},
    // Ink is stored inverted: cyan, magenta, yellow, paper, full black, red.
    {"Cmyk", CxImagePSD::Cmyk,
     {{0, 255, 255, 255, 255, 255}, {255, 0, 255, 255, 255, 0}, {255, 255, 0, 255, 255, 0}, {255, 255, 255, 255, 0, 255}},
     {RGB(0, 255, 255), RGB(255, 0, 255), RGB(255, 255, 0), RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 0, 0)}, 24, 24},
};

struct File {
    std::string name;
    const Mode* mode;
    unsigned depth;
    bool packBits;
};

void PrintTo(const File& f, std::ostream* os) { *os << f.name; }

std::vector<File> Files()
{
    // There is one file for each mode, depth and coding, leaving out 16-bit files where bpp16 is
    // 0. That gives four each for Rgb, Grey and Cmyk and two for Indexed, fourteen in all, with
    // names like "Grey16PackBits".
    std::vector<File> files;
    for (const Mode& m : kModes)
        for (unsigned depth : {8u, 16u})
            for (bool packBits : {false, true})
                if (depth == 8 || m.bpp16)
                    files.push_back({std::string(m.name) + std::to_string(depth) + (packBits ? "PackBits" : "Raw"), &m,
                                     depth, packBits});
    return files;
}

std::string Saved(const File& f)
{
    Psd psd{unsigned(f.mode->planes.size()), 2, 3, f.depth, f.mode->mode, "", "", LayerSection(), f.packBits ? 1u : 0u,
            ""};
    psd.resources = Resource(1034, "", Bytes({1})) + Resource(1005, "", Be32(72 << 16) + Be16(1) + Be16(2)
                                                                            + Be32(72 << 16) + Be16(1) + Be16(2))
                    + Thumbnail() + IccProfile();
    // Indexed files also get the planar palette, a colour count of 3 (1046) and transparency index
    // 0xFFFF (1047).
    if (f.mode->mode == CxImagePSD::Indexed) {
        std::string palette(768, '\0');
        const int colours[3][3] = {{200, 10, 20}, {1, 2, 3}, {30, 60, 90}};
        for (int i = 0; i < 3; ++i)
            for (int c = 0; c < 3; ++c)
                palette[256 * c + i] = char(colours[i][c]);
        psd.colorModeData = palette;
        psd.resources += Resource(1046, "", Be16(3)) + Resource(1047, "", Be16(0xFFFF));
    }
    std::string counts, rows;
    for (const std::vector<int>& plane : f.mode->planes)
        for (int r = 0; r < 2; ++r) {
            std::string row;
            for (int x = 0; x < 3; ++x)
                row += f.depth == 8 ? Bytes({plane[r * 3 + x]}) : Bytes({plane[r * 3 + x], plane[r * 3 + x]});
            const std::string coded = f.packBits ? PackRow(row) : row;
            counts += Be16(unsigned(coded.size()));
            rows += coded;
        }
    // Raw data has no count table. PackBits data starts with one count per row, covering every
    // channel's rows in order.
    psd.data = (f.packBits ? counts : "") + rows;
    return psd.File();
}

class SavedByPhotoshopTest : public ::testing::TestWithParam<File> {};

TEST_P(SavedByPhotoshopTest, LoadsTheMergedPicture)
{
    const File& f = GetParam();
    lxtest::TempDir dir;
    // The file goes to disk so that LoadByExtension picks the decoder from ".psd".
    lxtest::WriteFile(dir / "saved.psd", Saved(f));
    CImageEx image;
    ASSERT_TRUE(image.LoadByExtension(QString::fromStdString((dir / "saved.psd").string()))) << image.GetLastError();
    EXPECT_EQ(image.GetBpp(), f.depth == 8 ? f.mode->bpp8 : f.mode->bpp16);
    ASSERT_EQ(image.GetWidth(), 3u);
    ASSERT_EQ(image.GetHeight(), 2u);
    std::vector<COLORREF> got;
    for (long y = 1; y >= 0; --y)
        for (long x = 0; x < 3; ++x)
            got.push_back(RGBQUADtoRGB(image.GetPixelColor(x, y, false)));
    EXPECT_EQ(got, f.mode->pixels);
}

INSTANTIATE_TEST_SUITE_P(Modes, SavedByPhotoshopTest, ::testing::ValuesIn(Files()),
                         [](const ::testing::TestParamInfo<File>& info) { return info.param.name; });

} // namespace photoshop

// Lengths that reach past the end of the file fail; they are cut from the file's tail.
TEST(CxImagePSDHostileTest, SectionLengthsBeyondTheFileFail)
{
    for (int section = 0; section < 3; ++section) {
        std::string file = kRgb.File();
        // All three sections are empty in kRgb, so their lengths sit at bytes 26, 30 and 34; each
        // in turn is made 0x7FFFFFF0.
        const std::size_t lengthAt = 26 + (section >= 1 ? 4 : 0) + (section >= 2 ? 4 : 0);
        file.replace(lengthAt, 4, Be32(0x7FFFFFF0));
        CImageEx image;
        EXPECT_FALSE(image.Decode(reinterpret_cast<const BYTE*>(file.data()), file.size(), CXIMAGE_FORMAT_PSD))
            << "section " << section;
    }
}

// A 2048 x 2048 CMYK file of 16 bits a sample whose PackBits rows are runs of one colour: 5 MB
// of file for a 12 MB picture. Its four channels would be 32 MB more; the decoder holds rows.
TEST(CxImagePSDTest, DeepPackedChannelsCostThePictureAlone)
{
    constexpr unsigned kSide = 2048, kChannels = 4, kRowBytes = kSide * 2;
    std::string row;
    // Each channel row is 2048 samples of two bytes, 4096 bytes in all. Thirty-two pairs of 0x81
    // 0x40 code it in 64 bytes, each pair a run of 128 bytes of 0x40.
    for (unsigned i = 0; i < kRowBytes / 128; ++i)
        row += Bytes({0x81, 0x40});
    std::string counts, rows;
    // There are 8192 rows, 2048 for each of the four channels, all alike and each with its own
    // count.
    for (unsigned r = 0; r < kSide * kChannels; ++r) {
        counts += Be16(unsigned(row.size()));
        rows += row;
    }
    const std::string file = Psd{kChannels, kSide, kSide, 16, CxImagePSD::Cmyk, "", "", "", 1, counts + rows}.File();

    CImageEx image;
    const std::uint64_t before = lxtest::MemoryKb();
    // The peak is measured from here, after the file is built, and `before` is taken away.
    // growthKb is then only what the decode adds.
    lxtest::ResetPeakMemory();
    ASSERT_TRUE(image.Decode(reinterpret_cast<const BYTE*>(file.data()), file.size(), CXIMAGE_FORMAT_PSD))
        << image.GetLastError();
    const std::uint64_t growthKb = lxtest::PeakMemoryKb() - before;
    // Every pixel is the same dark grey, the last row's last as the first row's first.
    EXPECT_EQ(image.GetBits(0)[0], 16);
    EXPECT_EQ(image.GetBits(kSide - 1)[3 * kSide - 1], 16);
    // AddressSanitizer keeps freed blocks aside, which grows the process beyond what it holds.
    if (!lxtest::kUnderAddressSanitizer) {
        // The bound is the 24-bit picture, 2048 x 2048 x 3 bytes, plus 8 MB.
        EXPECT_LT(growthKb, (kSide * kSide * 3 + (8u << 20)) / 1024) << "kB beyond the 12 MB picture";
    }
}

TEST(CxImagePSDTest, ProbeReportsHeaderSizeAndChannelDepth)
{
    for (unsigned depth : {8u, 16u}) {
        Psd psd = kRgb;
        psd.depth = depth;
        psd.columns = 300;
        psd.rows = 7;
        // The data is cleared: the probe reads only the header. It answers the channel depth, 8 or
        // 16, as its bpp, not the decoded depth.
        psd.data.clear();
        const std::string file = psd.File();
        CImageEx image;
        image.SetEscape(1);
        ASSERT_TRUE(image.Decode(reinterpret_cast<const BYTE*>(file.data()), file.size(), 0)) << image.GetLastError();
        EXPECT_EQ(image.GetType(), DWORD{CXIMAGE_FORMAT_PSD});
        EXPECT_EQ(image.GetWidth(), 300u);
        EXPECT_EQ(image.GetHeight(), 7u);
        EXPECT_EQ(image.GetBpp(), depth);
    }
}

TEST(CxImagePSDTest, ReadsTheImageResources)
{
    Psd psd = kRgb;
    // The name "odd" with its length byte is four bytes, so it needs no pad. Id 4000 is none of
    // the checked fields, and the decoder must step over it.
    psd.resources = Resource(1046, "odd", Be16(17)) + Resource(1037, "", Be32(30)) + Resource(1034, "", Be16(1))
                    + Resource(1005, "", Be32(0x00480000) + Be16(1) + Be16(2) + Be32(0x00480000) + Be16(1) + Be16(2))
                    + Resource(4000, "", Bytes({1, 2, 3})) + Resource(1047, "", Be16(5));
    const std::string file = psd.File();
    ByteReader in(reinterpret_cast<const BYTE*>(file.data()), file.size());
    CxImage settings;
    CxImagePSD decoder;
    // The decoder is used directly, so its GetResources can be read after the decode.
    ASSERT_TRUE(decoder.Decode(in, settings)) << decoder.GetLastError();
    const CxImagePSD::Resources& r = decoder.GetResources();
    EXPECT_EQ(r.indexedColorCount, 17);
    EXPECT_EQ(r.globalAngle, 30);
    EXPECT_EQ(r.copyrighted, 1);
    EXPECT_EQ(r.transparencyIndex, 5);
    // 0x00480000 is 72 in 16.16 fixed point, and resolution[0] holds its whole part.
    EXPECT_EQ(r.resolution[0], 0x48);
    // totalLength is the resources section's length, not counting its own 32-bit length field.
    EXPECT_EQ(r.totalLength, long(psd.resources.size()));
}

// A resource shorter than its layout is read as far as it goes; the picture loads regardless.
TEST(CxImagePSDTest, ShortResourcesAreReadAsFarAsTheyGo)
{
    using Resources = CxImagePSD::Resources;
    const struct {
        const char* name;
        std::string resource;
        bool (*check)(const Resources&);
    } cases[] = {
        {"one-byte copyright flag set", Resource(1034, "", Bytes({1})),
         [](const Resources& r) { return r.copyrighted == 1; }},
        {"one-byte copyright flag clear", Resource(1034, "", Bytes({0})),
         [](const Resources& r) { return r.copyrighted == 0; }},
        {"empty copyright flag", Resource(1034, "", ""), [](const Resources& r) { return r.copyrighted == -1; }},
        {"resolution cut after six bytes", Resource(1005, "", Be16(72) + Be32(5)),
         [](const Resources& r) { return r.resolution[0] == 72 && r.resolution[1] == 5 && r.resolution[2] == -1; }},
        {"thumbnail without its whole header", Resource(1036, "", Be32(1) + Be32(4)),
         [](const Resources& r) { return r.thumbnailInfo[0] == -1 && r.thumbnail.empty(); }},
        {"one-byte colour count", Resource(1046, "", Bytes({3})),
         [](const Resources& r) { return r.indexedColorCount == -1; }},
        {"one-byte transparency index", Resource(1047, "", Bytes({3})),
         [](const Resources& r) { return r.transparencyIndex == -1; }},
        {"block longer than the section", "8BIM" + Be16(1005) + Be16(0) + Be32(400) + Be16(72),
         [](const Resources& r) { return r.resolution[0] == -1; }},
    };
    // Each case replaces the whole resources section, and the picture must still decode at width
    // 2. Fields that are not read stay at -1. The last case claims 400 bytes of data where two are
    // present, so its resolution is not read.
    for (const auto& c : cases) {
        Psd psd = kRgb;
        psd.resources = c.resource;
        const std::string file = psd.File();
        ByteReader in(reinterpret_cast<const BYTE*>(file.data()), file.size());
        CxImage settings;
        CxImagePSD decoder;
        ASSERT_TRUE(decoder.Decode(in, settings)) << c.name << ": " << decoder.GetLastError();
        EXPECT_TRUE(c.check(decoder.GetResources())) << c.name;
        EXPECT_EQ(decoder.GetWidth(), 2u) << c.name;
    }
}

TEST(CxImagePSDTest, ColourFormulas)
{
    struct Conversion {
        const char* name;
        void (*convert)(int&, int&, int&);
        int red, green, blue;   // before clamping
        // This is the allowed distance from the expected value; the Lab cases allow for rounding.
        int tolerance;
    } cases[] = {
        {"no ink", [](int& r, int& g, int& b) { CxImagePSD::CmykToRgb(0, 0, 0, 0, r, g, b); }, 255, 255, 255, 0},
        {"full ink", [](int& r, int& g, int& b) { CxImagePSD::CmykToRgb(1, 1, 1, 1, r, g, b); }, 0, 0, 0, 0},
        {"half black", [](int& r, int& g, int& b) { CxImagePSD::CmykToRgb(0, 1, 0, 0.5, r, g, b); }, 127, 0, 127, 0},
        {"Lab white", [](int& r, int& g, int& b) { CxImagePSD::LabToRgb(100, 0, 0, r, g, b); }, 256, 256, 256, 1},
        {"Lab black", [](int& r, int& g, int& b) { CxImagePSD::LabToRgb(0, 0, 0, r, g, b); }, 0, 0, 0, 0},
        {"Lab red", [](int& r, int& g, int& b) { CxImagePSD::LabToRgb(53.24, 80.09, 67.2, r, g, b); }, 256, 0, 0, 2},
    };
    for (const Conversion& c : cases) {
        int r = -1, g = -1, b = -1;
        // CMYK inputs are ink fractions 0..1. Lab inputs take L from 0 to 100 with signed a and b.
        // Results are before clamping, so white can be 256.
        c.convert(r, g, b);
        EXPECT_NEAR(r, c.red, c.tolerance) << c.name;
        EXPECT_NEAR(g, c.green, c.tolerance) << c.name;
        EXPECT_NEAR(b, c.blue, c.tolerance) << c.name;
    }
    const BYTE bytes[4] = {1, 2, 3, 4};
    // BigEndianValue reads the first n bytes, the most significant first.
    EXPECT_EQ(CxImagePSD::BigEndianValue(bytes, 4), 0x01020304u);
    EXPECT_EQ(CxImagePSD::BigEndianValue(bytes, 2), 0x0102u);
}

// Files written by ImageMagick, raw and PackBits, with layer sections as it writes them.
TEST(CxImagePSDTest, ReadsImageMagickFiles)
{
    // Without ImageMagick's convert the test fails rather than being skipped.
    ASSERT_TRUE(lxtest::ToolInstalled("convert", "imagemagick"));
    lxtest::TempDir dir;
    // A binary PPM of 3 x 2: the top row is red, green, blue, and the bottom row is (10, 20, 30),
    // (200, 100, 50), (9, 9, 9).
    const std::string ppm = "P6 3 2 255\n" + Bytes({255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 200, 100, 50, 9, 9, 9});
    lxtest::WriteFile(dir / "in.ppm", ppm);
    for (const char* compress : {"None", "RLE"}) {
        const auto out = dir / (std::string(compress) + ".psd");
        // Paths are single-quoted for the shell. "RLE" gives the PackBits file and "None" the raw
        // one.
        const std::string command = "convert '" + (dir / "in.ppm").string() + "' -compress " + compress + " '"
                                    + out.string() + "'";
        ASSERT_TRUE(lxtest::RunsCleanly(command));
        CImageEx image;
        ASSERT_TRUE(image.LoadByExtension(QString::fromStdString(out.string()))) << image.GetLastError();
        ASSERT_EQ(image.GetWidth(), 3u);
        ASSERT_EQ(image.GetHeight(), 2u);
        // Row 1 is the top row, so (0, 1) is the top-left red pixel and (1, 0) is the
        // bottom-middle pixel.
        EXPECT_EQ(RGBQUADtoRGB(image.GetPixelColor(0, 1)), RGB(255, 0, 0)) << compress;
        EXPECT_EQ(RGBQUADtoRGB(image.GetPixelColor(1, 0)), RGB(200, 100, 50)) << compress;
    }
}

} // namespace

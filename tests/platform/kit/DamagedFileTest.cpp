// Damaged files for every decoder of the kit's own: files cut short, run-length data that
// leaves its row or the picture, pixel data placed over the headers, and palette pictures
// without their colours. Each must fail with a
// text and leave the image it was loaded into as it was.
#include "KitTestSupport.h"
#include "support/ByteStrings.h"
#include "support/OwnTime.h"

#include "platform/kit/CxImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kittest;

namespace {

using lxtest::Le16;
using lxtest::Le32;
using lxtest::Be32;
using lxtest::Bytes;

struct Damage {
    std::string name;
    DWORD format;
    std::string bytes;
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

std::string Encoded(const CxImage& image, DWORD format)
{
    std::vector<BYTE> bytes;
    EXPECT_TRUE(image.Encode(bytes, format)) << image.GetLastError();
    return {bytes.begin(), bytes.end()};
}

// A 4 x 2 BMP of 8 or 4 bits: file header with the pixel offset, 40-byte info header, a
// 16-entry palette, then `pixels`.
std::string Bmp(unsigned bpp, unsigned compression, const std::string& pixels, unsigned offBits = 14 + 40 + 64)
{
    return "BM" + Le32(unsigned(offBits + pixels.size())) + Le32(0) + Le32(offBits) + Le32(40) + Le32(4) + Le32(2)
           + Le16(1) + Le16(bpp) + Le32(compression) + Le32(unsigned(pixels.size())) + Le32(0) + Le32(0) + Le32(16)
           + Le32(0) + std::string(64, '\x40') + pixels;
}

// A run-length coded PCX header of `planes` planes of `bits` bits, `bytesPerLine` bytes each.
std::string PcxHeader(int bits, int planes, unsigned w, unsigned h, unsigned bytesPerLine)
{
    std::string header = Bytes({10, 5, 1, bits}) + Le16(0) + Le16(0) + Le16(w - 1) + Le16(h - 1) + Le16(72)
                         + Le16(72) + std::string(48, '\0') + Bytes({0, planes}) + Le16(bytesPerLine);
    header.resize(128, '\0');
    return header;
}

// A 4 x 2 PCX of 8 bits in one plane, run-length coded, with its end palette.
std::string Pcx(const std::string& pixels)
{
    return PcxHeader(8, 1, 4, 2, 4) + pixels + '\x0C' + std::string(768, '\x20');
}

// A tall 16-colour PCX header whose planes or scan lines cannot hold its 2786 x 58557 pixels,
// with a few runs of data after it.
std::string HollowPcx(int planes, unsigned bytesPerLine)
{
    return PcxHeader(1, planes, 2786, 58557, bytesPerLine) + Bytes({0xC2, 0x55, 0xC2, 0xAA, 0xC4, 0x0F, 0xC2, 0xF0});
}

// A 4 x 2 true-colour Targa, run-length coded.
std::string Tga(const std::string& packets)
{
    return Bytes({0, 0, 10}) + Le16(0) + Le16(0) + Bytes({0}) + Le16(0) + Le16(0) + Le16(4) + Le16(2) + Bytes({24, 0})
           + packets;
}

// A 4 x 2 Sun raster of 8 bits, run-length coded.
std::string Ras(const std::string& runs)
{
    return Be32(0x59A66A95) + Be32(4) + Be32(2) + Be32(8) + Be32(unsigned(runs.size())) + Be32(2) + Be32(0) + Be32(0)
           + runs;
}

// A one-entry icon: the directory names `offset` for the 8 x 8 entry's DIB (24 bits, with
// `maskBytes` of its AND mask), which follows the directory.
std::string Icon(unsigned offset, std::size_t maskBytes = 32)
{
    const std::string dib = Le32(40) + Le32(8) + Le32(16) + Le16(1) + Le16(24) + Le32(0) + Le32(0) + Le32(0) + Le32(0)
                            + Le32(0) + Le32(0) + std::string(8 * 24, '\x11') + std::string(maskBytes, '\0');
    std::string f = Le16(0) + Le16(1) + Le16(1) + Bytes({8, 8, 0, 0}) + Le16(1) + Le16(24) + Le32(unsigned(dib.size()))
                    + Le32(offset);
    f.resize(std::max<std::size_t>(f.size(), offset), '\0');
    return f + dib;
}

// A 4 x 2 TIFF of 8-bit palette indices, little-endian, its directory after the pixels; the
// colour map entry holds `mapCount` values (768 fill it) at the file's end, or is left out
// when `mapCount` is 0.
std::string PaletteTiff(unsigned mapCount)
{
    const unsigned pixelsAt = 8, directoryAt = pixelsAt + 8, entries = mapCount ? 10 : 9;
    const unsigned mapAt = directoryAt + 2 + entries * 12 + 4;
    const auto entry = [](unsigned tag, unsigned type, unsigned count, unsigned value) {
        return Le16(tag) + Le16(type) + Le32(count) + (type == 3 && count == 1 ? Le16(value) + Le16(0) : Le32(value));
    };
    std::string f = "II" + Le16(42) + Le32(directoryAt) + Bytes({0, 1, 2, 3, 3, 2, 1, 0}) + Le16(entries)
                    + entry(256, 4, 1, 4) + entry(257, 4, 1, 2) + entry(258, 3, 1, 8) + entry(259, 3, 1, 1)
                    + entry(262, 3, 1, 3) + entry(273, 4, 1, pixelsAt) + entry(277, 3, 1, 1) + entry(278, 4, 1, 2)
                    + entry(279, 4, 1, 8);
    if (mapCount)
        f += entry(320, 3, mapCount, mapAt);
    f += Le32(0);
    for (unsigned i = 0; i < 768; ++i)
        f += Le16((i % 3) * 0x5555u);
    return f;
}

// Cuts in the pixels of a good file: just after the header, halfway and one byte before the
// pixels end (`trailer` bytes after them belong to no pixel).
void AddCuts(std::vector<Damage>& cases, const std::string& name, DWORD format, const std::string& good,
             std::size_t header, std::size_t trailer = 0)
{
    const std::size_t end = good.size() - trailer;
    for (const auto& [where, at] : {std::pair{"AfterHeader", header + 1}, std::pair{"Halfway", (header + end) / 2},
                                   std::pair{"BeforeLastByte", end - 1}})
        cases.push_back({name + "CutShort" + where, format, good.substr(0, at)});
}

// End of the first row, the second row as one run, end of line and end of picture.
std::string RleEnd() { return Bytes({0, 0, 4, 2, 0, 0, 0, 1}); }

std::vector<Damage> MakeCases()
{
    std::vector<Damage> cases;
    const CxImage rgb = MakePattern(PictureKind::Rgb, 13, 7), grey = MakePattern(PictureKind::Grey, 13, 7),
                  palette = MakePattern(PictureKind::Palette256, 13, 7),
                  bilevel = MakePattern(PictureKind::Bilevel, 13, 7);
    // The last row's padding is no pixel: 13 pixels take 39 bytes of 40, or 13 of 16.
    AddCuts(cases, "Bmp24", CXIMAGE_FORMAT_BMP, Encoded(rgb, CXIMAGE_FORMAT_BMP), 54, 1);
    AddCuts(cases, "Bmp8", CXIMAGE_FORMAT_BMP, Encoded(palette, CXIMAGE_FORMAT_BMP), 54 + 1024, 3);
    AddCuts(cases, "Pcx24", CXIMAGE_FORMAT_PCX, Encoded(rgb, CXIMAGE_FORMAT_PCX), 128);
    const std::string pcx8 = Encoded(palette, CXIMAGE_FORMAT_PCX);
    AddCuts(cases, "Pcx8", CXIMAGE_FORMAT_PCX, pcx8, 128, 769);
    cases.push_back({"Pcx8PixelsCutBeforeEndPalette", CXIMAGE_FORMAT_PCX,
                     pcx8.substr(0, pcx8.size() - 769 - 20) + pcx8.substr(pcx8.size() - 769)});
    // Cut in the palette: without its colours the picture is no longer the one drawn.
    cases.push_back({"Pcx8CutAtHalf", CXIMAGE_FORMAT_PCX, pcx8.substr(0, pcx8.size() / 2)});
    cases.push_back({"Pcx8CutAtNineTenths", CXIMAGE_FORMAT_PCX, pcx8.substr(0, pcx8.size() * 9 / 10)});
    AddCuts(cases, "Tga", CXIMAGE_FORMAT_TGA, Encoded(rgb, CXIMAGE_FORMAT_TGA), 18, 26);
    AddCuts(cases, "Ras", CXIMAGE_FORMAT_RAS, Encoded(rgb, CXIMAGE_FORMAT_RAS), 32);
    AddCuts(cases, "Pnm", CXIMAGE_FORMAT_PNM, Encoded(rgb, CXIMAGE_FORMAT_PNM), 12);
    AddCuts(cases, "Pgx", CXIMAGE_FORMAT_PGX, Encoded(grey, CXIMAGE_FORMAT_PGX), 16);
    AddCuts(cases, "Wbmp", CXIMAGE_FORMAT_WBMP, Encoded(bilevel, CXIMAGE_FORMAT_WBMP), 4);
    AddCuts(cases, "Ico", CXIMAGE_FORMAT_ICO, Icon(22), 22 + 40);

    cases.push_back({"BmpRle8RunPastRow", CXIMAGE_FORMAT_BMP, Bmp(8, 1, Bytes({5, 3}) + RleEnd())});
    cases.push_back(
        {"BmpRle8LiteralPastRow", CXIMAGE_FORMAT_BMP, Bmp(8, 1, Bytes({0, 6, 1, 2, 3, 4, 5, 6}) + RleEnd())});
    cases.push_back({"BmpRle4RunPastRow", CXIMAGE_FORMAT_BMP, Bmp(4, 2, Bytes({9, 0x12}) + RleEnd())});
    cases.push_back({"BmpRle8MovePastPicture", CXIMAGE_FORMAT_BMP, Bmp(8, 1, Bytes({0, 2, 1, 3}) + RleEnd())});
    cases.push_back({"BmpRle8EndsBeforeLastRow", CXIMAGE_FORMAT_BMP, Bmp(8, 1, Bytes({4, 1, 0, 0}))});
    cases.push_back({"BmpPixelsOverlapHeaders", CXIMAGE_FORMAT_BMP, Bmp(8, 0, std::string(8, '\x01'), 30)});
    cases.push_back({"BmpPixelsOverlapPalette", CXIMAGE_FORMAT_BMP, Bmp(8, 0, std::string(8, '\x01'), 14 + 40 + 8)});
    cases.push_back({"BmpPixelOffsetZero", CXIMAGE_FORMAT_BMP, Bmp(8, 0, std::string(8, '\x01'), 0)});
    cases.push_back({"TiffPaletteWithoutColourMap", CXIMAGE_FORMAT_TIF, PaletteTiff(0)});
    cases.push_back({"TiffColourMapCountHuge", CXIMAGE_FORMAT_TIF, PaletteTiff(0x40000000)});
    cases.push_back({"PcxRunPastScanLine", CXIMAGE_FORMAT_PCX, Pcx(Bytes({0xC6, 7, 0xC2, 7}))});
    cases.push_back({"PcxRunPastPicture", CXIMAGE_FORMAT_PCX, Pcx(Bytes({0xC4, 7, 0xC5, 7}))});
    cases.push_back({"PcxNoPlanes", CXIMAGE_FORMAT_PCX, HollowPcx(0, 516)});
    cases.push_back({"PcxScanLineNarrowerThanPicture", CXIMAGE_FORMAT_PCX, HollowPcx(4, 2)});
    cases.push_back({"TgaRunPastPicture", CXIMAGE_FORMAT_TGA, Tga(Bytes({0x88, 1, 2, 3}))});
    cases.push_back({"RasRunPastPicture", CXIMAGE_FORMAT_RAS, Ras(Bytes({0x80, 9, 5}))});
    cases.push_back({"IcoPictureOverlapsDirectory", CXIMAGE_FORMAT_ICO, Icon(12)});
    cases.push_back({"IcoMaskCutShort", CXIMAGE_FORMAT_ICO, Icon(22, 17)});
    return cases;
}

class DamagedFileTest : public ::testing::TestWithParam<Damage> {};

// The refusal costs work in proportion to the file, never to the picture its header claims.
TEST_P(DamagedFileTest, FailsQuicklyWithATextAndLeavesTheImage)
{
    const Damage& d = GetParam();
    CxImage image;
    ASSERT_TRUE(image.Create(3, 3, 24));
    const auto* data = reinterpret_cast<const BYTE*>(d.bytes.data());
    lxtest::ProcessCpuClock work;
    EXPECT_FALSE(image.Decode(data, d.bytes.size(), d.format));
    EXPECT_LT(work.Restart(), 100) << "processor milliseconds the refusal took";
    EXPECT_STRNE(image.GetLastError(), "");
    EXPECT_EQ(image.GetWidth(), 3u);
    EXPECT_EQ(image.GetHeight(), 3u);
}

INSTANTIATE_TEST_SUITE_P(OwnDecoders, DamagedFileTest, ::testing::ValuesIn(MakeCases()),
                         [](const ::testing::TestParamInfo<Damage>& info) { return info.param.name; });

// The crafted files' good twins load, so each damaged case fails for its damage alone.
TEST(DamagedFileTest, UndamagedTwinsLoad)
{
    const struct {
        const char* name;
        DWORD format;
        std::string bytes;
    } cases[] = {
        {"BmpRle8", CXIMAGE_FORMAT_BMP, Bmp(8, 1, Bytes({4, 3}) + RleEnd())},
        {"BmpRle4", CXIMAGE_FORMAT_BMP, Bmp(4, 2, Bytes({4, 0x12}) + RleEnd())},
        {"BmpRle4RunIntoPadding", CXIMAGE_FORMAT_BMP, Bmp(4, 2, Bytes({8, 0x12}) + RleEnd())},
        {"BmpRle8MoveToLastRow", CXIMAGE_FORMAT_BMP, Bmp(8, 1, Bytes({0, 2, 1, 1, 3, 9, 0, 1}))},
        {"Bmp8", CXIMAGE_FORMAT_BMP, Bmp(8, 0, std::string(8, '\x01'))},
        {"Pcx", CXIMAGE_FORMAT_PCX, Pcx(Bytes({0xC4, 7, 0xC4, 7}))},
        {"TiffPalette", CXIMAGE_FORMAT_TIF, PaletteTiff(768)},
        {"Tga", CXIMAGE_FORMAT_TGA, Tga(Bytes({0x87, 1, 2, 3}))},
        {"Ras", CXIMAGE_FORMAT_RAS, Ras(Bytes({0x80, 7, 5}))},
        {"Ico", CXIMAGE_FORMAT_ICO, Icon(22)},
        {"IcoWithoutMask", CXIMAGE_FORMAT_ICO, Icon(22, 0)},
    };
    for (const auto& c : cases) {
        CxImage image;
        EXPECT_TRUE(image.Decode(reinterpret_cast<const BYTE*>(c.bytes.data()), c.bytes.size(), c.format))
            << c.name << ": " << image.GetLastError();
    }
}

} // namespace

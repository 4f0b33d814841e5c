// Hand-made files for the cases our own writers never produce: other depths and layouts,
// run-length packets across rows, text formats, odd headers, and hostile sizes.
#include "KitTestSupport.h"

#include "platform/kit/CxImage.h"
#include "support/ByteStrings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using lxtest::Le16;
using lxtest::Be32;
using lxtest::Bytes;

std::string TgaHeader(int mapType, int type, unsigned first, unsigned mapLength, int entryBits, unsigned w, unsigned h,
                      int bits, int descriptor)
{
    return Bytes({0, mapType, type}) + Le16(first) + Le16(mapLength) + Bytes({entryBits}) + Le16(0) + Le16(0) + Le16(w)
           + Le16(h) + Bytes({bits, descriptor});
}

std::string PcxHeader(int bits, unsigned w, unsigned h, int planes, unsigned bytesPerLine, const std::string& colors = {})
{
    std::string header = Bytes({10, 5, 1, bits}) + Le16(0) + Le16(0) + Le16(w - 1) + Le16(h - 1) + Le16(72) + Le16(72);
    header += (colors + std::string(48, '\0')).substr(0, 48);
    header += Bytes({0, planes}) + Le16(bytesPerLine);
    return header + std::string(128 - header.size(), '\0');
}

std::string RasHeader(unsigned w, unsigned h, unsigned depth, unsigned type, unsigned mapType, unsigned mapLength)
{
    return Be32(0x59A66A95) + Be32(w) + Be32(h) + Be32(depth) + Be32(0) + Be32(type) + Be32(mapType) + Be32(mapLength);
}

struct Fixture {
    const char* name;
    DWORD format;
    std::string bytes;
    DWORD width;
    DWORD height;
    std::vector<BYTE> rgb;   // top-down; empty: the load must fail
};

void PrintTo(const Fixture& f, std::ostream* os) { *os << f.name; }

class CodecFixtureTest : public ::testing::TestWithParam<Fixture> {};

TEST_P(CodecFixtureTest, DecodesToTheseColoursOrFails)
{
    const Fixture& f = GetParam();
    CxImage image;
    const bool ok = image.Decode(reinterpret_cast<const BYTE*>(f.bytes.data()), f.bytes.size(), f.format);
    if (f.rgb.empty()) {
        EXPECT_FALSE(ok);
        EXPECT_STRNE(image.GetLastError(), "");
        return;
    }
    ASSERT_TRUE(ok) << image.GetLastError();
    EXPECT_EQ(image.GetWidth(), f.width);
    EXPECT_EQ(image.GetHeight(), f.height);
    std::vector<BYTE> rgb;
    const std::vector<BYTE> rgba = kittest::ToRgba(image);
    for (std::size_t i = 0; i < rgba.size(); ++i)
        if (i % 4 != 3)
            rgb.push_back(rgba[i]);
    EXPECT_EQ(rgb, f.rgb);
}

const std::vector<BYTE> kWhite{255, 255, 255}, kBlack{0, 0, 0};

std::vector<BYTE> Join(std::initializer_list<std::vector<BYTE>> parts)
{
    std::vector<BYTE> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

INSTANTIATE_TEST_SUITE_P(
    Files, CodecFixtureTest,
    ::testing::Values(
        // 16-bit pixels stored top-down and right to left: the first pixel in the file is top right.
        Fixture{"Tga16BitTopRightOrigin", CXIMAGE_FORMAT_TGA,
                TgaHeader(0, 2, 0, 0, 0, 2, 2, 16, 0x30) + Le16(0x7C00) + Le16(0x03E0) + Le16(0x001F) + Le16(0x7FFF),
                2, 2, {0, 255, 0, 255, 0, 0, 255, 255, 255, 0, 0, 255}},
        // Colour map starting at index 2 with 15-bit entries; one run packet spans both rows.
        Fixture{"TgaRleMappedPacketAcrossRows", CXIMAGE_FORMAT_TGA,
                TgaHeader(1, 9, 2, 2, 15, 3, 2, 8, 0x20) + Le16(0x7C00) + Le16(0x001F) + Bytes({0x83, 2, 0x01, 3, 2}), 3,
                2, {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 255, 255, 0, 0}},
        Fixture{"TgaRleGreyCutShort", CXIMAGE_FORMAT_TGA, TgaHeader(0, 11, 0, 0, 0, 4, 4, 8, 0) + Bytes({0x83, 9}), 0,
                0, {}},
        Fixture{"TgaZeroWidth", CXIMAGE_FORMAT_TGA, TgaHeader(0, 2, 0, 0, 0, 0, 4, 24, 0) + std::string(48, '\0'), 0,
                0, {}},
        // Two bits per pixel in one plane, colours from the header.
        Fixture{"Pcx2BitCga", CXIMAGE_FORMAT_PCX,
                PcxHeader(2, 4, 1, 1, 2, Bytes({0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255})) + Bytes({0x1B, 0}), 4, 1,
                {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}},
        // Header colours left zero by the writer: black and white.
        Fixture{"PcxMonoWithoutColours", CXIMAGE_FORMAT_PCX, PcxHeader(1, 3, 1, 1, 2) + Bytes({0xA0, 0}), 3, 1,
                Join({kWhite, kBlack, kWhite})},
        // Every scan line is coded on its own: a run from one line into the next is damage.
        Fixture{"Pcx8BitRunAcrossLines", CXIMAGE_FORMAT_PCX, PcxHeader(8, 2, 2, 1, 2) + Bytes({0xC3, 0x40, 0x7F})
                                                          + '\x0C' + std::string(768, '\0'),
                0, 0,
                {}},
        Fixture{"PcxWindowInsideOut", CXIMAGE_FORMAT_PCX,
                Bytes({10, 5, 1, 8}) + Le16(5) + Le16(0) + Le16(1) + Le16(0) + std::string(200, '\0'), 0, 0, {}},
        // 0x80 0x00 is a literal 0x80; 0x80 1 0x10 two bytes of 0x10. Grey without a map.
        Fixture{"RasRleEscapes", CXIMAGE_FORMAT_RAS, RasHeader(2, 2, 8, 2, 0, 0) + Bytes({0x80, 0, 0x20, 0x80, 1, 0x10}),
                2, 2, {0x80, 0x80, 0x80, 0x20, 0x20, 0x20, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10}},
        Fixture{"Ras32BitPadFirst", CXIMAGE_FORMAT_RAS, RasHeader(1, 1, 32, 1, 0, 0) + Bytes({0xEE, 1, 2, 3}), 1, 1,
                {3, 2, 1}},
        Fixture{"Ras1BitSetIsBlack", CXIMAGE_FORMAT_RAS, RasHeader(3, 1, 1, 1, 0, 0) + Bytes({0x40, 0}), 3, 1,
                Join({kWhite, kBlack, kWhite})},
        Fixture{"RasHugeSize", CXIMAGE_FORMAT_RAS, RasHeader(0xFFFFFFFF, 0xFFFFFFFF, 24, 1, 0, 0) + "xxxx", 0, 0, {}},
        Fixture{"RasMapTooLong", CXIMAGE_FORMAT_RAS, RasHeader(1, 1, 8, 1, 1, 771) + std::string(800, '\0'), 0, 0, {}},
        // P1 digits need no spaces; comments may sit anywhere in the header.
        Fixture{"PnmBitsText", CXIMAGE_FORMAT_PNM, "P1\n# made by hand\n3 # width\n1\n010", 3, 1,
                Join({kWhite, kBlack, kWhite})},
        // Maximum 1000: 500 is half grey, values above the maximum count as the maximum.
        Fixture{"PnmGreyTextMax1000", CXIMAGE_FORMAT_PNM, "P2 3 1 1000\n0 500 4000\n", 3, 1,
                {0, 0, 0, 128, 128, 128, 255, 255, 255}},
        Fixture{"PnmGrey16Bit", CXIMAGE_FORMAT_PNM, "P5 2 1 65535\n" + Bytes({0xFF, 0xFF, 0x80, 0x00}), 2, 1,
                {255, 255, 255, 128, 128, 128}},
        Fixture{"PnmColourCutShort", CXIMAGE_FORMAT_PNM, "P6 2 2 255\n" + std::string(11, 'x'), 0, 0, {}},
        Fixture{"PnmBeyondPixelCap", CXIMAGE_FORMAT_PNM, "P5 70000 70000 255\n" + std::string(64, 'x'), 0, 0, {}},
        // Little-endian signed 16-bit samples: the lowest value is black, the highest white.
        Fixture{"PgxSigned16LittleEndian", CXIMAGE_FORMAT_PGX,
                "PG LM -16 3 1\n" + Bytes({0x00, 0x80, 0x00, 0x00, 0xFF, 0x7F}), 3, 1,
                {0, 0, 0, 128, 128, 128, 255, 255, 255}},
        // A width of 130 takes two bytes in the header.
        Fixture{"WbmpTwoByteWidth", CXIMAGE_FORMAT_WBMP,
                Bytes({0, 0, 0x81, 0x02, 1}) + Bytes({0x80}) + std::string(16, '\0'), 130, 1,
                [] {
                    std::vector<BYTE> v(130 * 3, 0);
                    std::fill(v.begin(), v.begin() + 3, 255);
                    return v;
                }()},
        Fixture{"WbmpTrailingByte", CXIMAGE_FORMAT_WBMP, Bytes({0, 0, 8, 1, 0xFF, 0}), 0, 0, {}}),
    [](const ::testing::TestParamInfo<Fixture>& info) { return std::string(info.param.name); });

} // namespace

#include "platform/gdi/Dib.h"

#include "PixelPicture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A bitmap header followed by its palette, as the packed format lays them out.
struct DibWithPalette {
    BITMAPINFOHEADER header;
    RGBQUAD palette[2];
};

struct DibCase {
    const char* label;
    LONG height;  // sign chooses the row order
    WORD bits;
    std::vector<BYTE> data;
};

class DibTest : public testing::TestWithParam<DibCase> {};

// Every form holds the same 3 x 2 picture: top row red, green, blue; bottom row white, black, red.
TEST_P(DibTest, ReadsRowsInTheirStoredOrder)
{
    const DibCase& c = GetParam();
    DibWithPalette info{};
    info.header.biWidth = 3;
    info.header.biHeight = c.height;
    info.header.biBitCount = c.bits;
    info.palette[0] = {0, 0, 0, 0};
    info.palette[1] = {255, 255, 255, 0};
    const QImage image = DibToQImage(reinterpret_cast<const BITMAPINFO*>(&info), c.data.data(), QRect(0, 0, 3, 2));
    ASSERT_FALSE(image.isNull());
    const auto picture = lxtest::Picture(image, lxtest::DefaultLegend());
    if (c.bits == 1)
        EXPECT_EQ(picture, (std::vector<std::string>{".#.", "#.#"}));
    else
        EXPECT_EQ(picture, (std::vector<std::string>{"rgb", ".#r"}));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DibTest,
    testing::Values(DibCase{"BottomUp24", 2, 24, {255, 255, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0,
                                                  0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0}},
                    DibCase{"TopDown24", -2, 24, {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0,
                                                  255, 255, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0}},
                    DibCase{"BottomUp32", 2, 32, {255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 255, 0,
                                                  0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0}},
                    // Palette 0 black, 1 white; top row 1 0 1, bottom row 0 1 0, bits from the left.
                    DibCase{"BottomUp1", 2, 1, {0b01000000, 0, 0, 0, 0b10100000, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DibTest, UnsupportedFormsGiveNothing)
{
    BITMAPINFOHEADER header;
    header.biWidth = 2;
    header.biHeight = 2;
    const BYTE data[16] = {};
    for (WORD bits : {0, 2, 7, 48}) {
        header.biBitCount = bits;
        EXPECT_TRUE(DibToQImage(reinterpret_cast<const BITMAPINFO*>(&header), data, QRect(0, 0, 2, 2)).isNull()) << bits;
    }
    header.biBitCount = 24;
    header.biCompression = 1;
    EXPECT_TRUE(DibToQImage(reinterpret_cast<const BITMAPINFO*>(&header), data, QRect(0, 0, 2, 2)).isNull());
}

} // namespace

// PhotoCD image packs built here: the three stored resolutions each filled with its own grey,
// a black marker in the top-left corner of each, and the orientation byte.
#include "imaging/CxImagePCD.h"
#include "imaging/ImageEx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// One stored resolution: where its data starts in the pack, its size, and the luma that every
// pixel gets.
struct Stored {
    std::size_t offset;
    DWORD width, height;
    BYTE luma;   // with neutral chroma: 0 black, 100 grey 141, 181 white
};
// Each resolution doubles both sides of the one before; the largest, 768 x 512, is the Base size
// the probe reports.
constexpr Stored kStored[] = {{0x2000, 192, 128, 60}, {0xB800, 384, 256, 100}, {0x30000, 768, 512, 181}};

// The pack is always built at full length, 589,824 bytes of Base data from 0x30000, and then cut
// to `size`. A short file therefore keeps the true layout up to its end.
std::string Pack(BYTE orientation, std::size_t size = 0x30000 + 768 * 512 * 3 / 2)
{
    std::string file(0x30000 + 768 * 512 * 3 / 2, '\0');
    std::memcpy(file.data() + 0x800, "PCD_IPI", 7);
    file[72] = char(orientation);
    for (const Stored& s : kStored) {
        // Each pair of rows holds 2 x width luma bytes followed by width / 2 bytes of each chroma,
        // 3 x width bytes in all. A whole picture thus takes width x height x 3 / 2 bytes.
        for (DWORD pair = 0; pair < s.height / 2; ++pair) {
            char* p = file.data() + s.offset + pair * 3 * s.width;
            std::memset(p, s.luma, 2 * s.width);
            // 156 and 137 are the chroma values that YccArithmetic turns into grey.
            std::memset(p + 2 * s.width, 156, s.width / 2);
            std::memset(p + 2 * s.width + s.width / 2, 137, s.width / 2);
        }
        file[s.offset] = 0;   // top-left pixel black
    }
    file.resize(size);
    return file;
}

// With this chroma the three channels come out equal, so red stands for all of them.
BYTE GreyOf(BYTE luma)
{
    int r = 0, g = 0, b = 0;
    CxImagePCD::YccToRgb(luma, 156, 137, r, g, b);
    return BYTE(r);
}

// A type of 0 leaves the format to be detected from the bytes.
bool Decode(CImageEx& image, const std::string& file, DWORD type = CXIMAGE_FORMAT_PCD)
{
    return image.Decode(reinterpret_cast<const BYTE*>(file.data()), file.size(), type);
}

// Setting either of the top two bits of the orientation byte (0x48, 0x88, 0xC8) decodes like 8.
// Scale 0 and 1 give Base, 2 and 3 give Base/4, and 4 and above give Base/16. Orientation 8 keeps
// the picture upright, while 0, 9 and 0x3F turn it to portrait.
TEST(CxImagePCDTest, ResolutionByScaleAndTurnByOrientation)
{
    struct Case {
        BYTE orientation;
        BYTE scale;
        DWORD width, height;
        int stored;   // index into kStored
    } cases[] = {
        {8, 0, 768, 512, 2},   {0x48, 1, 768, 512, 2}, {0x88, 2, 384, 256, 1}, {0xC8, 3, 384, 256, 1},
        {8, 4, 192, 128, 0},   {8, 20, 192, 128, 0},   {0, 0, 512, 768, 2},    {9, 2, 256, 384, 1},
        {0x3F, 20, 128, 192, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << int(c.orientation) << " scale " << int(c.scale));
        CImageEx image;
        image.SetJpegScale(c.scale);
        ASSERT_TRUE(Decode(image, Pack(c.orientation))) << image.GetLastError();
        EXPECT_EQ(image.GetType(), DWORD{CXIMAGE_FORMAT_PCD});
        EXPECT_EQ(image.GetBpp(), 24);
        ASSERT_EQ(image.GetWidth(), c.width);
        ASSERT_EQ(image.GetHeight(), c.height);
        const BYTE grey = GreyOf(kStored[c.stored].luma);
        // The middle pixel's grey tells which stored resolution was read.
        EXPECT_EQ(image.GetPixelColor(long(c.width) / 2, long(c.height) / 2).rgbGreen, grey);
        // The stored top-left corner stays top left when upright; turned a quarter to the
        // left it becomes the bottom-left corner (row 0).
        const bool upright = c.width > c.height;
        // GetPixelColor counts rows from the bottom, so an upright picture's top row is height -
        // 1.
        const long markerY = upright ? long(c.height) - 1 : 0;
        EXPECT_EQ(image.GetPixelColor(0, markerY).rgbGreen, 0);
        EXPECT_EQ(image.GetPixelColor(1, markerY).rgbGreen, grey);
    }
}

TEST(CxImagePCDTest, YccArithmetic)
{
    struct Case {
        int y, c1, c2;
        int red, green, blue;
    } cases[] = {
        {0, 156, 137, 0, 0, 0},
        {181, 156, 137, 255, 255, 255},   // 254.8 rounds up
        {182, 156, 137, 255, 255, 255},   // 256.2 is clamped
        {100, 200, 100, 92, 148, 230},
        {50, 0, 255, 226, 53, 0},
    };
    for (const Case& c : cases) {
        int r = -1, g = -1, b = -1;
        CxImagePCD::YccToRgb(c.y, c.c1, c.c2, r, g, b);
        EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({c.red, c.green, c.blue})) << c.y << " " << c.c1;
    }
}

// Escape 1 with type 0 ends after detection and the header. The size is Base turned by the
// orientation byte, and no pixels are checked.
TEST(CxImagePCDTest, ProbeGivesTheBaseSizeTurned)
{
    for (BYTE orientation : {BYTE(8), BYTE(3)}) {
        CImageEx image;
        image.SetEscape(1);
        ASSERT_TRUE(Decode(image, Pack(orientation), 0)) << image.GetLastError();
        EXPECT_EQ(image.GetType(), DWORD{CXIMAGE_FORMAT_PCD});
        EXPECT_EQ(image.GetWidth(), orientation == 8 ? 768u : 512u);
        EXPECT_EQ(image.GetHeight(), orientation == 8 ? 512u : 768u);
        EXPECT_EQ(image.GetBpp(), 24);
    }
}

// Base/4 starts at 0xB800, so a file cut 10 bytes into it fails at scale 2. Base/16 ends at 0x2000
// plus 36,864 bytes, which is all that scale 20 needs.
TEST(CxImagePCDTest, ShortOrForeignFilesFail)
{
    struct Case {
        const char* name;
        std::string file;
        BYTE scale;
        bool ok;
    } cases[] = {
        {"cut inside the Base image", Pack(8, 0x30000 + 1000), 0, false},
        {"cut inside the Base/4 image", Pack(8, 0xB800 + 10), 2, false},
        {"enough for Base/16 only", Pack(8, 0x2000 + 192 * 128 * 3 / 2), 20, true},
        {"no pack information mark", std::string(0x30000 + 768 * 512 * 3 / 2, '\0'), 0, false},
        {"header only", Pack(8, 0x900), 0, false},
    };
    for (const Case& c : cases) {
        CImageEx image;
        image.SetJpegScale(c.scale);
        EXPECT_EQ(Decode(image, c.file), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_FALSE(image.IsValid()) << c.name;
            // Detection ends with the kit's own verdict instead of a picture of noise.
            EXPECT_FALSE(Decode(image, c.file, 0)) << c.name;
            EXPECT_STREQ(image.GetLastError(), "Decode: Unknown or wrong format") << c.name;
        }
    }
}

TEST(CxImagePCDTest, CancelStopsTheLoad)
{
    CImageEx image;
    // Cancel is set before the decode starts, so no picture is made.
    image.bCancel = 1;
    EXPECT_FALSE(Decode(image, Pack(8)));
    EXPECT_STREQ(image.GetLastError(), "Decode: cancelled");
}

} // namespace

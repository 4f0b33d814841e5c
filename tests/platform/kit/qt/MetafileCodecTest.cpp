// Metafiles: our own files read back exactly, the WMF ones also by libwmf's converter, and
// hand-made files whose shapes, mappings and text land on known pixels.
#include "platform/kit/qt/MetafileCodec.h"

#include "support/ByteStrings.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using lxtest::Le16;
using lxtest::Le32;

// A WMF record from its function and 16-bit parameters (plus raw bytes).
std::string Wmf(int function, std::initializer_list<int> params, const std::string& raw = {})
{
    std::string body;
    for (int p : params)
        body += Le16(p);
    body += raw;
    if (body.size() % 2)
        body += '\0';
    return Le32(3 + long(body.size()) / 2) + Le16(function) + body;
}

std::string PlainWmf(const std::string& records)
{
    const std::string all = records + Wmf(0, {});
    return Le16(1) + Le16(9) + Le16(0x300) + Le32(9 + long(all.size()) / 2) + Le16(8) + Le32(100) + Le16(0) + all;
}

// An EMF record from its type and 32-bit values (plus raw bytes).
std::string Emr(long type, std::initializer_list<long long> values, const std::string& raw = {})
{
    std::string body;
    for (long long v : values)
        body += Le32(v);
    body += raw;
    while (body.size() % 4)
        body += '\0';
    return Le32(type) + Le32(8 + long(body.size())) + body;
}

std::string Emf(long width, long height, const std::string& records)
{
    const std::string all = records + Emr(14, {0, 16, 20});
    std::string header = Emr(1, {0, 0, width - 1, height - 1, 0, 0, width * 2540 / 96, height * 2540 / 96,
                                 0x464D4520, 0x10000, 108 + long(all.size()), 3, 16, 0, 0, 0, 960, 960, 254, 254, 0, 0,
                                 0, 254000, 254000});
    return header + all;
}

class MetafileCodecTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterMetafileCodec(); }

    static bool Decode(CxImage& image, const std::string& bytes, DWORD type = CXIMAGE_FORMAT_WMF)
    {
        return image.Decode(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), type);
    }
    static COLORREF At(const CxImage& image, long x, long yFromTop)
    {
        return RGBQUADtoRGB(image.GetPixelColor(x, long(image.GetHeight()) - 1 - yFromTop, false));
    }

    lxtest::TempDir dir;
};

CxImage Pattern(DWORD bpp)
{
    CxImage image;
    image.Create(9, 6, bpp);
    for (DWORD i = 0; i < image.GetNumColors(); ++i)
        image.SetPaletteColor(BYTE(i), BYTE(i * 53), BYTE(255 - i * 7), BYTE(i * 11));
    for (long y = 0; y < 6; ++y)
        for (long x = 0; x < 9; ++x) {
            if (bpp <= 8)
                image.SetPixelIndex(x, y, BYTE((x * 5 + y * 3) % image.GetNumColors()));
            else
                image.SetPixelColor(x, y, RGB(BYTE(x * 28), BYTE(y * 40), BYTE(x * y * 5)));
        }
    return image;
}

void ExpectSamePixels(const CxImage& a, const CxImage& b)
{
    ASSERT_EQ(a.GetWidth(), b.GetWidth());
    ASSERT_EQ(a.GetHeight(), b.GetHeight());
    for (long y = 0; y < long(a.GetHeight()); ++y)
        for (long x = 0; x < long(a.GetWidth()); ++x)
            ASSERT_EQ(RGBQUADtoRGB(a.GetPixelColor(x, y, false)), RGBQUADtoRGB(b.GetPixelColor(x, y, false)))
                << x << "," << y;
}

TEST_F(MetafileCodecTest, OurFilesReadBackExactly)
{
    struct Case {
        const char* name;
        DWORD bpp;
        const char* magic;   // first bytes of the file
    } cases[] = {
        {"picture.emf", 24, "\x01\x00\x00\x00"}, {"picture.EMF", 8, "\x01\x00\x00\x00"},
        {"picture.wmf", 24, "\xD7\xCD\xC6\x9A"}, {"picture.wmf", 1, "\xD7\xCD\xC6\x9A"},
        {"picture.wmf", 4, "\xD7\xCD\xC6\x9A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" ") + std::to_string(c.bpp));
        const CxImage picture = Pattern(c.bpp);
        const auto file = dir / c.name;
        ASSERT_TRUE(picture.Save(file, CXIMAGE_FORMAT_WMF)) << picture.GetLastError();
        EXPECT_EQ(lxtest::ReadFile(file).substr(0, 4), std::string(c.magic, 4));
        CxImage back;
        ASSERT_TRUE(back.Load(file, 0)) << back.GetLastError();
        EXPECT_EQ(back.GetType(), DWORD{CXIMAGE_FORMAT_WMF});
        EXPECT_EQ(back.GetBpp(), 24);
        ExpectSamePixels(back, picture);
    }
}

// libwmf's converter to SVG places the picture by the file's header and window and writes the
// bitmap of the stretched-bitmap record out as a PNG file beside the metafile.
TEST_F(MetafileCodecTest, LibwmfReadsOurWmfFiles)
{
    ASSERT_TRUE(lxtest::ToolInstalled("wmf2svg", "libwmf-bin"));
    const CxImage picture = Pattern(24);
    const auto wmf = dir / "ours.wmf", svg = dir / "libwmf.svg";
    ASSERT_TRUE(picture.Save(wmf, CXIMAGE_FORMAT_WMF));
    // libwmf needs its fonts (fonts-urw-base35) even for a file without text.
    ASSERT_TRUE(lxtest::RunsCleanly("cd '" + dir.path().string() + "' && wmf2svg -o libwmf.svg ours.wmf"));
    const std::string text = lxtest::ReadFile(svg);
    EXPECT_NE(text.find("<svg width=\"9\" height=\"6\""), std::string::npos) << text;
    EXPECT_NE(text.find("<image x=\"0.000000\" y=\"0.000000\" width=\"9.000000\" height=\"6.000000\""),
              std::string::npos)
        << text;
    CxImage theirs;
    ASSERT_TRUE(theirs.Load(dir / "ours-1.png", CXIMAGE_FORMAT_PNG)) << theirs.GetLastError();
    ExpectSamePixels(theirs, picture);
}

TEST_F(MetafileCodecTest, ShapesLandWhereTheMappingPutsThem)
{
    // A plain WMF: window 200x100 logical units from (100, 100), played into 200x100 pixels.
    const std::string wmf = PlainWmf(Wmf(0x020B, {100, 100}) + Wmf(0x020C, {100, 200})
                                     + Wmf(0x02FC, {0}, Le32(RGB(255, 0, 0)) + Le16(0))   // red brush: object 0
                                     + Wmf(0x02FA, {5, 0, 0}, Le32(0))                    // null pen: object 1
                                     + Wmf(0x012D, {0}) + Wmf(0x012D, {1})
                                     + Wmf(0x041B, {150, 200, 110, 110})                  // rectangle 110..200 x 110..150
                                     + Wmf(0x02FC, {0}, Le32(RGB(0, 0, 255)) + Le16(0))   // blue brush: object 2
                                     + Wmf(0x012D, {2}) + Wmf(0x01F0, {0})                // free slot 0 again
                                     + Wmf(0x0324, {3, 250, 160, 290, 160, 290, 195}));   // triangle
    CxImage image;
    ASSERT_TRUE(Decode(image, wmf)) << image.GetLastError();
    ASSERT_EQ(image.GetWidth(), 200u);
    ASSERT_EQ(image.GetHeight(), 100u);
    EXPECT_EQ(At(image, 50, 25), RGB(255, 0, 0));
    EXPECT_EQ(At(image, 5, 5), RGB(255, 255, 255));
    EXPECT_EQ(At(image, 185, 70), RGB(0, 0, 255));
    EXPECT_EQ(At(image, 155, 90), RGB(255, 255, 255));

    // An EMF in MM_ANISOTROPIC: window 0..1000 on a 100-pixel viewport, so 10 units a pixel.
    const std::string emf = Emf(100, 50, Emr(17, {8}) + Emr(9, {1000, 1000}) + Emr(11, {100, 100})
                                             + Emr(39, {1, 0, RGB(0, 128, 0), 0}) + Emr(37, {1})
                                             + Emr(37, {0x80000008})    // stock null pen
                                             + Emr(43, {200, 100, 600, 300}));
    ASSERT_TRUE(Decode(image, emf, 0)) << image.GetLastError();
    EXPECT_EQ(image.GetType(), DWORD{CXIMAGE_FORMAT_WMF});
    ASSERT_EQ(image.GetWidth(), 100u);
    ASSERT_EQ(image.GetHeight(), 50u);
    EXPECT_EQ(At(image, 40, 20), RGB(0, 128, 0));
    EXPECT_EQ(At(image, 15, 20), RGB(255, 255, 255));
    EXPECT_EQ(At(image, 40, 35), RGB(255, 255, 255));
}

// Counts pixels darker than mid grey in a box given from the top.
int DarkPixels(const CxImage& image, int left, int top, int right, int bottom)
{
    int dark = 0;
    for (long y = top; y < bottom; ++y)
        for (long x = left; x < right; ++x) {
            const RGBQUAD c = image.GetPixelColor(x, long(image.GetHeight()) - 1 - y, false);
            dark += c.rgbRed + c.rgbGreen + c.rgbBlue < 384;
        }
    return dark;
}

TEST_F(MetafileCodecTest, TextIsDrawnInTheFontsCodePage)
{
    // "中文" in GB2312 through a font of the Chinese character set, 40 pixels high.
    const std::string face = std::string("SimSun") + std::string(26, '\0');
    const std::string font = Wmf(0x02FB, {-40, 0, 0, 0, 400}, std::string("\0\0\0\x86\0\0\0\0", 8) + face);
    const std::string wmf = PlainWmf(Wmf(0x020C, {60, 200}) + font + Wmf(0x012D, {0}) + Wmf(0x0102, {1})
                                     + Wmf(0x0521, {4}, std::string("\xD6\xD0\xCE\xC4") + Le16(5) + Le16(10)));
    CxImage image;
    ASSERT_TRUE(Decode(image, wmf)) << image.GetLastError();
    EXPECT_GT(DarkPixels(image, 10, 5, 100, 50), 100);
    EXPECT_EQ(DarkPixels(image, 120, 0, 200, 60), 0);

    // EMF text is UTF-16.
    const std::u16string text = u"Hi";
    std::string utf16;
    for (char16_t ch : text)
        utf16 += Le16(ch);
    std::string logfont = Le32(-30) + Le32(0) + Le32(0) + Le32(0) + Le32(700) + Le32(0) + Le32(0);
    logfont += std::string(64, '\0');
    const std::string emf = Emf(120, 40, Emr(82, {1}, logfont) + Emr(37, {1}) + Emr(18, {1})
                                             + Emr(84, {0, 0, 0, 0, 1, 0, 0, 5, 2, 2, 76, 0, 0, 0, 0, 0, 0}, utf16));
    ASSERT_TRUE(Decode(image, emf)) << image.GetLastError();
    EXPECT_GT(DarkPixels(image, 0, 0, 60, 40), 50);
    EXPECT_EQ(DarkPixels(image, 80, 0, 120, 40), 0);
}

TEST_F(MetafileCodecTest, HeaderSizeProbeAndCap)
{
    struct Case {
        const char* name;
        std::string bytes;
        DWORD width, height;   // 0: even the probe fails
        bool loads;
    } cases[] = {
        // Placeable: a box of 1440 x 720 units at 1440 units an inch is 96 x 48 pixels.
        {"placeable twips",
         Le32(0x9AC6CDD7) + Le16(0) + Le16(0) + Le16(0) + Le16(1440) + Le16(720) + Le16(1440) + Le32(0) + Le16(0)
             + PlainWmf({}),
         96, 48, true},
        {"plain with window", PlainWmf(Wmf(0x020C, {-30, 70})), 70, 30, true},
        {"plain without window", PlainWmf(Wmf(0x041B, {1, 1, 0, 0})), 0, 0, false},
        // Far wider than the cap: scaled down to fit, keeping the shape.
        {"emf beyond the cap", Emf(100000, 20, {}), kMaxMetafileSide, 3, true},
        // The probe reads the header only; playing the records finds the damage.
        {"emf record beyond the file", Emf(10, 10, Emr(43, {0, 0, 5, 5})).substr(0, 120), 10, 10, false},
        {"wmf record beyond the file", PlainWmf(Wmf(0x020C, {5, 5}) + Le32(1000) + Le16(0x041B)), 5, 5, false},
        {"emf with a huge object index", Emf(10, 10, Emr(39, {0x7FFFFFFF, 0, 0, 0}) + Emr(37, {0x7FFFFFFF})), 10, 10,
         true},
    };
    for (const Case& c : cases) {
        for (long escape : {1L, 0L}) {
            SCOPED_TRACE(std::string(c.name) + (escape ? " probe" : " load"));
            CxImage image;
            image.SetEscape(escape);
            const bool ok = Decode(image, c.bytes);
            EXPECT_EQ(ok, escape ? c.width != 0 : c.loads) << image.GetLastError();
            if (!ok)
                continue;
            EXPECT_EQ(image.GetWidth(), c.width);
            EXPECT_EQ(image.GetHeight(), c.height);
            EXPECT_EQ(image.GetBpp(), 24);
            EXPECT_EQ(image.IsValid(), escape == 0);
        }
    }
}

// A metafile ends with its end record; records that stop before it, or a record cut short,
// make a damaged file, which fails and leaves the image as it was.
// Our own file of the 9 x 6 pattern with the depth of its bitmap made one no bitmap has.
std::string WithDamagedBitmap(const char* name)
{
    std::vector<BYTE> bytes;
    EXPECT_TRUE(Pattern(24).Encode(bytes, CXIMAGE_FORMAT_WMF, name));
    std::string file(bytes.begin(), bytes.end());
    const std::size_t header = file.find(Le32(40) + Le32(9) + Le32(6));
    EXPECT_NE(header, std::string::npos) << name;
    file.replace(header + 14, 2, Le16(7));
    return file;
}

TEST_F(MetafileCodecTest, DamagedFilesFailWithAText)
{
    const std::string wmf = PlainWmf(Wmf(0x020C, {60, 200}) + Wmf(0x041B, {10, 10, 0, 0}));
    const std::string emf = Emf(20, 20, Emr(43, {0, 0, 5, 5}) + Emr(42, {1, 1, 9, 9}));
    const struct {
        const char* name;
        std::string bytes;
        bool loads;
    } cases[] = {
        {"whole wmf", wmf, true},
        {"wmf without its end record", wmf.substr(0, wmf.size() - 6), false},
        {"wmf cut in a record", wmf.substr(0, wmf.size() - 10), false},
        {"wmf cut after the first record", wmf.substr(0, 18 + 10), false},
        {"whole emf", emf, true},
        {"emf without its end record", emf.substr(0, emf.size() - 20), false},
        {"emf cut in a record", emf.substr(0, emf.size() - 24), false},
        {"emf cut after the header", emf.substr(0, 108), false},
        {"wmf with a damaged bitmap", WithDamagedBitmap("damaged.wmf"), false},
        {"emf with a damaged bitmap", WithDamagedBitmap("damaged.emf"), false},
    };
    for (const auto& c : cases) {
        CxImage image;
        image.Create(3, 3, 24);
        EXPECT_EQ(Decode(image, c.bytes), c.loads) << c.name << ": " << image.GetLastError();
        if (c.loads)
            continue;
        EXPECT_STRNE(image.GetLastError(), "") << c.name;
        EXPECT_EQ(image.GetWidth(), 3u) << c.name;
    }
}

TEST_F(MetafileCodecTest, CancelStopsPlayback)
{
    CxImage image;
    image.bCancel = 1;
    EXPECT_FALSE(Decode(image, Emf(10, 10, Emr(43, {0, 0, 5, 5}))));
    EXPECT_STREQ(image.GetLastError(), "Decode: cancelled");
}

} // namespace

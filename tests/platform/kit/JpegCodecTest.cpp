#include "KitTestSupport.h"

#include "platform/kit/CxImage.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace kittest;

namespace {

// A smooth picture: JPEG keeps it within a few levels.
CxImage Smooth(DWORD w, DWORD h)
{
    CxImage image;
    image.Create(w, h, 24);
    for (DWORD y = 0; y < h; ++y)
        for (DWORD x = 0; x < w; ++x)
            image.SetPixelColor(long(x), long(y), RGBQUAD{BYTE(x * 255 / w), BYTE(y * 255 / h), BYTE(128), 0});
    return image;
}

bool HasMarker(const std::vector<BYTE>& bytes, BYTE marker)
{
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == marker)
            return true;
    return false;
}

TEST(JpegCodecTest, RoundTripsWithEveryEncodingAndConvertAgrees)
{
    lxtest::TempDir dir;
    struct Case {
        const char* name;
        bool gray;
        DWORD option;
        BYTE sof;   // frame marker the file must hold
    } cases[] = {
        {"baseline", false, 0, 0xC0}, {"progressive", false, 0x10, 0xC2},
        {"optimised", false, 0x08, 0xC0}, {"grey", true, 0, 0xC0},
    };
    for (const auto& c : cases) {
        CxImage src = Smooth(67, 45);
        if (c.gray)
            src = MakePattern(67, 45, 8, true);
        src.SetCodecOption(c.option, CXIMAGE_FORMAT_JPG);
        src.SetXDPI(200);
        const auto file = dir / "out.jpg";
        ASSERT_TRUE(src.Save(file, CXIMAGE_FORMAT_JPG)) << src.GetLastError();
        EXPECT_TRUE(HasMarker(ReadBytes(file), c.sof)) << c.name;
        CxImage back;
        ASSERT_TRUE(back.Load(file, CXIMAGE_FORMAT_JPG)) << back.GetLastError();
        EXPECT_EQ(back.GetBpp(), c.gray ? 8 : 24) << c.name;
        EXPECT_EQ(back.GetXDPI(), 200);
        EXPECT_EQ(ComparePixels(back, src, c.gray ? 40 : 8), "") << c.name;
        EXPECT_EQ(CompareRgba(back, ReadWithConvert(file, 67, 45), 1), "") << c.name;
    }
}

TEST(JpegCodecTest, QualityChangesTheFile)
{
    CxImage src = MakePattern(64, 64, 24);
    std::size_t last = 0;
    for (BYTE q : {10, 50, 90, 100}) {
        src.SetJpegQuality(q);
        std::vector<BYTE> bytes;
        ASSERT_TRUE(src.Encode(bytes, CXIMAGE_FORMAT_JPG));
        EXPECT_GT(bytes.size(), last) << int(q);
        last = bytes.size();
    }
}

TEST(JpegCodecTest, ReadsWhatConvertWrites)
{
    lxtest::TempDir dir;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int tolerance;
    } cases[] = {
        {"4:2:0", {"-quality", "85", "-sampling-factor", "2x2"}, 1},
        {"progressive", {"-interlace", "JPEG"}, 1},
        {"grey", {"-colorspace", "Gray"}, 1},
        {"CMYK", {"-colorspace", "CMYK"}, 3},
    };
    const CxImage src = Smooth(50, 30);
    for (const auto& c : cases) {
        const auto file = dir / "in.jpg";
        ASSERT_TRUE(WriteWithConvert(src, file, c.args)) << c.name;
        CxImage image;
        ASSERT_TRUE(image.Load(file, CXIMAGE_FORMAT_JPG)) << c.name << ": " << image.GetLastError();
        EXPECT_EQ(CompareRgba(image, ReadWithConvert(file, 50, 30), c.tolerance), "") << c.name;
    }
}

TEST(JpegCodecTest, ReducedSizeDecodingPicksTheLibraryScale)
{
    lxtest::TempDir dir;
    const auto file = dir / "big.jpg";
    ASSERT_TRUE(Smooth(1001, 1001).Save(file, CXIMAGE_FORMAT_JPG));
    struct Case {
        BYTE scale;
        DWORD size;
    } cases[] = {{0, 1001}, {1, 1001}, {2, 501}, {3, 501}, {4, 251}, {7, 251}, {8, 126}, {16, 126}, {20, 126}};
    for (const auto& c : cases) {
        CxImage image;
        image.SetJpegScale(c.scale);
        ASSERT_TRUE(image.Load(file, CXIMAGE_FORMAT_JPG)) << image.GetLastError();
        EXPECT_EQ(image.GetWidth(), c.size) << int(c.scale);
        EXPECT_EQ(image.GetHeight(), c.size) << int(c.scale);
    }
}

TEST(JpegCodecTest, ProbeThenLoad)
{
    lxtest::TempDir dir;
    ASSERT_TRUE(Smooth(321, 123).Save(dir / "p.jpg", CXIMAGE_FORMAT_JPG));
    CxImage image;
    image.SetEscape(1);
    ASSERT_TRUE(image.Load(dir / "p.jpg", CXIMAGE_FORMAT_JPG));
    EXPECT_EQ(image.GetWidth(), 321u);
    EXPECT_EQ(image.GetHeight(), 123u);
    EXPECT_EQ(image.GetBpp(), 24);
    EXPECT_FALSE(image.IsValid());
    image.SetEscape(0);
    ASSERT_TRUE(image.Load(dir / "p.jpg", CXIMAGE_FORMAT_JPG));
    EXPECT_TRUE(image.IsValid());
}

TEST(JpegCodecTest, BrokenFilesFailWithoutHarm)
{
    lxtest::TempDir dir;
    std::vector<BYTE> good;
    ASSERT_TRUE(Smooth(80, 60).Encode(good, CXIMAGE_FORMAT_JPG));
    const std::string whole(good.begin(), good.end());
    std::string hugeClaim = whole;
    // SOF0 height and width fields follow the marker, its length and the precision byte.
    const std::size_t sof = whole.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    hugeClaim.replace(sof + 5, 4, std::string("\x30\x00\x30\x00", 4));
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"empty", "", "JPEG: not a JPEG file"},
        {"start only", "\xFF\xD8\xFF", "JPEG: not a JPEG file"},
        {"cut in the header", whole.substr(0, 100), "JPEG: "},
        {"cut in the data", whole.substr(0, whole.size() / 2), "JPEG: Premature end of JPEG file"},
        {"huge claim", hugeClaim.substr(0, 4000), "JPEG: file too short for its picture size"},
        {"garbage after the start", "\xFF\xD8\xFF" + std::string(200, 'x'), "JPEG: "},
    };
    for (const auto& c : cases) {
        lxtest::WriteFile(dir / "bad.jpg", c.bytes);
        CxImage image;
        ASSERT_TRUE(image.Create(2, 2, 24));
        EXPECT_FALSE(image.Load(dir / "bad.jpg", CXIMAGE_FORMAT_JPG)) << c.name;
        EXPECT_EQ(std::string(image.GetLastError()).rfind(c.error, 0), 0u) << c.name << ": " << image.GetLastError();
        EXPECT_EQ(image.GetWidth(), 2u) << c.name;
    }
}

CxImage* g_loading = nullptr;
int g_reports = 0;
int CancelAtRow20(int done, int)
{
    ++g_reports;
    if (done >= 20)
        g_loading->bCancel = 1;
    return 0;
}

TEST(JpegCodecTest, CancelStopsWithinRowsAndKeepsTheImage)
{
    lxtest::TempDir dir;
    ASSERT_TRUE(Smooth(200, 400).Save(dir / "c.jpg", CXIMAGE_FORMAT_JPG));
    CxImage image;
    ASSERT_TRUE(image.Create(3, 3, 8));
    image.nProgressStep = 1;
    image.pfnProgress = CancelAtRow20;
    g_loading = &image;
    g_reports = 0;
    EXPECT_FALSE(image.Load(dir / "c.jpg", CXIMAGE_FORMAT_JPG));
    EXPECT_STREQ(image.GetLastError(), "Decode: cancelled");
    EXPECT_EQ(g_reports, 21) << "stops at the next row";
    EXPECT_EQ(image.GetWidth(), 3u);
}

} // namespace

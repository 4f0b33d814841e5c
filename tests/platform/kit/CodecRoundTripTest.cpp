// Every format this kit writes besides the main ones, round-tripped through our own reader and
// checked against ImageMagick both ways: it reads what we write, we read what it writes.
#include "KitTestSupport.h"

#include "platform/kit/CxImage.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

namespace {

using kittest::PictureKind;

// One format under test: how our encoder is set up, how ImageMagick names and writes the format,
// and which cross-checks apply.
struct RoundTrip {
    const char* name;
    DWORD format;
    PictureKind kind;
    const char* magickFormat;           // ImageMagick's name of the format
    std::vector<std::string> magickOptions;   // how ImageMagick writes its own file of the format
    bool alpha;                         // the format keeps the alpha plane
    // ImageMagick 6.9 reads one-bit PCX files with black and white swapped, and pads the rows
    // of the PGX files it writes; those directions are not checked.
    bool magickReadsOurs = true;
    bool weReadMagicks = true;
};

// Makes gtest show a case by its name in failure messages.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

class CodecRoundTripTest : public ::testing::TestWithParam<RoundTrip> {
protected:
    // A fresh directory per test for the files "ours" and "theirs".
    lxtest::TempDir dir;
};

// Three checks in order: our own encode and decode, ImageMagick reading our file, then us reading
// ImageMagick's; the last two can be turned off per case.
TEST_P(CodecRoundTripTest, OurReaderAndImageMagickAgree)
{
    const RoundTrip& c = GetParam();
    CxImage picture = kittest::MakePattern(c.kind);
    // Quality 100 for formats that take one, as ImageMagick is given -quality 100 for the JPEG
    // 2000 cases.
    picture.SetJpegQuality(100);

    std::vector<BYTE> bytes;
    ASSERT_TRUE(picture.Encode(bytes, c.format)) << picture.GetLastError();
    CxImage back;
    // Type 0 leaves the format to detection, which the next check verifies.
    ASSERT_TRUE(back.Decode(bytes.data(), bytes.size(), 0)) << back.GetLastError();
    EXPECT_EQ(back.GetType(), c.format) << "detection must find the format we wrote";
    EXPECT_EQ(kittest::CompareRgba(picture, kittest::ToRgba(back), 0, c.alpha), "");

    // A missing convert fails the test rather than skipping it.
    ASSERT_TRUE(lxtest::ToolInstalled("convert", "imagemagick"));
    // The files have no extension, so this prefix is what tells ImageMagick the format to read or
    // write.
    const std::string prefix = std::string(c.magickFormat) + ":";
    const auto ours = dir / "ours";
    lxtest::WriteFile(ours, std::string(bytes.begin(), bytes.end()));
    if (c.magickReadsOurs) {
        // ImageMagick's decoding of our bytes, as RGBA at the picture's size.
        const auto pixels = kittest::ReadWithConvert(prefix + ours.string(), picture.GetWidth(), picture.GetHeight());
        EXPECT_EQ(kittest::CompareRgba(picture, pixels, 0, c.alpha), "") << "ImageMagick reads our file differently";
    }
    if (!c.weReadMagicks)
        return;

    const auto theirs = dir / "theirs";
    std::vector<std::string> options = c.magickOptions;
    // Formats without alpha get -alpha off ahead of their own options, so ImageMagick writes no
    // alpha plane.
    if (!c.alpha)
        options.insert(options.begin(), {"-alpha", "off"});
    ASSERT_TRUE(kittest::WriteWithConvert(picture, prefix + theirs.string(), options));
    CxImage fromMagick;
    // The format is named here rather than detected.
    ASSERT_TRUE(fromMagick.Load(theirs, c.format)) << fromMagick.GetLastError();
    // ComparePixels checks the stored pixels, and the alpha plane is checked next through RGBA for
    // formats that keep it.
    EXPECT_EQ(kittest::ComparePixels(picture, fromMagick), "") << "we read ImageMagick's file differently";
    if (c.alpha) {
        EXPECT_EQ(kittest::CompareRgba(picture, kittest::ToRgba(fromMagick), 0, true), "");
    }
}

// Twenty-two cases. The trailing booleans are alpha, magickReadsOurs and weReadMagicks in that
// order, so PcxBilevel skips ImageMagick reading ours and Pgx skips us reading ImageMagick's.
INSTANTIATE_TEST_SUITE_P(
    Formats, CodecRoundTripTest,
    ::testing::Values(
        RoundTrip{"TgaMapped", CXIMAGE_FORMAT_TGA, PictureKind::Palette256, "tga", {"-type", "Palette", "-orient", "TopLeft"}, false},
        RoundTrip{"TgaSixteenColours", CXIMAGE_FORMAT_TGA, PictureKind::Palette16, "tga", {"-orient", "TopLeft"}, false},
        RoundTrip{"TgaGrey", CXIMAGE_FORMAT_TGA, PictureKind::Grey, "tga", {"-type", "Grayscale", "-orient", "TopLeft"}, false},
        RoundTrip{"TgaRgbRle", CXIMAGE_FORMAT_TGA, PictureKind::Rgb, "tga", {"-compress", "RLE", "-orient", "TopLeft"}, false},
        RoundTrip{"TgaRgba", CXIMAGE_FORMAT_TGA, PictureKind::Rgba, "tga", {"-orient", "TopLeft"}, true},
        RoundTrip{"PcxBilevel", CXIMAGE_FORMAT_PCX, PictureKind::Bilevel, "pcx", {"-type", "Bilevel"}, false, false},
        RoundTrip{"PcxSixteenColours", CXIMAGE_FORMAT_PCX, PictureKind::Palette16, "pcx", {}, false},
        RoundTrip{"PcxMapped", CXIMAGE_FORMAT_PCX, PictureKind::Palette256, "pcx", {"-type", "Palette"}, false},
        RoundTrip{"PcxRgb", CXIMAGE_FORMAT_PCX, PictureKind::Rgb, "pcx", {}, false},
        RoundTrip{"Wbmp", CXIMAGE_FORMAT_WBMP, PictureKind::Bilevel, "wbmp", {}, false},
        RoundTrip{"Jp2Grey", CXIMAGE_FORMAT_JP2, PictureKind::Grey, "jp2", {"-quality", "100"}, false},
        RoundTrip{"Jp2Mapped", CXIMAGE_FORMAT_JP2, PictureKind::Palette256, "jp2", {"-quality", "100"}, false},
        RoundTrip{"Jp2Rgba", CXIMAGE_FORMAT_JP2, PictureKind::Rgba, "jp2", {"-quality", "100"}, true},
        RoundTrip{"JpcRgb", CXIMAGE_FORMAT_JPC, PictureKind::Rgb, "j2k", {"-quality", "100"}, false},
        RoundTrip{"Pgx", CXIMAGE_FORMAT_PGX, PictureKind::Grey, "pgx", {}, false, true, false},
        RoundTrip{"PnmGrey", CXIMAGE_FORMAT_PNM, PictureKind::Grey, "pgm", {}, false},
        RoundTrip{"PnmRgb", CXIMAGE_FORMAT_PNM, PictureKind::Rgb, "ppm", {}, false},
        RoundTrip{"PnmMappedAsText", CXIMAGE_FORMAT_PNM, PictureKind::Palette16, "ppm", {"-compress", "none"}, false},
        RoundTrip{"PnmBitsAsText", CXIMAGE_FORMAT_PNM, PictureKind::Bilevel, "pbm", {"-compress", "none"}, false},
        RoundTrip{"RasBilevel", CXIMAGE_FORMAT_RAS, PictureKind::Bilevel, "ras", {"-type", "Bilevel"}, false},
        RoundTrip{"RasMapped", CXIMAGE_FORMAT_RAS, PictureKind::Palette256, "ras", {"-type", "Palette"}, false},
        RoundTrip{"RasRgb", CXIMAGE_FORMAT_RAS, PictureKind::Rgb, "ras", {}, false}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

} // namespace

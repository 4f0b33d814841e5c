/*
 * Exercises the JPEG path of CxImage against itself and against ImageMagick's convert. Pictures
 * made by Smooth, MakePattern and NoisyJpeg are saved or encoded, then loaded back through the
 * file loader, the memory decoder and the codec's DecodeFile, and the results are compared pixel
 * by pixel. Each test writes into its own TempDir and reuses one file name for all its cases, so
 * each case overwrites the last. Further tests cover quality, reduced-size decoding, header-only
 * probing, damaged input and cancelling through the progress callback. Where a load should fail,
 * the tests check that the image made beforehand keeps its size.
 */
#include "KitTestSupport.h"

#include "platform/kit/CxImage.h"
#include "platform/kit/FileReader.h"
#include "platform/kit/codecs/ImageCodec.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kittest;

namespace {

// A smooth picture: JPEG keeps it within a few levels.
CxImage Smooth(DWORD w, DWORD h)
{
    // Channels rise from 0 at the first column or row towards 255: for w = 67, x = 66 gives red 66
    // * 255 / 67 = 251, while blue stays 128 everywhere.
    CxImage image;
    image.Create(w, h, 24);
    for (DWORD y = 0; y < h; ++y)
        for (DWORD x = 0; x < w; ++x)
            image.SetPixelColor(long(x), long(y), RGBQUAD{BYTE(x * 255 / w), BYTE(y * 255 / h), BYTE(128), 0});
    return image;
}

bool HasMarker(const std::vector<BYTE>& bytes, BYTE marker)
{
    // Looks for the byte pair anywhere rather than walking segments; the bound i + 1 < size keeps
    // bytes[i + 1] in range and makes an empty or one-byte vector return false.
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
        // The grey case swaps in an 8-bit pattern whose level jumps between neighbours, unlike the
        // gradient, which is why it gets the wider tolerance of 40 below.
        if (c.gray)
            src = MakePattern(67, 45, 8, true);
        // Each case's option value goes to the JPEG codec, and the frame marker it must produce is
        // the case's sof.
        src.SetCodecOption(c.option, CXIMAGE_FORMAT_JPG);
        // The resolution is checked after the round trip, so the saved header has to carry it.
        src.SetXDPI(200);
        const auto file = dir / "out.jpg";
        ASSERT_TRUE(src.Save(file, CXIMAGE_FORMAT_JPG)) << src.GetLastError();
        EXPECT_TRUE(HasMarker(ReadBytes(file), c.sof)) << c.name;
        CxImage back;
        ASSERT_TRUE(back.Load(file, CXIMAGE_FORMAT_JPG)) << back.GetLastError();
        EXPECT_EQ(back.GetBpp(), c.gray ? 8 : 24) << c.name;
        EXPECT_EQ(back.GetXDPI(), 200);
        // The source is compared within a lossy tolerance, while the next line compares against
        // ImageMagick's decode of the same file within 1 level, so the two decoders must agree
        // almost exactly.
        EXPECT_EQ(ComparePixels(back, src, c.gray ? 40 : 8), "") << c.name;
        EXPECT_EQ(CompareRgba(back, ReadWithConvert(file, 67, 45), 1), "") << c.name;
    }
}

TEST(JpegCodecTest, QualityChangesTheFile)
{
    CxImage src = MakePattern(64, 64, 24);
    std::size_t last = 0;
    // Each quality must give a strictly larger stream than the one before; last starts at 0, so
    // the first only has to be non-empty.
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
    // One source serves all cases: convert re-encodes it from raw RGBA with each case's options,
    // and the CMYK case is allowed 3 levels instead of 1.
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
    // With escape 1 the load must succeed yet leave only the header's size and depth with no valid
    // pixels; escape 0 then gives a full decode into the same object.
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
    // sof + 2 holds the segment length and sof + 4 the precision, so sof + 5 starts the two 16-bit
    // fields; both become 0x3000 = 12288, far more picture than the 4000 bytes kept.
    hugeClaim.replace(sof + 5, 4, std::string("\x30\x00\x30\x00", 4));
    // error is a prefix, so where only "JPEG: " is given, any message from the JPEG codec is
    // accepted.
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
        // Making a 2x2 image first lets the unchanged width show that a failed load leaves the
        // previous picture in place.
        ASSERT_TRUE(image.Create(2, 2, 24));
        EXPECT_FALSE(image.Load(dir / "bad.jpg", CXIMAGE_FORMAT_JPG)) << c.name;
        // rfind from position 0 can only match at the start, so this is a starts-with test.
        EXPECT_EQ(std::string(image.GetLastError()).rfind(c.error, 0), 0u) << c.name << ": " << image.GetLastError();
        EXPECT_EQ(image.GetWidth(), 2u) << c.name;
    }
}

// Fine noise over gradients, so that the file is several times the size of a read chunk.
std::vector<BYTE> NoisyJpeg(DWORD w, DWORD h)
{
    // Starting from the gradient, every byte of each 24-bit row is XORed with the top 6 bits of a
    // linear congruential generator, values 0 to 63; seed 7 makes the file the same on each run.
    CxImage image = Smooth(w, h);
    unsigned seed = 7;
    for (DWORD y = 0; y < h; ++y) {
        BYTE* row = image.GetBits(y);
        for (DWORD i = 0; i < w * 3; ++i) {
            seed = seed * 1664525u + 1013904223u;
            row[i] = BYTE(row[i] ^ (seed >> 26));
        }
    }
    image.SetJpegQuality(95);
    std::vector<BYTE> bytes;
    image.Encode(bytes, CXIMAGE_FORMAT_JPG);
    return bytes;
}

// Comment segments right after SOI, each as long as a segment can be: the decoder skips them,
// over the ends of its read chunks.
std::string WithComments(const std::string& jpeg, int count)
{
    std::string segments;
    for (int i = 0; i < count; ++i)
        segments += std::string("\xFF\xFE\xFF\xFF", 4) + std::string(0xFFFF - 2, char('a' + i));
    // The segments go between SOI, the first two bytes, and the rest of the stream; five of them
    // add 5 × 65537 = 327685 bytes.
    return jpeg.substr(0, 2) + segments + jpeg.substr(2);
}

// A large JPEG file decodes to exactly what the same bytes decode to from memory, whatever
// the type it is loaded as, the scale and the segments the decoder skips; a damaged one
// fails with the text the memory decode gives and leaves the image as it was.
TEST(JpegCodecTest, LargeFilesDecodeAsFromMemory)
{
    lxtest::TempDir dir;
    const std::vector<BYTE> jpeg = NoisyJpeg(1200, 900);
    // 512 KiB; the cut cases below remove a third of this or more.
    ASSERT_GT(jpeg.size(), std::size_t(512) << 10) << "the file spans many read chunks";
    const std::string whole(jpeg.begin(), jpeg.end());
    // With five comments, the cut at 300000 falls after SOI and four whole segments, 2 + 4 × 65537
    // = 262150 bytes, and so inside the fifth.
    struct Case {
        const char* name;
        std::string bytes;
        DWORD type;
        BYTE scale;
        const char* error;   // null: it loads
    } cases[] = {
        {"loaded as JPEG", whole, CXIMAGE_FORMAT_JPG, 1, nullptr},
        {"found by detection", whole, 0, 1, nullptr},
        {"loaded as PNG, found by detection", whole, CXIMAGE_FORMAT_PNG, 1, nullptr},
        {"reduced to a quarter", whole, CXIMAGE_FORMAT_JPG, 4, nullptr},
        {"long comments skipped", WithComments(whole, 5), CXIMAGE_FORMAT_JPG, 1, nullptr},
        {"cut in the data", whole.substr(0, whole.size() * 2 / 3), CXIMAGE_FORMAT_JPG, 1, "JPEG: Premature end of JPEG file"},
        {"cut in the comments", WithComments(whole, 5).substr(0, 300000), CXIMAGE_FORMAT_JPG, 1, "JPEG: Premature end of JPEG file"},
    };
    for (const auto& c : cases) {
        lxtest::WriteFile(dir / "big.jpg", c.bytes);
        CxImage fromMemory;
        fromMemory.SetJpegScale(c.scale);
        // The memory decode is the reference: its success and, on failure, its message decide what
        // DecodeFile and Load must do.
        const bool memoryLoads = fromMemory.Decode(reinterpret_cast<const BYTE*>(c.bytes.data()), c.bytes.size(), c.type);
        // The codec's own file decode, which a load falls back from to memory when it fails.
        FileReader reader;
        ASSERT_TRUE(reader.Open(dir / "big.jpg")) << c.name;
        CxImage settings, direct;
        settings.SetJpegScale(c.scale);
        // settings carries only the scale, and the decode goes into the separate image direct.
        EXPECT_EQ(FindCodec(CXIMAGE_FORMAT_JPG)->DecodeFile(reader, direct, settings), memoryLoads) << c.name;
        if (memoryLoads) {
            ASSERT_EQ(direct.GetWidth(), fromMemory.GetWidth()) << c.name;
            ASSERT_EQ(direct.GetHeight(), fromMemory.GetHeight()) << c.name;
        } else {
            EXPECT_STREQ(direct.GetLastError(), c.error) << c.name;
        }
        // Rows are compared as width × 3 bytes, which holds because the source is 24-bit colour.
        for (DWORD y = 0; memoryLoads && y < direct.GetHeight(); ++y)
            ASSERT_EQ(std::memcmp(direct.GetBits(y), fromMemory.GetBits(y), direct.GetWidth() * 3), 0) << c.name << " row " << y;
        CxImage image;
        ASSERT_TRUE(image.Create(2, 2, 24));
        image.SetJpegScale(c.scale);
        // The target starts as 2x2, so a failure can be seen to keep it.
        const bool loaded = image.Load(dir / "big.jpg", c.type);
        ASSERT_EQ(loaded, memoryLoads) << c.name;
        if (c.error) {
            EXPECT_FALSE(loaded) << c.name;
            EXPECT_STREQ(image.GetLastError(), c.error) << c.name;
            EXPECT_STREQ(fromMemory.GetLastError(), c.error) << c.name;
            EXPECT_EQ(image.GetWidth(), 2u) << c.name;
            continue;
        }
        ASSERT_TRUE(loaded) << c.name << ": " << image.GetLastError();
        // Whatever type was asked for, including 0 and PNG, the loaded image must report JPEG.
        EXPECT_EQ(image.GetType(), DWORD(CXIMAGE_FORMAT_JPG)) << c.name;
        ASSERT_EQ(image.GetWidth(), fromMemory.GetWidth()) << c.name;
        ASSERT_EQ(image.GetHeight(), fromMemory.GetHeight()) << c.name;
        bool same = true;
        for (DWORD y = 0; y < image.GetHeight() && same; ++y)
            same = std::memcmp(image.GetBits(y), fromMemory.GetBits(y), image.GetWidth() * 3) == 0;
        EXPECT_TRUE(same) << c.name;
    }
}

// The progress callback receives only two ints, so it reaches the image being loaded through this
// global.
CxImage* g_loading = nullptr;
int g_reports = 0;
int CancelAtRow20(int done, int)
{
    ++g_reports;
    // Raises the image's cancel flag once 20 rows are reported; the test then expects exactly 21
    // reports in all, so the decoder must notice the flag within one more row.
    if (done >= 20)
        g_loading->bCancel = 1;
    return 0;
}

TEST(JpegCodecTest, CancelStopsWithinRowsAndKeepsTheImage)
{
    lxtest::TempDir dir;
    ASSERT_TRUE(Smooth(200, 400).Save(dir / "small.jpg", CXIMAGE_FORMAT_JPG));
    const std::vector<BYTE> large = NoisyJpeg(1200, 900);
    lxtest::WriteFile(dir / "large.jpg", std::string(large.begin(), large.end()));
    // The small and the large file must stop in the same way, with the same message and report
    // count.
    for (const char* name : {"small.jpg", "large.jpg"}) {
        CxImage image;
        ASSERT_TRUE(image.Create(3, 3, 8));
        image.nProgressStep = 1;
        image.pfnProgress = CancelAtRow20;
        g_loading = &image;
        g_reports = 0;
        EXPECT_FALSE(image.Load(dir / name, CXIMAGE_FORMAT_JPG)) << name;
        EXPECT_STREQ(image.GetLastError(), "Decode: cancelled") << name;
        EXPECT_EQ(g_reports, 21) << name << " stops at the next row";
        EXPECT_EQ(image.GetWidth(), 3u) << name;
    }
}

} // namespace

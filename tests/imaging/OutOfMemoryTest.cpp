// Loading a file whose picture is larger than the memory left: each load fails with a text and
// the program goes on. The files are small, their pictures some hundred megabytes; a child
// process decodes them with its address space limited to what it already uses plus a little.
// Operations and an encode whose results do not fit fail the same way.
#include "imaging/ImageEx.h"
#include "support/ByteStrings.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using lxtest::Le16;
using lxtest::Le32;
using lxtest::Be16;
using lxtest::Be32;
constexpr std::size_t kHeadroom = std::size_t(32) << 20;


// 8192 x 8192 RGB, every row PackBits-coded as 64 runs of 128 zeros: 3 MB for 576 MB of
// planes and picture.
std::string HugePsd()
{
    constexpr unsigned kSide = 8192, kChannels = 3;
    std::string row;
    for (unsigned i = 0; i < kSide / 128; ++i)
        row += std::string{char(0x81), '\0'};
    std::string counts, rows;
    for (unsigned r = 0; r < kSide * kChannels; ++r)
        counts += Be16(unsigned(row.size()));
    rows.reserve(row.size() * kSide * kChannels);
    for (unsigned r = 0; r < kSide * kChannels; ++r)
        rows += row;
    return "8BPS" + Be16(1) + std::string(6, '\0') + Be16(kChannels) + Be32(kSide) + Be32(kSide) + Be16(8) + Be16(3)
           + Be32(0) + Be32(0) + Be32(0) + Be16(1) + counts + rows;
}

// 16000 x 16000 at 8 bits, RLE8-coded: 2 MB for a 256 MB picture.
std::string HugeBmp()
{
    constexpr unsigned kSide = 16000;
    std::string row;
    for (unsigned left = kSide; left > 0; left -= std::min(left, 255u))
        row += std::string{char(std::min(left, 255u)), '\0'};
    row += std::string(2, '\0');
    std::string pixels;
    pixels.reserve(row.size() * kSide + 2);
    for (unsigned r = 0; r < kSide; ++r)
        pixels += row;
    pixels += std::string{'\0', '\1'};
    const unsigned offBits = 14 + 40 + 1024;
    return "BM" + Le32(unsigned(offBits + pixels.size())) + Le32(0) + Le32(offBits) + Le32(40) + Le32(kSide)
           + Le32(kSide) + Le16(1) + Le16(8) + Le32(1) + Le32(unsigned(pixels.size())) + Le32(0) + Le32(0) + Le32(256)
           + Le32(0) + std::string(1024, '\0') + pixels;
}

// A blank 12000 x 12000 grey picture in a compressed format.
std::string HugeBlank(DWORD format)
{
    CxImage blank;
    EXPECT_TRUE(blank.Create(12000, 12000, 8));
    blank.SetCodecOption(8, CXIMAGE_FORMAT_TIF);   // Deflate
    std::vector<BYTE> bytes;
    EXPECT_TRUE(blank.Encode(bytes, format)) << blank.GetLastError();
    return {bytes.begin(), bytes.end()};
}

// A small JPEG 2000 code stream whose size marker is changed to claim 12000 x 12000 pixels.
std::string HugeJpeg2000()
{
    CxImage small;
    EXPECT_TRUE(small.Create(64, 64, 8));
    std::vector<BYTE> bytes;
    EXPECT_TRUE(small.Encode(bytes, CXIMAGE_FORMAT_JPC)) << small.GetLastError();
    std::string stream(bytes.begin(), bytes.end());
    EXPECT_EQ(stream.substr(2, 2), std::string("\xFF\x51"));
    stream.replace(8, 8, Be32(12000) + Be32(12000));
    return stream;
}

enum Outcome { kFailedWithText = 0, kSucceeded = 1, kFailedWithoutText = 2, kImageChanged = 3 };

// Runs `step` on `image` in a child whose address space is capped at what it uses after
// `prepare` plus the headroom; the child's exit status is the outcome.
int UnderLimit(const std::function<void(CImageEx&)>& prepare, const std::function<bool(CImageEx&)>& step)
{
    const pid_t child = fork();
    if (child == 0) {
        CImageEx image;
        prepare(image);
        const DWORD width = image.GetWidth();
        lxtest::CapAddressSpace(kHeadroom);
        const bool done = step(image);
        _exit(done                             ? kSucceeded
              : *image.GetLastError() == '\0' ? kFailedWithoutText
              : image.GetWidth() != width     ? kImageChanged
                                              : kFailedWithText);
    }
    int status = 0;
    EXPECT_TRUE(lxtest::WaitForChild(child, status, "working under an address-space cap"));
    return status;
}

void ExpectFailedWithText(int status, const char* name)
{
    ASSERT_TRUE(WIFEXITED(status)) << name << " ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), kFailedWithText) << name;
}

// AddressSanitizer reserves terabytes of address space, so no address-space limit can be set
// under it.
#if defined(__SANITIZE_ADDRESS__)
#define SKIP_UNDER_ADDRESS_SANITIZER() \
    GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer; this test runs in the plain build"
#else
#define SKIP_UNDER_ADDRESS_SANITIZER()
#endif

struct Huge {
    const char* name;
    DWORD format;
    std::string (*make)();
};

void PrintTo(const Huge& h, std::ostream* os) { *os << h.name; }

class OutOfMemoryTest : public ::testing::TestWithParam<Huge> {};

TEST_P(OutOfMemoryTest, LoadFailsWithATextAndTheProcessLives)
{
    SKIP_UNDER_ADDRESS_SANITIZER();
    const Huge& h = GetParam();
    const std::string bytes = h.make();
    ExpectFailedWithText(
        UnderLimit([](CImageEx& image) { image.Create(5, 4, 24); },
                   [&](CImageEx& image) {
                       return image.Decode(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), h.format);
                   }),
        h.name);
}

INSTANTIATE_TEST_SUITE_P(
    Files, OutOfMemoryTest,
    ::testing::Values(Huge{"Psd", CXIMAGE_FORMAT_PSD, HugePsd}, Huge{"Bmp", CXIMAGE_FORMAT_BMP, HugeBmp},
                      Huge{"Png", CXIMAGE_FORMAT_PNG, [] { return HugeBlank(CXIMAGE_FORMAT_PNG); }},
                      Huge{"Tiff", CXIMAGE_FORMAT_TIF, [] { return HugeBlank(CXIMAGE_FORMAT_TIF); }},
                      Huge{"Jpeg2000", CXIMAGE_FORMAT_JPC, HugeJpeg2000}),
    [](const ::testing::TestParamInfo<Huge>& info) { return std::string(info.param.name); });

// Operations whose result or own buffers need more than is left.
TEST(OutOfMemoryTest, OperationsFailWithATextAndLeaveThePicture)
{
    SKIP_UNDER_ADDRESS_SANITIZER();
    const struct {
        const char* name;
        DWORD width, height, bpp;
        bool (*step)(CImageEx&);
    } cases[] = {
        // 255 rows of 300 KB each in its ring of rows.
        {"Dilate", 100000, 1, 24, [](CImageEx& image) { return image.Dilate(255); }},
        // A 300 MB result.
        {"Resample", 100000, 1, 24, [](CImageEx& image) { return image.Resample(100000, 1000); }},
        // The own filters' private copy of a 48 MB picture, and the true-colour rows they read a
        // 16 MB paletted one through.
        {"Emboss", 4000, 4000, 24, [](CImageEx& image) { return image.Emboss(45, nullptr); }},
        {"Mosaic", 4000, 4000, 24, [](CImageEx& image) { return image.Mosaic(8, nullptr); }},
        {"HueOfPaletted", 4000, 4000, 8, [](CImageEx& image) { return image.AdjustHsl(90, 0, 0, nullptr); }},
    };
    for (const auto& c : cases)
        ExpectFailedWithText(UnderLimit([&c](CImageEx& image) { image.Create(c.width, c.height, c.bpp); }, c.step),
                             c.name);
}

// Encoding a picture of noise whose JPEG file alone needs more than is left: the encoder's
// output runs out of memory part way, and the encode fails with a text.
TEST(OutOfMemoryTest, JpegEncodeFailsWithATextAndTheProcessLives)
{
    SKIP_UNDER_ADDRESS_SANITIZER();
    const auto noise = [](CImageEx& image) {
        image.Create(6000, 6000, 24);
        std::uint32_t state = 1;
        for (std::size_t i = 0; i < image.GetSize(); ++i)
            image.GetBits()[i] = static_cast<BYTE>((state = state * 1664525u + 1013904223u) >> 24);
    };
    ExpectFailedWithText(UnderLimit(noise,
                                    [](CImageEx& image) {
                                        std::vector<BYTE> file;
                                        return image.Encode(file, CXIMAGE_FORMAT_JPG);
                                    }),
                         "Jpeg");
}

} // namespace

#undef SKIP_UNDER_ADDRESS_SANITIZER

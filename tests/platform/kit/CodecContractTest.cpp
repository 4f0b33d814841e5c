// What every decoder of this kit promises, checked on a file of each format we write: the
// dimension probe answers from the header alone, a set cancel byte stops the load, and a file
// cut anywhere inside its pixels fails instead of yielding a picture.
#include "KitTestSupport.h"

#include "platform/kit/CxImage.h"

#include <gtest/gtest.h>

namespace {

using kittest::PictureKind;

struct Contract {
    const char* name;
    DWORD format;
    PictureKind kind;
    WORD probeBpp;
    // Bytes at the end that a reader may do without (a footer).
    std::size_t optionalTail;
    // JPEG 2000 readers decode what a cut code stream still holds, by design.
    bool cutMayDecode = false;
};

void PrintTo(const Contract& c, std::ostream* os) { *os << c.name; }

class CodecContractTest : public ::testing::TestWithParam<Contract> {
protected:
    std::vector<BYTE> FileOf(const Contract& c, DWORD width = 9, DWORD height = 6)
    {
        CxImage picture = kittest::MakePattern(c.kind, width, height);
        std::vector<BYTE> bytes;
        EXPECT_TRUE(picture.Encode(bytes, c.format)) << picture.GetLastError();
        return bytes;
    }
};

TEST_P(CodecContractTest, ProbeGivesTheHeaderSizeWithoutPixels)
{
    const Contract& c = GetParam();
    const std::vector<BYTE> bytes = FileOf(c, 300, 4);
    for (DWORD type : {c.format, DWORD{0}}) {
        CxImage probe;
        probe.SetEscape(1);
        ASSERT_TRUE(probe.Decode(bytes.data(), bytes.size(), type)) << probe.GetLastError();
        EXPECT_EQ(probe.GetWidth(), 300u);
        EXPECT_EQ(probe.GetHeight(), 4u);
        EXPECT_EQ(probe.GetBpp(), c.probeBpp);
        EXPECT_EQ(probe.GetType(), c.format);
        EXPECT_EQ(probe.GetSize(), 0u) << "a probe decodes no pixels";
    }
}

TEST_P(CodecContractTest, CancelStopsTheLoad)
{
    const Contract& c = GetParam();
    const std::vector<BYTE> bytes = FileOf(c);
    CxImage image;
    image.bCancel = 1;
    EXPECT_FALSE(image.Decode(bytes.data(), bytes.size(), c.format));
    EXPECT_STREQ(image.GetLastError(), "Decode: cancelled");
    EXPECT_FALSE(image.IsValid());
}

TEST_P(CodecContractTest, FileCutInsideItsPixelsFails)
{
    const Contract& c = GetParam();
    const std::vector<BYTE> bytes = FileOf(c);
    ASSERT_GT(bytes.size(), c.optionalTail);
    for (std::size_t size = 0; size < bytes.size() - c.optionalTail; ++size) {
        // A copy of exactly `size` bytes, so the sanitizers see any read past the end.
        const std::vector<BYTE> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        CxImage image;
        const bool ok = image.Decode(cut.data(), cut.size(), c.format);
        if (!c.cutMayDecode) {
            EXPECT_FALSE(ok) << "decoded a file cut to " << size << " of " << bytes.size() << " bytes";
        } else if (ok) {
            EXPECT_EQ(image.GetWidth(), 9u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CodecContractTest,
    ::testing::Values(Contract{"TgaMapped", CXIMAGE_FORMAT_TGA, PictureKind::Palette256, 8, 26},
                      Contract{"TgaRgba", CXIMAGE_FORMAT_TGA, PictureKind::Rgba, 24, 26},
                      Contract{"PcxBilevel", CXIMAGE_FORMAT_PCX, PictureKind::Bilevel, 1, 0},
                      Contract{"PcxSixteenColours", CXIMAGE_FORMAT_PCX, PictureKind::Palette16, 4, 0},
                      Contract{"PcxMapped", CXIMAGE_FORMAT_PCX, PictureKind::Palette256, 8, 0},
                      Contract{"PcxRgb", CXIMAGE_FORMAT_PCX, PictureKind::Rgb, 24, 0},
                      Contract{"Wbmp", CXIMAGE_FORMAT_WBMP, PictureKind::Bilevel, 1, 0},
                      Contract{"Jp2", CXIMAGE_FORMAT_JP2, PictureKind::Rgb, 24, 0, true},
                      Contract{"Jpc", CXIMAGE_FORMAT_JPC, PictureKind::Grey, 8, 0, true},
                      Contract{"Pgx", CXIMAGE_FORMAT_PGX, PictureKind::Grey, 8, 0},
                      Contract{"PnmGrey", CXIMAGE_FORMAT_PNM, PictureKind::Grey, 8, 0},
                      Contract{"PnmRgb", CXIMAGE_FORMAT_PNM, PictureKind::Rgb, 24, 0},
                      Contract{"RasBilevel", CXIMAGE_FORMAT_RAS, PictureKind::Bilevel, 1, 0},
                      Contract{"RasMapped", CXIMAGE_FORMAT_RAS, PictureKind::Palette16, 8, 0},
                      Contract{"RasRgb", CXIMAGE_FORMAT_RAS, PictureKind::Rgb, 24, 0}),
    [](const ::testing::TestParamInfo<Contract>& info) { return std::string(info.param.name); });

} // namespace

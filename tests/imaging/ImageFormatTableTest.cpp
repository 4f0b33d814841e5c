// Every row of the format table, walked through a file on disk: the file's signature is
// detected as the row's format, the row's extensions name it, the named load reads it, and a
// format that can be written is saved and read back. A new row is tested by being added; a
// format the kit cannot write needs a sample file below.
#include "imaging/ImageEx.h"
#include "imaging/ImageFormats.h"
#include "platform/kit/codecs/ImageCodec.h"
#include "platform/kit/codecs/ImageFormatTable.h"
#include "support/ByteStrings.h"
#include "support/CaseNames.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

// Names each row's case after its id and first extension; found beside the row's type.
static void PrintTo(const ImageFormatRow& row, std::ostream* os)
{
    *os << "Format" << row.type << (row.extensions[0] ? row.extensions[0] : "");
}

namespace {

using lxtest::Le16;
using lxtest::Le32;
using lxtest::Be16;
using lxtest::Be32;

constexpr DWORD kWidth = 6, kHeight = 4;

// A picture with a different colour in every pixel.
CxImage Pattern()
{
    CxImage picture;
    picture.Create(kWidth, kHeight, 24);
    for (DWORD y = 0; y < kHeight; ++y)
        for (DWORD x = 0; x < kWidth; ++x)
            picture.SetPixelColor(long(x), long(y), RGBQUAD{BYTE(40 * x), BYTE(60 * y), BYTE(200 - 20 * x), 0});
    return picture;
}

// An icon of the pattern: its DIB with the height doubled, followed by an all-clear mask.
std::string Icon()
{
    std::vector<BYTE> dib = Pattern().CopyToHandle();
    dib[8] = BYTE(kHeight * 2);
    dib.insert(dib.end(), std::size_t((kWidth + 31) / 32 * 4 * kHeight), 0);
    return Le16(0) + Le16(1) + Le16(1) + std::string{char(kWidth), char(kHeight), 0, 0} + Le16(1) + Le16(24)
           + Le32(unsigned(dib.size())) + Le32(22) + std::string(dib.begin(), dib.end());
}

// A raw RGB Photoshop file of the pattern's size, all black.
std::string Photoshop()
{
    return "8BPS" + Be16(1) + std::string(6, '\0') + Be16(3) + Be32(kHeight) + Be32(kWidth) + Be16(8) + Be16(3)
           + Be32(0) + Be32(0) + Be32(0) + Be16(0) + std::string(3 * kWidth * kHeight, '\0');
}

// A PhotoCD pack with its mark and landscape orientation; its largest picture is 768 x 512.
std::string PhotoCd()
{
    std::string file(0x30000 + 768 * 512 * 3 / 2, '\0');
    std::memcpy(file.data() + 0x800, "PCD_IPI", 7);
    file[72] = 8;
    return file;
}

struct Sample {
    std::string bytes;
    DWORD width, height;
};

// A file of the row's format: written by its codec where it can write, otherwise one made
// here.
bool MakeSample(const ImageFormatRow& row, Sample& sample)
{
    switch (row.type) {
    case CXIMAGE_FORMAT_ICO:
        sample = {Icon(), kWidth, kHeight};
        return true;
    case CXIMAGE_FORMAT_PSD:
        sample = {Photoshop(), kWidth, kHeight};
        return true;
    case CXIMAGE_FORMAT_PCD:
        sample = {PhotoCd(), 768, 512};
        return true;
    default:
        break;
    }
    std::vector<BYTE> bytes;
    if (!Pattern().Encode(bytes, row.type))
        return false;
    sample = {std::string(bytes.begin(), bytes.end()), kWidth, kHeight};
    return true;
}

std::string FileName(const ImageFormatRow& row)
{
    return row.extensions[0] ? std::string("sample.") + row.extensions[0] : "sample";
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

class ImageFormatTableTest : public testing::TestWithParam<ImageFormatRow> {
protected:
    lxtest::TempDir dir;
};

TEST_P(ImageFormatTableTest, SignatureIsDetectedAndTheNamedLoadReadsIt)
{
    const ImageFormatRow& row = GetParam();
    CImageEx image;   // registers the program's own decoders
    Sample sample;
    ASSERT_TRUE(MakeSample(row, sample)) << "no sample file of format " << row.type;
    const auto path = dir / FileName(row);
    WriteFile(path, sample.bytes);

    ASSERT_TRUE(image.Load(path, 0)) << image.GetLastError();
    EXPECT_EQ(image.GetType(), row.type) << "detection from the signature";
    EXPECT_EQ(image.GetWidth(), sample.width);
    EXPECT_EQ(image.GetHeight(), sample.height);

    CImageEx named;
    ASSERT_TRUE(named.LoadByExtension(QString::fromStdString(path.string()))) << named.GetLastError();
    EXPECT_EQ(named.GetType(), row.type);
}

// The decoders keep the picture cap a program lowers (the fuzz targets do): the sample is
// refused when the cap is a pixel short of it (a metafile may be drawn within the cap instead;
// the bitmap the sample holds is refused by the same cap), and read again once the cap is back.
// PhotoCD pictures have fixed sizes of at most 768 x 512.
TEST_P(ImageFormatTableTest, ALoweredPictureCapIsKept)
{
    const ImageFormatRow& row = GetParam();
    if (row.type == CXIMAGE_FORMAT_PCD)
        GTEST_SKIP() << "PhotoCD pictures come in fixed sizes far below the cap";
    CImageEx image;
    Sample sample;
    ASSERT_TRUE(MakeSample(row, sample)) << "no sample file of format " << row.type;
    const auto* bytes = reinterpret_cast<const BYTE*>(sample.bytes.data());
    const std::uint64_t pixels = std::uint64_t(sample.width) * sample.height;

    SetMaxDecodePixels(pixels - 1);
    const bool loaded = image.Decode(bytes, sample.bytes.size(), row.type);
    SetMaxDecodePixels(kMaxPixels);
    if (loaded) {
        // Only a metafile may be drawn smaller, within the cap, instead of being refused.
        EXPECT_EQ(row.type, DWORD(CXIMAGE_FORMAT_WMF));
        EXPECT_LT(std::uint64_t(image.GetWidth()) * image.GetHeight(), pixels);
    } else {
        EXPECT_STRNE(image.GetLastError(), "");
    }
    ASSERT_TRUE(image.Decode(bytes, sample.bytes.size(), row.type)) << image.GetLastError();
    EXPECT_EQ(image.GetWidth(), sample.width);
}

TEST_P(ImageFormatTableTest, ExtensionsNameTheFormat)
{
    const ImageFormatRow& row = GetParam();
    for (const char* extension : row.extensions) {
        if (!extension)
            continue;
        const QString name = QStringLiteral("x.") + QString::fromLatin1(extension).toUpper();
        EXPECT_EQ(GetImageFormatFromFileName(name), row.listed ? int(row.type) : -1) << extension;
        EXPECT_EQ(GetSaveFormatFromFileName(name), int(row.type)) << extension;
        EXPECT_EQ(CanSaveImageFormat(name), row.listed && row.conversionName) << extension;
    }
}

TEST_P(ImageFormatTableTest, WhatSaveAsOffersIsSavedAndReadBack)
{
    const ImageFormatRow& row = GetParam();
    if (!row.conversionName)
        GTEST_SKIP() << "Save As does not offer format " << row.type;
    CImageEx back;
    const auto path = dir / FileName(row);
    const int format = GetSaveFormatFromFileName(QString::fromStdString(path.string()));
    ASSERT_TRUE(Pattern().Save(path, DWORD(format))) << "save as " << format;
    ASSERT_TRUE(back.Load(path, 0)) << back.GetLastError();
    EXPECT_EQ(back.GetType(), row.type);
    EXPECT_EQ(back.GetWidth(), kWidth);
    EXPECT_EQ(back.GetHeight(), kHeight);
}

INSTANTIATE_TEST_SUITE_P(Rows, ImageFormatTableTest, testing::ValuesIn(ImageFormatRows().begin(), ImageFormatRows().end()),
                         lxtest::PrintedName());

} // namespace

// The save options: their profile keys and defaults, and that each chosen value shows in the
// file the kit writes.
#include "imaging/ImageSaveOptions.h"

#include "platform/framework/core/Profile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <functional>

namespace {

// Runs all four load/save functions in one direction: true writes the options to the profile,
// false reads them into g_imageSaveOptions.
void LoadAll(bool save)
{
    LoadSaveJpegOptions(save);
    LoadSaveGifOptions(save);
    LoadSavePngOptions(save);
    LoadSaveTiffOptions(save);
}

TEST(ImageSaveOptionsTest, ProfileKeysAndDefaults)
{
    // Every field starts non-zero, so the read that follows is shown to overwrite each one with
    // its default: quality 70 and 0 for the rest.
    g_imageSaveOptions = {1, 2, 3, 4, 5};
    LoadAll(false);
    EXPECT_EQ(g_imageSaveOptions.nJpegQuality, 70);
    EXPECT_EQ(g_imageSaveOptions.nJpegOption, 0);
    EXPECT_EQ(g_imageSaveOptions.nGifOption, 0);
    EXPECT_EQ(g_imageSaveOptions.nPngOption, 0);
    EXPECT_EQ(g_imageSaveOptions.nTiffOption, 0);

    // Writing these values and reading the profile keys back shows the section and key name each
    // option is stored under.
    g_imageSaveOptions = {85, 16, 2, 1, 32773};
    LoadAll(true);
    const QString section = QStringLiteral("Image Options");
    EXPECT_EQ(GetProfileInt(section, "jpeg quality", -1), 85u);
    EXPECT_EQ(GetProfileInt(section, "jpeg", -1), 16u);
    EXPECT_EQ(GetProfileInt(section, "gif", -1), 2u);
    EXPECT_EQ(GetProfileInt(section, "png", -1), 1u);
    EXPECT_EQ(GetProfileInt(section, "tif", -1), 32773u);

    // Each function loads only its own format's values.
    g_imageSaveOptions = {};
    // With all fields zeroed, reading TIFF brings back only the stored TIFF value while the PNG
    // field stays 0. The JPEG read then restores both of its fields.
    LoadSaveTiffOptions(false);
    EXPECT_EQ(g_imageSaveOptions.nTiffOption, 32773);
    EXPECT_EQ(g_imageSaveOptions.nPngOption, 0);
    LoadSaveJpegOptions(false);
    EXPECT_EQ(g_imageSaveOptions.nJpegQuality, 85);
    EXPECT_EQ(g_imageSaveOptions.nJpegOption, 16);
}

// A progressive JPEG is taken to hold the SOF2 marker FF C2 and no baseline SOF0 marker FF C0. The
// count of 2 limits each search to those two bytes.
bool HasProgressiveFrame(const std::string& jpeg)
{
    return jpeg.find("\xFF\xC2", 0, 2) != std::string::npos && jpeg.find("\xFF\xC0", 0, 2) == std::string::npos;
}

// Gives -1 when libtiff cannot open the file. Otherwise it gives the stored compression tag, with
// 0 left if the field is not read.
int TiffCompression(const std::filesystem::path& file)
{
    TIFF* tif = TIFFOpen(file.c_str(), "r");
    if (!tif)
        return -1;
    uint16_t compression = 0;
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFClose(tif);
    return compression;
}

// A 40 x 30 gradient gives the encoders varied content, so compression and coding choices change
// the output.
TEST(ImageSaveOptionsTest, ChosenOptionsReachTheFiles)
{
    lxtest::TempDir dir;
    CxImage picture;
    picture.Create(40, 30, 24);
    for (long y = 0; y < 30; ++y)
        for (long x = 0; x < 40; ++x)
            picture.SetPixelColor(x, y, RGB(BYTE(x * 6), BYTE(y * 8), 100));
    // check receives the written file's path. For PNG, byte 28 follows the 8-byte signature, the
    // 4-byte length and 4-byte type of the header chunk, and its width, height, depth, colour
    // type, compression and filter: 8 + 8 + 8 + 4 = 28.
    struct Case {
        const char* name;
        ImageSaveOptions options;
        DWORD format;
        std::function<bool(const std::filesystem::path&)> check;
    } cases[] = {
        {"progressive.jpg", {70, ImageSaveOptions::JpegProgressive, 0, 0, 0}, CXIMAGE_FORMAT_JPG,
         [](const auto& f) { return HasProgressiveFrame(lxtest::ReadFile(f)); }},
        {"baseline.jpg", {70, ImageSaveOptions::JpegBaseline, 0, 0, 0}, CXIMAGE_FORMAT_JPG,
         [](const auto& f) { return !HasProgressiveFrame(lxtest::ReadFile(f)); }},
        // The interlace method is the last byte of the header chunk.
        {"interlaced.png", {70, 0, 0, ImageSaveOptions::PngInterlaced, 0}, CXIMAGE_FORMAT_PNG,
         [](const auto& f) { return lxtest::ReadFile(f).at(28) == 1; }},
        {"plain.png", {70, 0, 0, ImageSaveOptions::PngPlain, 0}, CXIMAGE_FORMAT_PNG,
         [](const auto& f) { return lxtest::ReadFile(f).at(28) == 0; }},
        {"packbits.tif", {70, 0, 0, 0, 32773}, CXIMAGE_FORMAT_TIF,
         [](const auto& f) { return TiffCompression(f) == 32773; }},
        {"lzw.tif", {70, 0, 0, 0, 5}, CXIMAGE_FORMAT_TIF, [](const auto& f) { return TiffCompression(f) == 5; }},
        {"none.tif", {70, 0, 0, 0, 1}, CXIMAGE_FORMAT_TIF, [](const auto& f) { return TiffCompression(f) == 1; }},
    };
    for (const Case& c : cases) {
        // Each case works on a fresh copy, so options applied in one case cannot carry into the
        // next.
        CxImage image(picture);
        c.options.ApplyTo(image);
        const auto file = dir / c.name;
        ASSERT_TRUE(image.Save(file, c.format)) << c.name << ": " << image.GetLastError();
        EXPECT_TRUE(c.check(file)) << c.name;
    }

    // Values that show in the size of what is written: a lower JPEG quality and optimised coding
    // make smaller files than quality 95 baseline; uncompressed GIF codes are larger than LZW's.
    const auto size = [&picture](ImageSaveOptions options, DWORD format) {
        // Encoding to memory is enough here, since only the byte count is compared.
        CxImage image(picture);
        options.ApplyTo(image);
        std::vector<BYTE> bytes;
        EXPECT_TRUE(image.Encode(bytes, format)) << image.GetLastError();
        return bytes.size();
    };
    // Quality 95 with no option bits is the reference size that the lower-quality and optimised
    // encodings must stay under.
    const std::size_t baseline = size({95, 0, 0, 0, 0}, CXIMAGE_FORMAT_JPG);
    EXPECT_LT(size({20, 0, 0, 0, 0}, CXIMAGE_FORMAT_JPG), baseline);
    EXPECT_LT(size({95, ImageSaveOptions::JpegOptimized, 0, 0, 0}, CXIMAGE_FORMAT_JPG), baseline);
    EXPECT_GT(size({70, 0, ImageSaveOptions::GifUncompressed, 0, 0}, CXIMAGE_FORMAT_GIF),
              size({70, 0, ImageSaveOptions::GifLzw, 0, 0}, CXIMAGE_FORMAT_GIF));
}

} // namespace

/*
 * Checks CImageEx loading by file name: the format the extension names is tried first and, when
 * that fails or the extension is unknown, the content decides. It also checks that a load with
 * escape 1 reads only size and depth, and that the same object can then be fully loaded. A new
 * object's defaults are checked last. Each picture comes from Encoded, so only formats the kit can
 * write are covered.
 */
#include "imaging/ImageEx.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// A small picture saved in each format the kit writes, to be stored under other names.
std::string Encoded(DWORD type)
{
    CxImage image;
    image.Create(5, 4, 24);
    for (long y = 0; y < 4; ++y)
        for (long x = 0; x < 5; ++x)
            image.SetPixelColor(x, y, RGB(BYTE(x * 50), BYTE(y * 60), 90));
    std::vector<BYTE> bytes;
    image.Encode(bytes, type);
    return std::string(bytes.begin(), bytes.end());
}

// A wrong or unknown extension still loads by detection, so a PNG named .jpg reports the PNG type.
// On failure the reported error shows which path ran: text named .bmp gets the BMP decoder's
// message, and text named .txt gets the detection's message.
TEST(ImageExTest, LoadByExtensionTriesTheNamedFormatThenDetects)
{
    lxtest::TempDir dir;
    struct Case {
        const char* name;
        std::string content;
        bool ok;
        DWORD type;
        const char* error;
    } cases[] = {
        {"picture.bmp", Encoded(CXIMAGE_FORMAT_BMP), true, CXIMAGE_FORMAT_BMP, ""},
        {"picture.xyz", Encoded(CXIMAGE_FORMAT_BMP), true, CXIMAGE_FORMAT_BMP, ""},
        {"png-named-as.jpg", Encoded(CXIMAGE_FORMAT_PNG), true, CXIMAGE_FORMAT_PNG, ""},
        {"jpeg-named-as.PNG", Encoded(CXIMAGE_FORMAT_JPG), true, CXIMAGE_FORMAT_JPG, ""},
        {"no-extension", Encoded(CXIMAGE_FORMAT_BMP), true, CXIMAGE_FORMAT_BMP, ""},
        {"text.bmp", "just some words", false, 0, "BMP: not a BMP file"},
        {"text.txt", "just some words", false, 0, "Decode: Unknown or wrong format"},
    };
    for (const auto& c : cases) {
        lxtest::WriteFile(dir / c.name, c.content);
        CImageEx image;
        // Streaming the case name labels which row failed.
        EXPECT_EQ(image.LoadByExtension(QString::fromStdString((dir / c.name).string())), c.ok) << c.name;
        if (c.ok)
            EXPECT_EQ(image.GetType(), c.type) << c.name;
        else
            EXPECT_STREQ(image.GetLastError(), c.error) << c.name;
    }
}

TEST(ImageExTest, ProbeThenLoadOnOneObject)
{
    lxtest::TempDir dir;
    const struct {
        const char* name;
        DWORD type;
    } cases[] = {{"p.tif", CXIMAGE_FORMAT_TIF}, {"p.bmp", CXIMAGE_FORMAT_BMP}, {"p.jpg", CXIMAGE_FORMAT_JPG},
                 {"p.png", CXIMAGE_FORMAT_PNG}};
    for (const auto& c : cases) {
        lxtest::WriteFile(dir / c.name, Encoded(c.type));
        const QString path = QString::fromStdString((dir / c.name).string());
        CImageEx image;
        // With escape 1 the load is expected to fill in width, height and depth while IsValid
        // stays false, so no pixels are held.
        image.SetEscape(1);
        ASSERT_TRUE(image.LoadByExtension(path)) << c.name << ": " << image.GetLastError();
        EXPECT_EQ(image.GetWidth(), 5u) << c.name;
        EXPECT_EQ(image.GetHeight(), 4u) << c.name;
        EXPECT_EQ(image.GetBpp(), 24) << c.name;
        EXPECT_FALSE(image.IsValid()) << c.name;
        // Clearing the escape and loading again on the same object must give a full picture, so
        // the header-only state does not block a second load.
        image.SetEscape(0);
        ASSERT_TRUE(image.LoadByExtension(path)) << c.name;
        EXPECT_TRUE(image.IsValid()) << c.name;
        EXPECT_EQ(image.GetType(), c.type) << c.name;
    }
}

// A new object holds no picture and has type 0, no cancel request, a progress step of 10, no
// progress callback and JPEG quality 90.
TEST(ImageExTest, StartsEmptyWithHooksAtRest)
{
    CImageEx image;
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(image.GetType(), 0u);
    EXPECT_EQ(image.bCancel, 0);
    EXPECT_EQ(image.nProgressStep, 10);
    EXPECT_EQ(image.pfnProgress, nullptr);
    EXPECT_EQ(image.GetJpegQuality(), 90);
}

} // namespace

/*
 * Builds JPEGs whose Exif block is made tag by tag with ExifBuilder, writes them to a temporary
 * folder and reads them back with ReadExifInfo, checking each parsed field against the value it
 * was given. Some fields are derived from two or more tags, or from the picture itself when no tag
 * holds them. The second test checks that a JPEG without a block, one whose block is cut short,
 * and a missing file each make ReadExifInfo return false.
 */
#include "platform/kit/ExifInfo.h"

#include "platform/kit/CxImage.h"
#include "support/ExifBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using lxtest::ExifBuilder;

// A blank 40 x 30 picture encoded as JPEG: the block is added to it, and its size is where
// info.width and info.height come from.
std::vector<BYTE> PlainJpeg()
{
    CxImage image;
    image.Create(40, 30, 24);
    std::vector<BYTE> bytes;
    image.Encode(bytes, CXIMAGE_FORMAT_JPG);
    return bytes;
}

TEST(ExifInfoTest, ReadsTheCameraTags)
{
    ExifBuilder b;
    // The trailing spaces are expected to be trimmed, as cameraMake reads "Maker".
    b.Text(EXIF_IFD_0, EXIF_TAG_MAKE, "Maker  ");
    b.Text(EXIF_IFD_0, EXIF_TAG_MODEL, "Model 7");
    b.Text(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, "2024:05:06 07:08:09");
    // The test divides each resolution by resolutionUnit and expects 254 and 127, so unit 3 turns
    // 100 and 50 into those figures, 2.54 times larger.
    b.Short(EXIF_IFD_0, EXIF_TAG_RESOLUTION_UNIT, 3);
    b.Rational(EXIF_IFD_0, EXIF_TAG_X_RESOLUTION, 100, 1);
    b.Rational(EXIF_IFD_0, EXIF_TAG_Y_RESOLUTION, 50, 1);
    b.Short(EXIF_IFD_0, EXIF_TAG_ORIENTATION, 6);
    // Only the lowest bit of the flash value is expected in flashUsed: 0x19 is odd, so it reads 1.
    b.Short(EXIF_IFD_EXIF, EXIF_TAG_FLASH, 0x19);
    b.Rational(EXIF_IFD_EXIF, EXIF_TAG_FOCAL_LENGTH, 355, 10);
    b.Rational(EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME, 1, 250);
    b.Rational(EXIF_IFD_EXIF, EXIF_TAG_FNUMBER, 28, 10);
    // A distance of all ones over 1 is expected to come back negative, the mark for infinity.
    b.Rational(EXIF_IFD_EXIF, EXIF_TAG_SUBJECT_DISTANCE, 0xFFFFFFFF, 1);
    b.Short(EXIF_IFD_EXIF, EXIF_TAG_ISO_SPEED_RATINGS, 400);
    b.Short(EXIF_IFD_EXIF, EXIF_TAG_LIGHT_SOURCE, 2);
    b.Short(EXIF_IFD_EXIF, EXIF_TAG_METERING_MODE, 5);
    b.Short(EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_PROGRAM, 3);
    // With unit 4, the 40 pixel columns of the picture at 40 per unit give ccdWidth 1.0.
    b.Rational(EXIF_IFD_EXIF, EXIF_TAG_FOCAL_PLANE_X_RESOLUTION, 40, 1);
    b.Short(EXIF_IFD_EXIF, EXIF_TAG_FOCAL_PLANE_RESOLUTION_UNIT, 4);

    lxtest::TempDir dir;
    lxtest::WriteFile(dir / "camera.jpg", b.Jpeg(PlainJpeg()));
    ExifInfo info;
    ASSERT_TRUE(ReadExifInfo(dir / "camera.jpg", info));
    EXPECT_EQ(info.cameraMake, "Maker");
    EXPECT_EQ(info.cameraModel, "Model 7");
    EXPECT_EQ(info.dateTime, "2024:05:06 07:08:09");
    EXPECT_EQ(info.width, 40) << "from the picture when the tags lack it";
    EXPECT_EQ(info.height, 30);
    EXPECT_NEAR(info.xResolution / info.resolutionUnit, 254.0, 0.01);
    EXPECT_NEAR(info.yResolution / info.resolutionUnit, 127.0, 0.01);
    EXPECT_EQ(info.orientation, 6);
    EXPECT_EQ(info.flashUsed, 1);
    EXPECT_FLOAT_EQ(info.focalLength, 35.5f);
    EXPECT_FLOAT_EQ(info.exposureTime, 0.004f);
    EXPECT_FLOAT_EQ(info.apertureFNumber, 2.8f);
    EXPECT_LT(info.distance, 0) << "infinity";
    EXPECT_EQ(info.isoEquivalent, 400);
    EXPECT_EQ(info.whiteBalance, 2);
    EXPECT_EQ(info.meteringMode, 5);
    EXPECT_EQ(info.exposureProgram, 3);
    EXPECT_FLOAT_EQ(info.ccdWidth, 1.0f) << "40 pixels at 40 per mm";
    CxImage picture;
    EXPECT_TRUE(picture.Load(dir / "camera.jpg", CXIMAGE_FORMAT_JPG)) << "the block does not disturb decoding";
}

TEST(ExifInfoTest, NoBlockOrNoFile)
{
    lxtest::TempDir dir;
    const auto plain = PlainJpeg();
    lxtest::WriteFile(dir / "plain.jpg", std::string(plain.begin(), plain.end()));
    // A JPEG start and an APP1 marker whose length claims 0x40 bytes, though only the "Exif" text
    // follows.
    lxtest::WriteFile(dir / "cut.jpg", "\xFF\xD8\xFF\xE1\x00\x40" "Exif");
    ExifInfo info;
    EXPECT_FALSE(ReadExifInfo(dir / "plain.jpg", info));
    EXPECT_FALSE(ReadExifInfo(dir / "cut.jpg", info));
    EXPECT_FALSE(ReadExifInfo(dir / "missing.jpg", info));
}

} // namespace

#include "platform/kit/ExifInfo.h"

#include "platform/kit/CxImage.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <libexif/exif-data.h>

namespace {

// Builds an EXIF block with libexif and puts it into a JPEG file as its APP1 segment.
class ExifBuilder {
public:
    ExifBuilder() : m_data(exif_data_new())
    {
        exif_data_set_byte_order(m_data, EXIF_BYTE_ORDER_INTEL);
        exif_data_unset_option(m_data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    }
    ~ExifBuilder() { exif_data_unref(m_data); }

    void Text(ExifIfd ifd, ExifTag tag, const char* text)
    {
        ExifEntry* e = Add(ifd, tag, EXIF_FORMAT_ASCII, std::strlen(text) + 1);
        std::memcpy(e->data, text, e->size);
    }
    void Short(ExifIfd ifd, ExifTag tag, ExifShort v) { exif_set_short(Add(ifd, tag, EXIF_FORMAT_SHORT, 1)->data, Order(), v); }
    void Rational(ExifIfd ifd, ExifTag tag, ExifLong num, ExifLong den)
    {
        exif_set_rational(Add(ifd, tag, EXIF_FORMAT_RATIONAL, 1)->data, Order(), ExifRational{num, den});
    }

    std::string Jpeg(const std::vector<BYTE>& jpeg)
    {
        unsigned char* block = nullptr;
        unsigned int size = 0;
        exif_data_save_data(m_data, &block, &size);
        std::string out(jpeg.begin(), jpeg.begin() + 2);
        out += "\xFF\xE1";
        out += char((size + 2) >> 8);
        out += char((size + 2) & 0xFF);
        out.append(reinterpret_cast<const char*>(block), size);
        out.append(jpeg.begin() + 2, jpeg.end());
        std::free(block);
        return out;
    }

private:
    ExifByteOrder Order() const { return exif_data_get_byte_order(m_data); }
    ExifEntry* Add(ExifIfd ifd, ExifTag tag, ExifFormat format, unsigned long components)
    {
        ExifEntry* e = exif_entry_new();
        e->tag = tag;
        e->format = format;
        e->components = components;
        e->size = static_cast<unsigned int>(exif_format_get_size(format) * components);
        e->data = static_cast<unsigned char*>(std::calloc(1, e->size));
        exif_content_add_entry(m_data->ifd[ifd], e);
        exif_entry_unref(e);
        return e;
    }
    ExifData* m_data;
};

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
    b.Text(EXIF_IFD_0, EXIF_TAG_MAKE, "Maker  ");
    b.Text(EXIF_IFD_0, EXIF_TAG_MODEL, "Model 7");
    b.Text(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, "2024:05:06 07:08:09");
    b.Short(EXIF_IFD_0, EXIF_TAG_RESOLUTION_UNIT, 3);
    b.Rational(EXIF_IFD_0, EXIF_TAG_X_RESOLUTION, 100, 1);
    b.Rational(EXIF_IFD_0, EXIF_TAG_Y_RESOLUTION, 50, 1);
    b.Short(EXIF_IFD_0, EXIF_TAG_ORIENTATION, 6);
    b.Short(EXIF_IFD_EXIF, EXIF_TAG_FLASH, 0x19);
    b.Rational(EXIF_IFD_EXIF, EXIF_TAG_FOCAL_LENGTH, 355, 10);
    b.Rational(EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME, 1, 250);
    b.Rational(EXIF_IFD_EXIF, EXIF_TAG_FNUMBER, 28, 10);
    b.Rational(EXIF_IFD_EXIF, EXIF_TAG_SUBJECT_DISTANCE, 0xFFFFFFFF, 1);
    b.Short(EXIF_IFD_EXIF, EXIF_TAG_ISO_SPEED_RATINGS, 400);
    b.Short(EXIF_IFD_EXIF, EXIF_TAG_LIGHT_SOURCE, 2);
    b.Short(EXIF_IFD_EXIF, EXIF_TAG_METERING_MODE, 5);
    b.Short(EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_PROGRAM, 3);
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
    lxtest::WriteFile(dir / "cut.jpg", "\xFF\xD8\xFF\xE1\x00\x40" "Exif");
    ExifInfo info;
    EXPECT_FALSE(ReadExifInfo(dir / "plain.jpg", info));
    EXPECT_FALSE(ReadExifInfo(dir / "cut.jpg", info));
    EXPECT_FALSE(ReadExifInfo(dir / "missing.jpg", info));
}

} // namespace

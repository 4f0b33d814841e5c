/*
 * Checks CFilePropertiesDlg in three ways: the static SizeText formatter, the static ExifRows
 * table builder, and the dialog itself built from a CFileItem record. Helpers read the dialog
 * back: ListRows reads the details list, and Field reads a line edit by its control id. Encoded
 * and Record produce the inputs the way the program would, as a blank encoded image and as a
 * record filled from the shell and the disk. The dialog test writes a JPEG with camera data, a
 * plain JPEG and a PNG into a temporary folder. It checks which rows each file gets, including
 * after its file is removed and for a null record.
 */
#include "appcore/FilePropertiesDlg.h"

#include "platform/framework/DataExchange.h"
#include "platform/framework/ListCtrl.h"
#include "platform/kit/CxImage.h"
#include "platform/kit/ExifInfo.h"
#include "platform/shell/ShellInfo.h"
#include "records/FileItem.h"
#include "support/ExifBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

namespace {

using Rows = QList<QPair<QString, QString>>;

// Reads the details list row by row, pairing column 0 (name) with column 1 (value) in list order,
// so a whole table compares in one expectation.
Rows ListRows(const CFilePropertiesDlg& dialog)
{
    Rows rows;
    for (int i = 0; i < dialog.m_wndDetails->GetItemCount(); ++i)
        rows.append({dialog.m_wndDetails->GetItemText(i, 0), dialog.m_wndDetails->GetItemText(i, 1)});
    return rows;
}

// An absent control yields "<missing>" instead of dereferencing null, so a wrong id fails the
// comparison rather than crashing the test.
QString Field(const CFilePropertiesDlg& dialog, int id)
{
    auto* edit = FindDlgItem<QLineEdit>(&dialog, id);
    return edit ? edit->text() : QStringLiteral("<missing>");
}

// The pixels stay blank; only the size, depth and container format matter to the dialog, which
// reads dimensions and depth back.
std::vector<BYTE> Encoded(DWORD format, int width, int height, int bpp)
{
    CxImage image;
    image.Create(width, height, bpp);
    std::vector<BYTE> bytes;
    image.Encode(bytes, format);
    return bytes;
}

// A record as the browser list makes it.
CFileItem Record(const std::filesystem::path& path, BYTE format)
{
    CFileItem item;
    item.m_strPath = QString::fromStdString(path.string());
    item.m_strName = QString::fromStdString(path.filename().string());
    item.m_strType = GetShellTypeName(item.m_strPath);
    item.m_nIcon = GetShellIconIndex(item.m_strPath);
    item.m_nFormat = format;
    // Fills the facts read from disk; the dialog test later compares m_nSize, m_strCreated and
    // m_strModified with the dialog's fields, and expects the recorded dimensions and depth to
    // survive removal of the file.
    ReadFileItemInfo(item.m_strPath, &item);
    return item;
}

TEST(FilePropertiesDlgTest, SizeTexts)
{
    const struct {
        std::int64_t bytes;
        const char* text;
    } cases[] = {{0, "0 Bytes"},           {1023, "1023 Bytes"},         {1024, "1.00 KB"},
                 {1536, "1.50 KB"},        {1048575, "1024.00 KB"},      {1048576, "1.00 MB"},
                 {5368709120, "5120.00 MB"}};
    // Units switch at exact powers of 1024: 1023 stays in bytes, 1024 is 1.00 KB, and 1048575 (one
    // byte short of 1 MiB) still shows KB as 1024.00. 5368709120 (5 GiB) shows 5120.00 MB, so MB
    // is the largest unit.
    for (const auto& c : cases)
        EXPECT_EQ(CFilePropertiesDlg::SizeText(c.bytes), c.text) << c.bytes;
}

TEST(FilePropertiesDlgTest, CameraRows)
{
    ExifInfo info;
    info.width = 640;
    info.height = 480;
    // With only the size set, the table still gets a Flash row, showing "Not Used" for a zero
    // flashUsed.
    EXPECT_EQ(CFilePropertiesDlg::ExifRows(info), (Rows{{"Dimensions", "640 x 480"}, {"Flash", "Not Used"}}));

    info.cameraMake = "Maker";
    info.cameraModel = "M1";
    info.dateTime = "2026:12:14 10:00:00";
    // The resolution unit is multiplied out: 100 / (1 / 2.54) = 254.0 dpi. The Y resolution of 0
    // gets no row of its own.
    info.resolutionUnit = 1.0f / 2.54f;
    info.xResolution = 100;
    info.yResolution = 0;
    info.orientation = 6;
    info.flashUsed = 1;
    info.focalLength = 5.8f;
    info.ccdWidth = 5.27f;
    // 0.004 s is shown with its reciprocal: 1 / 0.004 = 250, giving "(1/250)".
    info.exposureTime = 0.004f;
    info.brightness = -1.5f;
    info.apertureFNumber = 2.8f;
    // A negative distance shows as "Infinite". ISO 8 comes out as " 8" with a leading blank.
    // Metering mode 1 keeps its row but with an empty value.
    info.distance = -1;
    info.isoEquivalent = 8;
    info.whiteBalance = 9;
    info.meteringMode = 1;
    info.exposureProgram = 3;
    EXPECT_EQ(CFilePropertiesDlg::ExifRows(info),
              (Rows{{"Camera Make", "Maker"},
                    {"Camera Model", "M1"},
                    {"Camera Date", "2026:12:14 10:00:00"},
                    {"Dimensions", "640 x 480"},
                    {"X Resolution (dpi)", "254.0"},
                    {"Orientation", "6"},
                    {"Flash", "Used"},
                    {"Focal Length", "5.8 mm"},
                    {"CCD Width", "5.27 mm"},
                    {"Exposure Time", "0.004 s (1/250)"},
                    {"Brightness", "-1.500"},
                    {"Aperture", "f/2.8"},
                    {"Distance", "Infinite"},
                    {"ISO", " 8"},
                    {"White Balance", "Cloudy"},
                    {"Metering Mode", ""},
                    {"Exposure", "Aperture Priority (semi-auto)"}}));

    // Long exposures have no fraction; the other value tables.
    const struct {
        float exposure;
        int whiteBalance, metering, program;
        const char* exposureText;
        const char* whiteText;
        const char* meteringText;
        const char* programText;
    } cases[] = {{0.5f, 1, 2, 2, "0.500 s (1/2)", "Sunny", "Center weight", "Program (auto)"},
                 {0.6f, 2, 3, 4, "0.600 s", "Fluorescent", "Spot", "Shutter Priority (semi-auto)"},
                 {2.0f, 3, 5, 7, "2.000 s", "Incandescent", "Matrix", ""}};
    for (const auto& c : cases) {
        info.exposureTime = c.exposure;
        info.whiteBalance = c.whiteBalance;
        info.meteringMode = c.metering;
        info.exposureProgram = c.program;
        const Rows rows = CFilePropertiesDlg::ExifRows(info);
        auto value = [&rows](const char* name) {
            for (const auto& [n, v] : rows) {
                if (n == name)
                    return v;
            }
            return QStringLiteral("<none>");
        };
        // Of the three exposures, only 0.5 gets a fraction ("1/2"); 0.6 and 2.0 show the seconds
        // alone.
        EXPECT_EQ(value("Exposure Time"), c.exposureText);
        EXPECT_EQ(value("White Balance"), c.whiteText);
        EXPECT_EQ(value("Metering Mode"), c.meteringText);
        EXPECT_EQ(value("Exposure"), c.programText);
    }
}

// A JPEG with camera data shows it; a PNG, and a JPEG without camera data or gone from disk,
// show the record's dimensions and depth.
TEST(FilePropertiesDlgTest, DialogFieldsForFiles)
{
    lxtest::TempDir dir;
    lxtest::ExifBuilder exif;
    // Only make, orientation and exposure are written, so the dialog's rows show which EXIF fields
    // it lists when present.
    exif.Text(EXIF_IFD_0, EXIF_TAG_MAKE, "Lumrix Test Camera");
    exif.Short(EXIF_IFD_0, EXIF_TAG_ORIENTATION, 6);
    exif.Rational(EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME, 1, 250);
    const std::vector<BYTE> jpeg = Encoded(CXIMAGE_FORMAT_JPG, 40, 30, 24);
    lxtest::WriteFile(dir / "camera photo.jpg", exif.Jpeg(jpeg));
    // Same JPEG bytes without the EXIF block, so the only difference from the camera photo is the
    // missing camera data.
    lxtest::WriteFile(dir / "plain.jpg", std::string(jpeg.begin(), jpeg.end()));
    const std::vector<BYTE> png = Encoded(CXIMAGE_FORMAT_PNG, 17, 9, 8);
    lxtest::WriteFile(dir / "chart.png", std::string(png.begin(), png.end()));

    const CFileItem camera = Record(dir / "camera photo.jpg", CXIMAGE_FORMAT_JPG);
    {
        CFilePropertiesDlg dialog(&camera, nullptr);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("属性"));
        // The ids are the dialog's line-edit controls; each is compared with the record field the
        // dialog should copy into it.
        EXPECT_EQ(Field(dialog, 1129), "camera photo.jpg");
        EXPECT_EQ(Field(dialog, 1201), camera.m_strType);
        EXPECT_EQ(Field(dialog, 1202), camera.m_strPath);
        EXPECT_EQ(Field(dialog, 1203), CFilePropertiesDlg::SizeText(camera.m_nSize));
        EXPECT_EQ(Field(dialog, 1204), camera.m_strCreated);
        EXPECT_EQ(Field(dialog, 1205), camera.m_strModified);
        EXPECT_FALSE(dialog.m_wndIcon->pixmap().isNull());
        EXPECT_EQ(dialog.m_wndDetails->GetColumnWidth(0), 150);
        EXPECT_EQ(dialog.m_wndDetails->GetColumnWidth(1), 200);
        // Dimensions come from the 40 x 30 image and Flash is listed although no flash tag was
        // written; no Color Depth row appears when camera data is shown.
        EXPECT_EQ(ListRows(dialog), (Rows{{"Camera Make", "Lumrix Test Camera"},
                                          {"Dimensions", "40 x 30"},
                                          {"Orientation", "6"},
                                          {"Flash", "Not Used"},
                                          {"Exposure Time", "0.004 s (1/250)"}}));
    }

    const Rows recordFacts24{{"Dimensions", "40 x 30"}, {"Color Depth", "24"}};
    const struct {
        const char* file;
        BYTE format;
        bool removeFirst;
        Rows rows;
    } cases[] = {{"chart.png", CXIMAGE_FORMAT_PNG, false, {{"Dimensions", "17 x 9"}, {"Color Depth", "8"}}},
                 {"plain.jpg", CXIMAGE_FORMAT_JPG, false, recordFacts24},
                 {"camera photo.jpg", CXIMAGE_FORMAT_JPG, true, recordFacts24}};
    for (const auto& c : cases) {
        const CFileItem item = Record(dir / c.file, c.format);
        // Removing the file after Record leaves only what the record holds, so the camera photo
        // falls back to the recorded 40 x 30 and depth 24 instead of its EXIF rows.
        if (c.removeFirst)
            std::filesystem::remove(dir / c.file);
        CFilePropertiesDlg dialog(&item, nullptr);
        EXPECT_EQ(ListRows(dialog), c.rows) << c.file;
        EXPECT_EQ(Field(dialog, 1129), c.file);
    }

    // A null record builds a dialog with no detail rows and an empty name field.
    CFilePropertiesDlg empty(nullptr, nullptr);
    EXPECT_EQ(empty.m_wndDetails->GetItemCount(), 0);
    EXPECT_EQ(Field(empty, 1129), "");
}

} // namespace

/*
 * Checks how print texts have their <...> fields filled in. ExpandFileFields takes the text, a
 * file path and a loaded CxImage: file fields come from the path's name and, for the date, from
 * the file on disk, while picture fields come from the image. ExpandPageFields fills only page
 * number and count. Unknown or unfillable fields are left as written.
 */
#include "print/PrintFields.h"
#include "support/TempDir.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// One file-field case: the file name, the text with fields and the exact text expected back.
struct FileFieldCase {
    const char* fileName;
    const char* text;
    const char* expected;
};

TEST(PrintFieldsTest, FileFieldsAreFilledFromNameAndPicture)
{
    CxImage image;
    // A blank 600 by 400, 24-bit image is enough: the picture fields read only its size and depth,
    // never its pixels.
    ASSERT_TRUE(image.Create(600, 400, 24));
    // Worked traces. "archive.tar.gz" shows that the title drops only the last extension, giving
    // "archive.tar", and the type is that extension upper-cased, "GZ". "README" has no extension,
    // so the type is empty. "scan.Tif" shows that case is raised, and "<ImageBpp>" gives the
    // image's 24.
    const FileFieldCase cases[] = {
        {"photo.jpg", "<FileName>|<ImageWidth>x<ImageHeight>|<ImageType>", "photo.jpg|600x400|JPG"},
        {"photo.jpg", "<FileName> <FileName>", "photo.jpg photo.jpg"},
        {"archive.tar.gz", "<FileTitle>/<ImageType>", "archive.tar/GZ"},
        {"README", "[<FileTitle>][<ImageType>]", "[README][]"},
        {"scan.Tif", "<ImageBpp> bit <ImageType>", "24 bit TIF"},
        {"a.png", "no fields", "no fields"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A folder that cannot exist, so these fields come from the name alone and nothing reads
        // the disk.
        const QString path = QStringLiteral("/no/such/folder/") + QString::fromUtf8(c.fileName);
        EXPECT_EQ(ExpandFileFields(QString::fromUtf8(c.text), path, image).toStdString(), c.expected);
    }
}

TEST(PrintFieldsTest, FileDateIsFilledOnlyForFilesThatExist)
{
    CxImage image;
    lxtest::TempDir dir;
    // The file only has to exist for its date to be read; its two bytes are not a picture.
    lxtest::WriteFile(dir.path() / "picture.bmp", "BM");
    const QString folder = QString::fromStdString(dir.path().string());
    const QString path = folder + QStringLiteral("/picture.bmp");
    const QString filled = ExpandFileFields(QStringLiteral("(<FileDate>)"), path, image);
    // The date comes out as three two-digit groups split by '/', with the parentheses around it
    // kept.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\(\\d\\d/\\d\\d/\\d\\d\\)$")).match(filled).hasMatch())
        << filled.toStdString();
    // For a missing file the date field is left untouched rather than filled with an empty or
    // made-up date.
    EXPECT_EQ(ExpandFileFields(QStringLiteral("<FileDate>"), folder + QStringLiteral("/gone.bmp"), image),
              QStringLiteral("<FileDate>"));
}

TEST(PrintFieldsTest, PageFieldsAreFilledEverywhere)
{
    // The numbers are put in as given, even a page number above the count ("3/2"); any check
    // belongs to the caller.
    EXPECT_EQ(ExpandPageFields(QStringLiteral("<PageNumber>/<PageCount>"), 3, 2), QStringLiteral("3/2"));
    // Repeated fields are all filled, while file fields such as <FileName> are left for
    // ExpandFileFields.
    EXPECT_EQ(ExpandPageFields(QStringLiteral("<PageNumber><PageNumber> <FileName>"), 12, 40),
              QStringLiteral("1212 <FileName>"));
}

} // namespace

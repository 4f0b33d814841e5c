/*
 * Checks the file record: its defaults and what CopyFrom carries over, the size and resolution
 * texts, how ReadFileItemInfo fills a record from a picture's header and the file's status, the
 * text FormatFileTime gives for a time, and that ReadFileStatus answers only for regular files.
 * Tests that touch files build their own in a temporary folder, and the probe cases include a
 * non-picture, a named pipe, a missing file and headers far from the file's start.
 */
#include "records/FileItem.h"

#include "browser/core/ThumbTestImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <sys/stat.h>

namespace {

TEST(FileItemTest, NewRecordAndCopyRules)
{
    CFileItem item;
    EXPECT_EQ(item.m_bCut, 0);
    EXPECT_EQ(item.m_nFormat, 0);
    EXPECT_EQ(item.m_nBpp, 8);
    EXPECT_EQ(item.m_nFrames, 0);
    EXPECT_FALSE(item.m_thumb.IsValid());

    // Every field set here differs from a new record, so the checks on the copy show which fields
    // CopyFrom carries over. The size 3000000000 needs more than 32 bits.
    item.m_bCut = 1;
    item.m_bThumbReady = 1;
    item.m_nSize = 3000000000LL;
    item.m_strPath = "/pictures/a b .jpg";
    item.m_nThumbWidth = 40;
    ASSERT_TRUE(item.m_thumb.Create(4, 3, 24));
    item.m_thumb.SetPixelColor(1, 1, RGBQUAD{1, 2, 3, 0});

    CFileItem copy;
    copy.CopyFrom(item);
    // m_bCut is not carried over: the copy keeps 0 although the source has 1.
    EXPECT_EQ(copy.m_bCut, 0);
    EXPECT_EQ(copy.m_bThumbReady, 1);
    EXPECT_EQ(copy.m_nSize, 3000000000LL);
    EXPECT_EQ(copy.m_strPath, item.m_strPath);
    EXPECT_EQ(copy.m_nThumbWidth, 40);
    ASSERT_TRUE(copy.m_thumb.IsValid());
    // The copy's pixels are its own.
    item.m_thumb.SetPixelColor(1, 1, RGBQUAD{9, 9, 9, 0});
    // The copy's red still reads 3 after the source's pixel was changed to 9.
    EXPECT_EQ(copy.m_thumb.GetPixelColor(1, 1).rgbRed, 3);
}

TEST(FileItemTest, SizeAndResolutionTexts)
{
    struct Case {
        std::int64_t size;
        const char* column;
        const char* tip;
    };
    const Case cases[] = {
        {0, "0 Bytes", "0 Bytes"},
        {1023, "1023 Bytes", "1023 Bytes"},
        {1024, "1.00 KB", "1.00 KB"},
        {1048575, "1024.00 KB", "1024.00 KB"},
        {1048576, "1.00 MBs", "1.00 MB"},
        {2000000, "1.91 MBs", "1.91 MB"},
        {3000000000LL, "2861.02 MBs", "2861.02 MB"},
    };
    // Below 1024 bytes the count is exact. From 1024 it is shown in KB with two decimals, so
    // 1048575 gives 1023.999, which rounds to 1024.00 KB. From 1048576 it is shown in MB with the
    // unit the caller passes, so 2000000 / 1048576 = 1.907 gives 1.91.
    for (const Case& c : cases) {
        EXPECT_EQ(FileSizeText(c.size, "MBs"), QString(c.column)) << c.size;
        EXPECT_EQ(FileSizeText(c.size, "MB"), QString(c.tip)) << c.size;
    }
    CFileItem item;
    item.m_nWidth = 1600;
    item.m_nHeight = 1200;
    item.m_nBpp = 24;
    EXPECT_EQ(ResolutionText(item), "1600 x 1200 x 24");
}

TEST(FileItemTest, ReadFileItemInfoProbesHeadersAndStatus)
{
    lxtest::TempDir dir;
    ASSERT_TRUE(lxtest::WritePicture(dir / "big.jpg", 1600, 1200, RGBQUAD{0, 0, 255, 0}));
    ASSERT_TRUE(lxtest::WritePicture(dir / "small.png", 30, 20, RGBQUAD{0, 255, 0, 0}));
    lxtest::WriteFile(dir / "notes.jpg", "not a picture at all");
    ASSERT_EQ(mkfifo((dir / "pipe.jpg").c_str(), 0600), 0);
    // Headers beyond the start the probe reads first: a JPEG whose frame header follows
    // 120 KB of comments, and a BMP larger than that start.
    ASSERT_TRUE(lxtest::WritePicture(dir / "far.jpg", 640, 480, RGBQUAD{0, 0, 255, 0}));
    std::string far = lxtest::ReadFile(dir / "far.jpg");
    // Each block is 4 header bytes plus 59998 filler bytes, 60002 in all. Two blocks inserted
    // after the file's first two bytes move the frame header past 120000 bytes.
    const std::string comment = std::string("\xFF\xFE\xEA\x60", 4) + std::string(60000 - 2, 'c');
    far.insert(2, comment + comment);
    lxtest::WriteFile(dir / "far.jpg", far);
    // At 24 bits, 300 by 300 pixels take 270000 bytes, which is more than the start the probe
    // reads first.
    ASSERT_TRUE(lxtest::WritePicture(dir / "wide.bmp", 300, 300, RGBQUAD{9, 9, 9, 0}));

    struct Case {
        const char* name;
        BYTE format;
        int result;
        int width, height, bpp, frames;
    };
    const Case cases[] = {
        {"big.jpg", CXIMAGE_FORMAT_JPG, 1, 1600, 1200, 24, 1},
        {"small.png", CXIMAGE_FORMAT_PNG, 1, 30, 20, 24, 1},
        {"far.jpg", CXIMAGE_FORMAT_JPG, 1, 640, 480, 24, 1},
        {"wide.bmp", CXIMAGE_FORMAT_BMP, 1, 300, 300, 24, 1},
        {"notes.jpg", CXIMAGE_FORMAT_JPG, 1, 0, 0, 0, 1},
        {"pipe.jpg", CXIMAGE_FORMAT_JPG, 0, 0, 0, 0, 1},   // never opened, so never blocks
        {"missing.jpg", CXIMAGE_FORMAT_JPG, 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        // Each case uses a fresh record whose m_nFormat is set before the probe runs.
        CFileItem item;
        item.m_nFormat = c.format;
        const QString path = QString::fromStdString((dir / c.name).string());
        // A file that exists yields 1 even when it holds no picture: notes.jpg gets zero width,
        // height and bpp. The pipe and the missing file yield 0. Every case ends with one frame
        // and a bpp other than the default 8.
        EXPECT_EQ(ReadFileItemInfo(path, &item), c.result) << c.name;
        EXPECT_EQ(item.m_nWidth, c.width) << c.name;
        EXPECT_EQ(item.m_nHeight, c.height) << c.name;
        EXPECT_EQ(item.m_nBpp, c.bpp) << c.name;
        EXPECT_EQ(item.m_nFrames, c.frames) << c.name;
        // Only successful reads are checked for size and times, which must match stat of the same
        // path.
        if (c.result) {
            struct stat st{};
            ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0);
            EXPECT_EQ(item.m_nSize, st.st_size) << c.name;
            EXPECT_EQ(item.m_strModified, FormatFileTime(st.st_mtime)) << c.name;
            EXPECT_FALSE(item.m_strCreated.isEmpty());
        }
    }
    // A missing path with a null record gives 0.
    EXPECT_EQ(ReadFileItemInfo("/nonexistent", nullptr), 0);
}

TEST(FileItemTest, DateTextIsEnglishWithoutLineBreak)
{
    const QByteArray zone = qgetenv("TZ");
    // The expected texts are UTC times, so the zone is fixed before formatting and restored
    // afterwards.
    qputenv("TZ", "UTC");
    tzset();
    struct Case {
        std::int64_t t;
        const char* text;
    };
    const Case cases[] = {
        {0, "Thu Jan  1 00:00:00 1970"},
        {1796642401, "Mon Dec  7 11:20:01 2026"},
        {4102444800LL, "Fri Jan  1 00:00:00 2100"},   // beyond 32-bit seconds
    };
    // A day below 10 is padded with a space, as in "Jan  1", and no newline ends the text.
    // 4102444800 is larger than 2147483647, the largest signed 32-bit value.
    for (const Case& c : cases)
        EXPECT_EQ(FormatFileTime(c.t), QString(c.text)) << c.t;
    qputenv("TZ", zone);   // the zone the test main set up, which the other tests' threads read
    tzset();
}

TEST(FileItemTest, OnlyRegularFilesHaveAStatus)
{
    lxtest::TempDir dir;
    lxtest::WriteFile(dir / "a.bmp", std::string(1500, 'x'));
    FileStatus status;
    // A regular file reports its size and nonzero creation and modification times.
    ASSERT_TRUE(ReadFileStatus(QByteArray::fromStdString((dir / "a.bmp").string()), status));
    EXPECT_EQ(status.size, 1500);
    EXPECT_GT(status.created, 0);
    EXPECT_GT(status.modified, 0);
    // A folder and a missing path both give false.
    EXPECT_FALSE(ReadFileStatus(QByteArray::fromStdString(dir.path().string()), status));
    EXPECT_FALSE(ReadFileStatus(QByteArray::fromStdString((dir / "missing.bmp").string()), status));
}

} // namespace

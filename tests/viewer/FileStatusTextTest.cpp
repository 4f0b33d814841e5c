/*
 * Checks the helpers that turn a file's size and time into status text and read them from disk.
 * FileSizeText changes units at 1024 and 1048576 bytes, with two decimals. ReadFileStatus succeeds
 * only for an existing regular file.
 */
#include "viewer/FileStatusText.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// 1048575 bytes stays in KB as 1024.00 because MB starts at 1048576, and 5.50 MB is 5 * 1048576 +
// 524288 bytes.
TEST(FileStatusTextTest, SizeUnitsAtTheirEdges)
{
    struct Case {
        qint64 size;
        const char* text;
    } cases[] = {
        {0, "0 Bytes"},          {1023, "1023 Bytes"},     {1024, "1.00 KB"},
        {1048575, "1024.00 KB"}, {1048576, "1.00 MB"},     {5 * 1048576 + 524288, "5.50 MB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileSizeText(c.size), QString::fromLatin1(c.text)) << c.size;
}

TEST(FileStatusTextTest, OnlyRegularFilesHaveAStatus)
{
    lxtest::TempDir dir;
    lxtest::WriteFile(dir / "a.bmp", std::string(1500, 'x'));
    qint64 size = 0;
    std::time_t created = 0;
    ASSERT_TRUE(ReadFileStatus(QString::fromStdString((dir / "a.bmp").string()), size, created));
    EXPECT_EQ(size, 1500);
    EXPECT_GT(created, 0);
    EXPECT_FALSE(ReadFileStatus(QString::fromStdString(dir.path().string()), size, created));
    EXPECT_FALSE(ReadFileStatus(QString::fromStdString((dir / "missing.bmp").string()), size, created));
    // 24 characters as ctime writes them, without the line feed.
    EXPECT_EQ(FileDateText(created).size(), 24);
}

}   // namespace

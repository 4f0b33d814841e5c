// Reading picture files: regular files only, never blocking on a pipe, chunks that a cancel
// byte ends, and a file that shrinks under the read failing with a text.
#include "platform/kit/FileReader.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A FIFO would block an open for reading until a writer came, so it must be refused with a text.
// An empty name joins to the folder itself, which is also not a regular file.
TEST(FileReaderTest, OpensOnlyRegularFilesWithoutBlocking)
{
    lxtest::TempDir dir;
    lxtest::WriteFile(dir / "a.bmp", "BM1234");
    ASSERT_EQ(::mkfifo((dir / "pipe.bmp").c_str(), 0600), 0);
    struct Case {
        const char* name;
        bool ok;
        const char* error;
    } cases[] = {
        {"a.bmp", true, ""},
        {"pipe.bmp", false, "Can't open file for reading: not a regular file"},
        {"missing.bmp", false, "Can't open file for reading: No such file or directory"},
        {"", false, "Can't open file for reading: not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileReader file;
        EXPECT_EQ(file.Open(dir / c.name), c.ok);
        EXPECT_EQ(file.Error(), c.error);
    }
}

TEST(FileReaderTest, FileThatShrinksWhileReadFailsWithAText)
{
    lxtest::TempDir dir;
    lxtest::WriteFile(dir / "a.png", std::string(3 * FileReader::kChunkBytes, 'x'));
    FileReader file;
    ASSERT_TRUE(file.Open(dir / "a.png"));
    // The file shrinks to one chunk and 5 bytes after Open, so reading the three chunks its
    // opening promised must fail with a text.
    ASSERT_EQ(::truncate((dir / "a.png").c_str(), FileReader::kChunkBytes + 5), 0);
    std::vector<BYTE> bytes;
    EXPECT_FALSE(file.ReadAll(bytes));
    EXPECT_EQ(file.Error(), "Can't read file: it ended early (changed while being read)");
}

TEST(FileReaderTest, CancelByteEndsTheReadBeforeTheNextChunk)
{
    lxtest::TempDir dir;
    lxtest::WriteFile(dir / "a.png", std::string(2 * FileReader::kChunkBytes, 'x'));
    // The cancel byte starts set, so the read stops before its first chunk.
    std::atomic<BYTE> cancel{1};
    FileReader file(&cancel);
    ASSERT_TRUE(file.Open(dir / "a.png"));
    std::vector<BYTE> bytes;
    EXPECT_FALSE(file.ReadAll(bytes));
    EXPECT_EQ(file.Error(), "Decode: cancelled");
    // Once the byte is cleared, the same reader reads both chunks in full.
    cancel = 0;
    EXPECT_TRUE(file.ReadAll(bytes));
    EXPECT_EQ(bytes.size(), 2 * FileReader::kChunkBytes);
}

TEST(FileReaderTest, PrefixIsCutToTheFile)
{
    lxtest::TempDir dir;
    lxtest::WriteFile(dir / "a.png", "0123456789");
    FileReader file;
    ASSERT_TRUE(file.Open(dir / "a.png"));
    std::vector<BYTE> bytes;
    ASSERT_TRUE(file.ReadPrefix(4, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123");
    // Asking for more than the file holds gives all 10 bytes and succeeds.
    ASSERT_TRUE(file.ReadPrefix(100, bytes));
    EXPECT_EQ(bytes.size(), 10u);
    BYTE tail[4];
    // From offset 8, only 2 of the 4 bytes exist, and that must fail.
    EXPECT_FALSE(file.ReadAt(8, 4, tail)) << "a range past the end";
}

} // namespace

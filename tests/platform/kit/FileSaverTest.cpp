// Saving over files that are protected, linked, in a closed folder or on a full disk: the
// right outcome, and a message that names the cause and the file.
#include "platform/kit/FileSaver.h"
#include "platform/kit/codecs/ImageCodec.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::vector<BYTE> kNewBytes(3000, 'n');

ino_t Inode(const std::filesystem::path& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::string Contents(const std::vector<BYTE>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TEST(FileSaverTest, ReadOnlyFileIsNotReplaced)
{
    lxtest::TempDir dir;
    const auto target = dir / "locked.bmp";
    lxtest::WriteFile(target, "old");
    ::chmod(target.c_str(), 0444);
    std::string error;
    EXPECT_FALSE(FileSaver::Write(target, kNewBytes, error));
    EXPECT_EQ(error, "Can't write file (Permission denied, the file is read-only): " + target.string());
    EXPECT_EQ(lxtest::ReadFile(target), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no work file left";
}

TEST(FileSaverTest, HardLinksKeepSharingTheNewPicture)
{
    lxtest::TempDir dir;
    const auto target = dir / "a.bmp";
    lxtest::WriteFile(target, std::string(10000, 'o'));
    std::filesystem::create_hard_link(target, dir / "b.bmp");
    const ino_t before = Inode(target);
    std::string error;
    ASSERT_TRUE(FileSaver::Write(target, kNewBytes, error)) << error;
    EXPECT_EQ(Inode(target), before);
    EXPECT_EQ(std::filesystem::hard_link_count(target), 2u);
    EXPECT_TRUE(lxtest::ReadFile(dir / "b.bmp") == Contents(kNewBytes)) << "shorter contents cut the old tail";
}

// The superuser may create files in any folder, so the save runs as an ordinary user in a
// child process, on a folder and file that user owns.
TEST(FileSaverTest, WritableFileInAClosedFolderIsWrittenInPlace)
{
    constexpr uid_t kNobody = 65534;
    // Outside the test's private temporary folder, which the other user cannot enter.
    char name[] = "/tmp/lxtest-closed-XXXXXX";
    ASSERT_TRUE(::mkdtemp(name));
    const std::filesystem::path root(name);
    const auto folder = root / "closed";
    const auto target = folder / "a.bmp";
    std::filesystem::create_directory(folder);
    lxtest::WriteFile(target, "old");
    ::chmod(root.c_str(), 0755);
    if (::getuid() == 0) {
        ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chown(target.c_str(), kNobody, kNobody), 0);
    }
    ::chmod(target.c_str(), 0644);
    ::chmod(folder.c_str(), 0555);
    const ino_t before = Inode(target);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::getuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(2);
        std::string error;
        if (::access(folder.c_str(), W_OK) == 0)
            ::_exit(3);
        const bool saved = FileSaver::Write(target, kNewBytes, error);
        if (!saved)
            std::fprintf(stderr, "%s\n", error.c_str());
        ::_exit(saved ? 0 : 1);
    }
    int status = 0;
    ASSERT_TRUE(lxtest::WaitForChild(child, status, "saving without write access"));
    ::chmod(folder.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: save failed, 2: cannot drop privileges, 3: folder writable";
    EXPECT_EQ(Inode(target), before);
    EXPECT_TRUE(lxtest::ReadFile(target) == Contents(kNewBytes));
    std::filesystem::remove_all(root);
}

// A file system of its own, mounted for the test and filled up.
class FullFileSystem {
public:
    explicit FullFileSystem(const std::filesystem::path& where) : m_where(where)
    {
        std::filesystem::create_directory(where);
        m_mounted = ::mount("tmpfs", where.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    ~FullFileSystem()
    {
        if (m_mounted)
            ::umount(m_where.c_str());
    }
    bool Mounted() const { return m_mounted; }
    void Fill() const
    {
        std::string chunk(4096, 'f');
        FILE* f = std::fopen((m_where / "filler").c_str(), "wb");
        while (f && std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size() && std::fflush(f) == 0) {
        }
        if (f)
            std::fclose(f);
    }

private:
    std::filesystem::path m_where;
    bool m_mounted = false;
};

// The two ways of writing: bytes made before, and bytes an encoder writes straight into the
// file.
using WriteWay = std::function<bool(const std::filesystem::path&, const std::vector<BYTE>&, std::string&)>;
const std::pair<const char*, WriteWay> kWriteWays[] = {
    {"bytes", [](const std::filesystem::path& target, const std::vector<BYTE>& bytes,
                 std::string& error) { return FileSaver::Write(target, bytes, error); }},
    {"streamed", [](const std::filesystem::path& target, const std::vector<BYTE>& bytes, std::string& error) {
         return FileSaver::Write(target, [&bytes](ByteWriter& out) { return out.Write(bytes.data(), bytes.size()); }, error);
     }},
};

TEST(FileSaverTest, FullDiskFailsWithTheCauseAndLeavesTheOldFileWhole)
{
    lxtest::TempDir dir;
    FullFileSystem fs(dir / "small");
    if (!fs.Mounted())
        GTEST_SKIP() << "this machine cannot mount a tmpfs for the test";
    const auto single = dir / "small" / "single.bmp";
    const auto linked = dir / "small" / "linked.bmp";
    lxtest::WriteFile(single, "old single");
    lxtest::WriteFile(linked, "old linked");
    std::filesystem::create_hard_link(linked, dir / "small" / "other.bmp");
    fs.Fill();
    const std::vector<BYTE> large(20000, 'n');
    for (const auto& [way, write] : kWriteWays)
        for (const auto& target : {single, linked}) {
            SCOPED_TRACE(std::string(way) + " " + target.filename().string());
            std::string error;
            EXPECT_FALSE(write(target, large, error));
            EXPECT_EQ(error, "Can't write file (No space left on device): " + target.string());
            EXPECT_EQ(lxtest::ReadFile(target), "old " + target.stem().string());
        }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "small"), {}), 4) << "no work file left";
}

// An encoder that gives up after writing megabytes into the new file: the old file stays whole,
// no work file is left, and the reason is the encoder's own (none from the saver).
TEST(FileSaverTest, EncoderThatFailsMidwayLeavesTheOldFileWhole)
{
    lxtest::TempDir dir;
    const auto target = dir / "picture.bmp";
    lxtest::WriteFile(target, "old");
    const std::vector<BYTE> chunk(std::size_t(1) << 20, 'n');
    std::string error;
    const auto givesUp = [&chunk](ByteWriter& out) {
        EXPECT_TRUE(out.Write(chunk.data(), chunk.size()) && out.Write(chunk.data(), chunk.size()));
        return false;
    };
    EXPECT_FALSE(FileSaver::Write(target, givesUp, error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(lxtest::ReadFile(target), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no work file left";
}

} // namespace

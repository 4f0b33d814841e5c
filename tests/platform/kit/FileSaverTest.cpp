// Saving over files that are protected, linked, of another owner or group, in a closed folder
// or on a full disk, and saves killed midway: the right outcome, and a message that names the
// cause and the file.
#include "platform/kit/FileSaver.h"
#include "platform/kit/CxImage.h"
#include "platform/kit/codecs/ImageCodec.h"
#include "platform/kit/TemporaryFile.h"
#include "support/ChildProcess.h"
#include "support/FailingDisk.h"
#include "support/TempDir.h"
#include "support/WriteFaults.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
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

// A writable file in a folder that takes no new file cannot have its old contents kept beside
// it, so it is not written in place: the save is refused and the file stays as it was. The
// superuser may create files in any folder, so the save runs as an ordinary user in a child
// process, on a folder and file that user owns.
TEST(FileSaverTest, WritableFileInAClosedFolderIsNotWrittenWithoutACopy)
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
    EXPECT_EQ(WEXITSTATUS(status), 1) << "0: saved, 2: cannot drop privileges, 3: folder writable";
    EXPECT_EQ(Inode(target), before);
    EXPECT_EQ(lxtest::ReadFile(target), "old");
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

namespace fs = std::filesystem;

std::size_t EntriesIn(const fs::path& folder)
{
    return std::size_t(std::distance(fs::directory_iterator(folder), {}));
}

// A link that leads where nothing is yet stays a link: the picture goes where it leads when
// that folder exists, and the save is refused, naming the link and where it leads, when not.
TEST(FileSaverTest, LinkToAMissingFileStaysALink)
{
    struct LinkCase {
        const char* label;
        std::vector<std::pair<const char*, const char*>> links;   // name, where it leads
        const char* written;                                      // the file that gets the picture, or null
        const char* refusal;                                      // the cause when refused
    };
    const LinkCase cases[] = {
        {"absolute, into an existing folder", {{"photo.bmp", "@/card/photo.bmp"}}, "card/photo.bmp", nullptr},
        {"relative, through a second link", {{"photo.bmp", "second.bmp"}, {"second.bmp", "card/../card/photo.bmp"}},
         "card/photo.bmp", nullptr},
        {"into a folder not mounted", {{"photo.bmp", "@/usb-not-mounted/photo.bmp"}}, nullptr,
         "the link leads to @/usb-not-mounted/photo.bmp, whose folder does not exist"},
        {"in a loop", {{"photo.bmp", "second.bmp"}, {"second.bmp", "photo.bmp"}}, nullptr,
         "Too many levels of symbolic links"},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.label);
        lxtest::TempDir dir;
        const auto resolve = [&dir](std::string text) {
            if (const auto at = text.find('@'); at != std::string::npos)
                text.replace(at, 1, dir.path().string());
            return text;
        };
        fs::create_directory(dir / "card");
        for (const auto& [name, to] : c.links)
            fs::create_symlink(resolve(to), dir / name);
        for (const auto& [way, write] : kWriteWays) {
            SCOPED_TRACE(way);
            std::string error;
            const bool saved = write(dir / "photo.bmp", kNewBytes, error);
            std::error_code ec;
            EXPECT_EQ(fs::read_symlink(dir / "photo.bmp", ec), resolve(c.links[0].second)) << "still the link";
            if (c.written) {
                EXPECT_TRUE(saved) << error;
                EXPECT_TRUE(lxtest::ReadFile(dir / c.written) == Contents(kNewBytes));
                EXPECT_EQ(EntriesIn(dir / "card"), 1u) << "no work file left";
            } else {
                EXPECT_FALSE(saved);
                EXPECT_EQ(error, "Can't write file (" + resolve(c.refusal) + "): " + (dir / "photo.bmp").string());
                EXPECT_EQ(EntriesIn(dir / "card"), 0u);
            }
        }
    }
}

// The raw form of an access ACL that gives the user 65534 read and write beside the owner.
std::string AccessAcl()
{
    std::string acl;
    const auto put = [&acl](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            acl += char((v >> (8 * i)) & 0xFF);
    };
    put(2, 4);   // version
    const std::uint32_t entries[][3] = {{0x01, 6, 0xFFFFFFFF}, {0x02, 6, 65534}, {0x04, 4, 0xFFFFFFFF},
                                        {0x10, 6, 0xFFFFFFFF}, {0x20, 0, 0xFFFFFFFF}};
    for (const auto& e : entries) {
        put(e[0], 2);
        put(e[1], 2);
        put(e[2], 4);
    }
    return acl;
}

std::string Attribute(const fs::path& path, const char* name)
{
    std::string value(256, '\0');
    const ssize_t n = ::getxattr(path.c_str(), name, value.data(), value.size());
    return n < 0 ? std::string("none") : value.substr(0, std::size_t(n));
}

// Saves `bytes` over `target` as `uid` with the supplementary group `group`, in a child
// process; the save's error text, or what a successful save still tells ("" for nothing).
std::string SaveAs(uid_t uid, gid_t group, const fs::path& target)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        const gid_t groups[] = {group};
        std::string message = "cannot become the user";
        if (::setgroups(1, groups) == 0 && ::setgid(uid) == 0 && ::setuid(uid) == 0 && !FileSaver::Write(target, kNewBytes, message))
            message = "failed: " + message;
        ::write(pipeFds[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    // The child's few bytes of text wait in the pipe: its end is waited for first, with a
    // deadline, and the pipe read once it is closed.
    int status = 0;
    const bool ended = lxtest::WaitForChild(child, status, "saving as another user");
    std::string error;
    char buffer[512];
    for (ssize_t n; ended && (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        error.append(buffer, std::size_t(n));
    ::close(pipeFds[0]);
    return ended ? error : "the child hung";
}

// A picture keeps its owner, group, mode, ACL and the user's attributes whoever saves it: a
// new file takes them over; where it cannot (another user's file), the old file is written in
// place. The group is one the saver belongs to only as a second group, in a shared folder
// that is not set-group-id.
TEST(FileSaverTest, OwnerGroupAclAndAttributesStay)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a group member needs the superuser";
    constexpr uid_t kRoot = 0, kMember = 65534;
    constexpr gid_t kShared = 4242;
    struct OwnerCase {
        const char* label;
        uid_t owner;
        mode_t mode;
        uid_t saver;
        bool aclAndAttribute;
        bool inPlace;
    };
    const OwnerCase cases[] = {
        {"another user's file of the group", kRoot, 0660, kMember, false, true},
        {"the saver's own file of a second group", kMember, 0640, kMember, false, false},
        {"a file with an ACL and a user attribute", kMember, 0660, kRoot, true, false},
    };
    char name[] = "/tmp/lxtest-group-XXXXXX";
    ASSERT_TRUE(::mkdtemp(name));
    const fs::path root(name);
    ::chmod(root.c_str(), 0755);
    const fs::path shared = root / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chown(shared.c_str(), kRoot, kShared), 0);
    ::chmod(shared.c_str(), 0770);
    for (const OwnerCase& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path target = shared / "picture.bmp";
        lxtest::WriteFile(target, "old");
        ASSERT_EQ(::chown(target.c_str(), c.owner, kShared), 0);
        ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
        const std::string acl = AccessAcl();
        if (c.aclAndAttribute) {
            ASSERT_EQ(::setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
            ASSERT_EQ(::setxattr(target.c_str(), "user.note", "kept", 4, 0), 0);
        }
        const ino_t before = Inode(target);
        EXPECT_EQ(SaveAs(c.saver, kShared, target), "");
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_gid, kShared);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(Inode(target) == before, c.inPlace);
        EXPECT_TRUE(lxtest::ReadFile(target) == Contents(kNewBytes));
        if (c.aclAndAttribute) {
            EXPECT_TRUE(Attribute(target, "system.posix_acl_access") == acl);
            EXPECT_EQ(Attribute(target, "user.note"), "kept");
        }
        EXPECT_EQ(EntriesIn(shared), 1u) << "no work file left";
        fs::remove(target);
    }
    fs::remove_all(root);
}

// Whether `pid` has a file open in `folder` other than `target`: its temporary, named or not
// (only while it has a name beside the target when `named`).
bool WritesATemporary(pid_t pid, const fs::path& folder, const fs::path& target, bool named)
{
    if (named && EntriesIn(folder) < 2)
        return false;
    std::error_code ec;
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code linkError;
        const fs::path open = fs::read_symlink(it->path(), linkError);
        if (!linkError && open.parent_path() == folder && open != target)
            return true;
    }
    return false;
}

// A process that saves a large picture over and over, killed with SIGKILL while it writes its
// temporary file: the picture on disk is whole, and after the next save nothing else is in the
// folder. Where the file system has unnamed files nothing is left even before; without them
// the killed save's temporary waits for the next save.
TEST(FileSaverTest, SaveKilledMidwayLeavesNothingAfterTheNextSave)
{
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporaries" : "named temporaries");
        FileSaver::SetUnnamedTemporariesForTesting(unnamed);
        lxtest::TempDir dir;
        const fs::path target = dir / "scan.bmp";
        CxImage small;
        ASSERT_TRUE(small.Create(4, 4, 24, CXIMAGE_FORMAT_BMP));
        ASSERT_TRUE(small.Save(target, CXIMAGE_FORMAT_BMP)) << small.GetLastError();
        CxImage large;
        ASSERT_TRUE(large.Create(3000, 2000, 24, CXIMAGE_FORMAT_BMP));
        const pid_t saver = ::fork();
        ASSERT_GE(saver, 0);
        if (saver == 0) {
            while (large.Save(target, CXIMAGE_FORMAT_BMP)) {
            }
            ::_exit(1);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool killed = false;
        while (!killed && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            ASSERT_EQ(::kill(saver, SIGSTOP), 0);
            ASSERT_EQ(::waitpid(saver, &status, WUNTRACED), saver);
            ASSERT_TRUE(WIFSTOPPED(status)) << "the saver ended: " << status;
            killed = WritesATemporary(saver, dir.path(), target, !unnamed) && ::kill(saver, SIGKILL) == 0;
            if (!killed) {
                ::kill(saver, SIGCONT);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        int status = 0;
        if (!killed) {
            ::kill(saver, SIGKILL);
            ::waitpid(saver, &status, 0);
        }
        ASSERT_TRUE(killed) << "the saver was never seen writing its temporary file";
        ASSERT_TRUE(lxtest::WaitForChild(saver, status, "killed while saving"));
        CxImage onDisk;
        EXPECT_TRUE(onDisk.Load(target, CXIMAGE_FORMAT_BMP)) << onDisk.GetLastError();
        EXPECT_EQ(EntriesIn(dir.path()), unnamed ? 1u : 2u) << "what the killed save left";

        ASSERT_TRUE(small.Save(target, CXIMAGE_FORMAT_BMP)) << small.GetLastError();
        EXPECT_EQ(EntriesIn(dir.path()), 1u) << "only the picture after the next save";
    }
    FileSaver::SetUnnamedTemporariesForTesting(true);
}

// A write the file refuses (past the file-size limit here) fails every later write and the
// flush, so an encoder that goes on and patches its header at the start, where the file
// would take it, never ends with a file that looks whole: the save fails with the cause and
// the old picture stays.
TEST(FileSaverTest, WriteRefusedMidwayFailsTheSave)
{
    lxtest::TempDir dir;
    const fs::path target = dir / "picture.bmp";
    lxtest::WriteFile(target, "old");
    const std::vector<BYTE> chunk(std::size_t(2) << 20, 'n');
    bool flushed = true, laterWrite = true;
    const auto goesOn = [&](ByteWriter& out) {
        EXPECT_FALSE(out.Write(chunk.data(), chunk.size()));
        laterWrite = out.Seek(0) && out.Write("BM", 2);
        flushed = out.Flush();
        return true;
    };
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const rlimit limit{1 << 20, saved.rlim_max};
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::string error;
    const bool written = FileSaver::Write(target, goesOn, error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(laterWrite);
    EXPECT_FALSE(flushed);
    EXPECT_FALSE(written);
    EXPECT_EQ(error, "Can't write file (File too large): " + target.string());
    EXPECT_EQ(lxtest::ReadFile(target), "old");
    EXPECT_EQ(EntriesIn(dir.path()), 1u) << "no work file left";
}

// A seek past the last byte written makes the file as long as in memory, with zeros.
TEST(FileSaverTest, SeekPastTheEndMakesTheFileThatLong)
{
    lxtest::TempDir dir;
    const fs::path target = dir / "picture.tga";
    const auto seeksOn = [](ByteWriter& out) { return out.Write("ab", 2) && out.Seek(5000); };
    std::string error;
    ASSERT_TRUE(FileSaver::Write(target, seeksOn, error)) << error;
    EXPECT_EQ(fs::file_size(target), 5000u);
    EXPECT_TRUE(lxtest::ReadFile(target) == "ab" + std::string(4998, '\0'));
}

// A file written in place (here one of two hard links) whose write fails for space after a
// reservation that took nothing (then even emptying it may fail for space, as on btrfs), or
// whose saver is killed the moment the file's first bytes
// change, never ends as neither picture: a failure puts the old bytes back and removes the
// copy; a kill leaves them in a copy beside the file, readable by the saver alone, and the next
// save tells of it.
TEST(FileSaverTest, InPlaceSaveNeverCostsTheOldPicture)
{
    using Fault = lxtest::WriteFaults::Fault;
    const std::pair<const char*, Fault> faults[] = {{"no space", Fault::NoSpaceAfterFirstBytes},
                                                    {"no space, not even to empty the file", Fault::NoSpaceEvenToEmpty},
                                                    {"killed", Fault::KilledAtFirstBytes}};
    for (const auto& [label, fault] : faults) {
        const bool killed = fault == Fault::KilledAtFirstBytes;
        SCOPED_TRACE(label);
        lxtest::TempDir dir;
        const fs::path target = dir / "photo.bmp";
        CxImage oldPicture, newPicture;
        ASSERT_TRUE(oldPicture.Create(300, 200, 24, CXIMAGE_FORMAT_BMP));
        ASSERT_TRUE(newPicture.Create(200, 100, 24, CXIMAGE_FORMAT_BMP));
        ASSERT_TRUE(oldPicture.Save(target, CXIMAGE_FORMAT_BMP)) << oldPicture.GetLastError();
        fs::create_hard_link(target, dir / "album.bmp");
        const std::string oldBytes = lxtest::ReadFile(target);
        const fs::path copy = target.string() + ".before-save";
        if (!killed) {
            const lxtest::WriteFaults faults(fault, target);
            EXPECT_FALSE(newPicture.Save(target, CXIMAGE_FORMAT_BMP));
            EXPECT_EQ(std::string(newPicture.GetLastError()), "Can't write file (No space left on device): " + target.string());
            EXPECT_TRUE(lxtest::ReadFile(target) == oldBytes) << "the old picture is whole";
            EXPECT_EQ(EntriesIn(dir.path()), 2u) << "no copy left";
            continue;
        }
        const pid_t saver = ::fork();
        ASSERT_GE(saver, 0);
        if (saver == 0) {
            const lxtest::WriteFaults faults(fault, target);
            ::_exit(newPicture.Save(target, CXIMAGE_FORMAT_BMP) ? 0 : 1);
        }
        int status = 0;
        ASSERT_TRUE(lxtest::WaitForChild(saver, status, "saving in place until killed"));
        ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not killed: " << status;
        ASSERT_TRUE(fs::exists(copy)) << "the old contents are kept";
        EXPECT_TRUE(lxtest::ReadFile(copy) == oldBytes);
        struct stat st {};
        ASSERT_EQ(::stat(copy.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        std::string message;
        ASSERT_TRUE(FileSaver::Write(target, kNewBytes, message)) << message;
        EXPECT_EQ(message, "An earlier save of this file was interrupted; its old contents are kept in " + copy.string());
        EXPECT_TRUE(lxtest::ReadFile(copy) == oldBytes) << "the copy is the user's now";
    }
}

// A folder whose default ACL opens new files to another user: a file without an ACL saved
// there stays without one, as closed as before.
TEST(FileSaverTest, FolderDefaultAclDoesNotWidenAReplacedFile)
{
    lxtest::TempDir dir;
    const fs::path folder = dir / "shared";
    fs::create_directory(folder);
    const std::string acl = AccessAcl();
    if (::setxattr(folder.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "this file system has no ACLs";
    const fs::path target = folder / "photo.bmp";
    lxtest::WriteFile(target, "old");
    ::removexattr(target.c_str(), "system.posix_acl_access");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporaries" : "named temporaries");
        FileSaver::SetUnnamedTemporariesForTesting(unnamed);
        std::string message;
        EXPECT_TRUE(FileSaver::Write(target, kNewBytes, message)) << message;
        EXPECT_EQ(Attribute(target, "system.posix_acl_access"), "none");
        EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
    }
    FileSaver::SetUnnamedTemporariesForTesting(true);
}

// Files beside the picture whose names look like a save's work files are the user's, or a
// running older saver's: a save leaves every one of them.
TEST(FileSaverTest, SaveLeavesTheUsersFilesBesideThePicture)
{
    const char* const names[] = {".photo.png.202401011230", ".photo.png.0123456789ab", ".photo.png.lumrix-save-0123456789ab"};
    lxtest::TempDir dir;
    const fs::path target = dir / "photo.png";
    lxtest::WriteFile(target, "old");
    for (const char* name : names)
        lxtest::WriteFile(dir / name, name);
    FileSaver::SetUnnamedTemporariesForTesting(false);
    std::string message;
    EXPECT_TRUE(FileSaver::Write(target, kNewBytes, message)) << message;
    FileSaver::SetUnnamedTemporariesForTesting(true);
    for (const char* name : names)
        EXPECT_EQ(lxtest::ReadFile(dir / name), name);
}

// A link in a sticky folder everyone may write (as the system's temporary folder) is followed
// only when it is the saver's or the folder owner's, as the system follows links there; a
// link another user planted is refused, named, and left as it was.
TEST(FileSaverTest, LinkPlantedInASharedFolderIsNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting another user's link needs the superuser";
    constexpr uid_t kOther = 65534;
    struct LinkCase {
        const char* label;
        uid_t folderOwner;
        uid_t linkOwner;
        bool followed;
        bool toFolder;   // the link leads to the closed folder and is a folder on the way
    };
    const LinkCase cases[] = {
        {"another user's link", 0, kOther, false, false},
        {"the saver's own link", 0, 0, true, false},
        {"the folder owner's link", kOther, kOther, true, false},
        {"another user's link to a folder on the way", 0, kOther, false, true},
        {"the saver's own link to a folder on the way", 0, 0, true, true},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.label);
        lxtest::TempDir dir;
        const fs::path shared = dir / "shared", closed = dir / "closed";
        fs::create_directory(shared);
        fs::create_directory(closed);
        ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
        ASSERT_EQ(::chmod(closed.c_str(), 0700), 0);
        const fs::path link = shared / (c.toFolder ? "album" : "photo.bmp");
        const fs::path saved = c.toFolder ? link / "photo.bmp" : link;
        fs::create_symlink(c.toFolder ? closed : closed / "photo.bmp", link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        std::string message;
        EXPECT_EQ(FileSaver::Write(saved, kNewBytes, message), c.followed) << message;
        EXPECT_EQ(fs::exists(closed / "photo.bmp"), c.followed);
        EXPECT_TRUE(fs::is_symlink(link));
        if (!c.followed) {
            EXPECT_EQ(message, "Can't write file (the link " + link.string()
                                   + " is another user's in a shared folder, so it is not followed): " + saved.string());
        }
    }
}

// A folder that cannot be synced after the new file took its name: the save is done, and the
// message says the folder was not synced and why.
TEST(FileSaverTest, FolderNotSyncedAfterTheSaveIsToldAsSaved)
{
    lxtest::TempDir dir;
    const fs::path target = dir / "photo.bmp";
    lxtest::WriteFile(target, "old");
    const lxtest::FailingDisk disk(dir.path(), lxtest::FailingDisk::Fails::SyncOfFolder);
    std::string message;
    EXPECT_TRUE(FileSaver::Write(target, kNewBytes, message));
    EXPECT_TRUE(lxtest::ReadFile(target) == Contents(kNewBytes));
    EXPECT_EQ(message, "Saved, but its folder could not be synced, so the new file may not outlast a power cut "
                       "(Input/output error): " + target.string());
}

// Where whole-file locks are the process's, as NFS keeps them: a cleaner in the writer's own
// process leaves a temporary it still writes, and removes one its writer left.
TEST(FileSaverTest, CleanerTellsLiveTemporariesWhereLocksAreAsOnNfs)
{
    lxtest::TempDir dir;
    const lxtest::WriteFaults faults(lxtest::WriteFaults::Fault::LocksOfTheProcess);
    std::string live = (dir / "live.XXXXXX").string(), left = (dir / "left.XXXXXX").string();
    const int writing = TemporaryFile::CreateNamed(live);
    ASSERT_GE(writing, 0);
    const int abandoned = TemporaryFile::CreateNamed(left);
    ASSERT_GE(abandoned, 0);
    ::close(abandoned);
    EXPECT_FALSE(TemporaryFile::RemoveIfAbandoned(live));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(TemporaryFile::RemoveIfAbandoned(left));
    EXPECT_FALSE(fs::exists(left));
    ::close(writing);
}

// Runs `save` in a child process under `fault`; whether the child was killed.
bool KilledSaving(lxtest::WriteFaults::Fault fault, const fs::path& file, const std::function<void()>& save)
{
    const pid_t saver = ::fork();
    if (saver == 0) {
        const lxtest::WriteFaults faults(fault, file);
        save();
        ::_exit(0);
    }
    int status = 0;
    return saver > 0 && lxtest::WaitForChild(saver, status, "saving until killed") && WIFSIGNALED(status);
}

// A save in place killed while it copies the old contents aside leaves no file that the next
// save could take for them: the half-made copy is the saver's temporary, which that save
// removes, telling of nothing.
TEST(FileSaverTest, SaveKilledWhileKeepingTheOldContentsLeavesNoCopyToTellOf)
{
    lxtest::TempDir dir;
    const fs::path target = dir / "photo.bmp";
    const std::string oldBytes(200000, 'o');
    lxtest::WriteFile(target, oldBytes);
    fs::create_hard_link(target, dir / "album.bmp");
    ASSERT_TRUE(KilledSaving(lxtest::WriteFaults::Fault::KilledWritingAnotherFile, target, [&target] {
        std::string message;
        FileSaver::Write(target, kNewBytes, message);
    }));
    EXPECT_TRUE(lxtest::ReadFile(target) == oldBytes);
    EXPECT_FALSE(fs::exists(target.string() + ".before-save")) << "a partial copy under the kept copy's name";
    std::string message;
    ASSERT_TRUE(FileSaver::Write(target, kNewBytes, message)) << message;
    EXPECT_EQ(message, "");
    EXPECT_EQ(EntriesIn(dir.path()), 2u) << "only the picture and its second link";
}

// Files named as a kept copy that are no whole copy of the saver's own, in a shared sticky
// folder: the save tells of none of them as the picture's old contents.
TEST(FileSaverTest, CopiesNotTheSaversOwnAreNotToldOf)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting another user's file needs the superuser";
    struct PlantedCase {
        const char* label;
        uid_t owner;
        bool marked;   // carries the mark of a whole copy
    };
    const PlantedCase cases[] = {
        {"another user's, marked as whole", 65534, true},
        {"the saver's, never marked whole", 0, false},
    };
    for (const PlantedCase& c : cases) {
        SCOPED_TRACE(c.label);
        lxtest::TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
        const fs::path target = dir / "photo.bmp";
        lxtest::WriteFile(target, "old");
        const fs::path planted = target.string() + ".before-save";
        lxtest::WriteFile(planted, "not the old contents");
        if (c.marked) {
            ASSERT_EQ(::setxattr(planted.c_str(), "user.lumrix.before-save", "1", 1, 0), 0);
        }
        ASSERT_EQ(::chown(planted.c_str(), c.owner, c.owner), 0);
        std::string message;
        ASSERT_TRUE(FileSaver::Write(target, kNewBytes, message)) << message;
        EXPECT_EQ(message, "");
        EXPECT_EQ(lxtest::ReadFile(planted), "not the old contents");
    }
}

// A named temporary that replaces a private picture is the saver's alone from the start: a
// save killed before it gave the temporary the old file's access leaves one no one else opens.
TEST(FileSaverTest, NamedTemporaryOfAPrivatePictureIsNeverOpenToOthers)
{
    lxtest::TempDir dir;
    const fs::path target = dir / "photo.bmp";
    lxtest::WriteFile(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    ASSERT_TRUE(KilledSaving(lxtest::WriteFaults::Fault::KilledAtFirstModeChange, target, [&target] {
        ::umask(022);
        FileSaver::SetUnnamedTemporariesForTesting(false);
        std::string message;
        FileSaver::Write(target, kNewBytes, message);
    }));
    std::size_t temporaries = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (entry.path() == target)
            continue;
        ++temporaries;
        struct stat st {};
        ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 077, 0u) << entry.path() << " is open to others";
    }
    EXPECT_EQ(temporaries, 1u) << "the killed save's temporary";
}

} // namespace

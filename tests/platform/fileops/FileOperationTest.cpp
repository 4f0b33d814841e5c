#include "platform/fileops/FileOperation.h"

#include "support/FailingDisk.h"
#include "platform/kit/TemporaryFile.h"
#include "res/StringTable.h"
#include "support/ScratchMount.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <QDir>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using lxtest::ReadFile;
using lxtest::WriteFile;

QString Q(const fs::path& p)
{
    return QString::fromStdString(p.string());
}

// Every regular file and link under `root` with its bytes (a link as "-> " and its target's name).
std::map<std::string, std::string> Tree(const fs::path& root)
{
    std::map<std::string, std::string> out;
    if (!fs::exists(fs::symlink_status(root)))
        return out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = it->path().lexically_relative(root).string();
        if (it->is_symlink())
            out[rel] = "-> " + fs::read_symlink(it->path()).filename().string();
        else if (it->is_regular_file())
            out[rel] = ReadFile(it->path());
    }
    return out;
}

// A source folder "src" with a.jpg, b.png and a folder "sub" (c.gif, a link to a file outside),
// and a target folder "dst" holding an older a.jpg.
struct Scene {
    lxtest::TempDir dir;
    fs::path src = dir / "src", dst = dir / "dst", outside = dir / "outside.txt";
    Scene()
    {
        fs::create_directories(src / "sub");
        fs::create_directories(dst);
        WriteFile(src / "a.jpg", "new a");
        WriteFile(src / "b.png", "b");
        WriteFile(src / "sub" / "c.gif", "c");
        WriteFile(outside, "outside");
        fs::create_symlink(outside, src / "sub" / "link");
        WriteFile(dst / "a.jpg", "old a");
    }
};

struct TransferCase {
    const char* name;
    bool move;
    std::vector<std::string> sources;   // names under src ("" for src itself)
    OverwriteAnswer answer;
    std::map<std::string, std::string> dstAfter;
    std::vector<std::string> keptInSource;   // still in src afterwards
    int done, skipped;
    bool cancelled;
};

class TransferTest : public testing::TestWithParam<TransferCase> {};

TEST_P(TransferTest, Result)
{
    const TransferCase& c = GetParam();
    Scene s;
    QStringList sources;
    for (const std::string& n : c.sources)
        sources << Q(n.empty() ? s.src : s.src / n);
    int asked = 0;
    const OverwriteQuestion ask = [&](const QString&, const QString& target) {
        ++asked;
        EXPECT_EQ(target, Q(s.dst / "a.jpg"));
        return c.answer;
    };
    const FileOpResult r = c.move ? MoveFiles(sources, Q(s.dst), {ask}) : CopyFiles(sources, Q(s.dst), {ask});
    EXPECT_TRUE(r.Succeeded()) << r.error.toStdString();
    EXPECT_EQ(r.done, c.done);
    EXPECT_EQ(r.skipped, c.skipped);
    EXPECT_EQ(r.cancelled, c.cancelled);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Tree(s.dst), c.dstAfter);
    for (const std::string& n : c.keptInSource)
        EXPECT_TRUE(fs::exists(fs::symlink_status(s.src / n))) << n;
    EXPECT_EQ(ReadFile(s.outside), "outside");
    // Nothing half-written is left behind.
    for (const auto& [name, bytes] : Tree(s.dir.path()))
        EXPECT_EQ(name.find(".lumrix-copy"), std::string::npos) << name;
}

const std::map<std::string, std::string> kNewAB = {{"a.jpg", "new a"}, {"b.png", "b"}};
const std::map<std::string, std::string> kOldANewB = {{"a.jpg", "old a"}, {"b.png", "b"}};

INSTANTIATE_TEST_SUITE_P(
    Files, TransferTest,
    testing::Values(
        TransferCase{"CopyReplaces", false, {"a.jpg", "b.png"}, OverwriteAnswer::Replace, kNewAB, {"a.jpg", "b.png"}, 2, 0, false},
        TransferCase{"CopySkips", false, {"a.jpg", "b.png"}, OverwriteAnswer::Skip, kOldANewB, {"a.jpg", "b.png"}, 1, 1, false},
        TransferCase{"CopyCancelStopsTheRest", false, {"a.jpg", "b.png"}, OverwriteAnswer::Cancel, {{"a.jpg", "old a"}}, {"a.jpg", "b.png"}, 0, 1, true},
        TransferCase{"MoveReplaces", true, {"a.jpg", "b.png"}, OverwriteAnswer::Replace, kNewAB, {}, 2, 0, false},
        TransferCase{"MoveSkipKeepsTheSource", true, {"a.jpg", "b.png"}, OverwriteAnswer::Skip, kOldANewB, {"a.jpg"}, 1, 1, false},
        TransferCase{"MoveCancelKeepsEverySource", true, {"a.jpg", "b.png"}, OverwriteAnswer::Cancel, {{"a.jpg", "old a"}}, {"a.jpg", "b.png"}, 0, 1, true},
        TransferCase{"CopyFolderKeepsLinksAsLinks", false, {"sub", "a.jpg"}, OverwriteAnswer::Replace,
                     {{"a.jpg", "new a"}, {"sub/c.gif", "c"}, {"sub/link", "-> outside.txt"}}, {"sub/link"}, 2, 0, false}),
    [](const testing::TestParamInfo<TransferCase>& info) { return std::string(info.param.name); });

// A copy into the folder it comes from leaves the file alone and asks nothing.
TEST(FileOperationTest, CopyOntoItselfIsSkipped)
{
    Scene s;
    const FileOpResult r = CopyFiles({Q(s.src / "a.jpg")}, Q(s.src), {[](const QString&, const QString&) {
        ADD_FAILURE() << "asked";
        return OverwriteAnswer::Replace;
    }});
    EXPECT_TRUE(r.Succeeded());
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(ReadFile(s.src / "a.jpg"), "new a");
}

// What cannot be done leaves every source as it was and says why.
TEST(FileOperationTest, FailuresKeepTheSource)
{
    struct Case {
        const char* name;
        bool move;
        std::function<QString(Scene&)> source;   // returns the source; may change the scene
        std::function<QString(Scene&)> folder;
    } cases[] = {
        {"target folder missing", true, [](Scene& s) { return Q(s.src / "a.jpg"); }, [](Scene& s) { return Q(s.dir / "none"); }},
        {"target is a file", true, [](Scene& s) { return Q(s.src / "a.jpg"); }, [](Scene& s) { return Q(s.dst / "a.jpg"); }},
        {"folder into itself", true, [](Scene& s) { return Q(s.src); }, [](Scene& s) { return Q(s.src / "sub"); }},
        {"folder copied into itself", false, [](Scene& s) { return Q(s.src); }, [](Scene& s) { return Q(s.src / "sub"); }},
        {"source gone", true, [](Scene& s) { return Q(s.src / "gone.jpg"); }, [](Scene& s) { return Q(s.dst); }},
        {"folder over a file", true,
         [](Scene& s) {
             fs::create_directories(s.src / "x.jpg");
             WriteFile(s.dst / "x.jpg", "file");
             return Q(s.src / "x.jpg");
         },
         [](Scene& s) { return Q(s.dst); }},
    };
    for (const Case& c : cases) {
        Scene s;
        const QString source = c.source(s), folder = c.folder(s);
        const auto before = Tree(s.dir.path());
        const FileOpResult r = c.move ? MoveFiles({source}, folder, {}) : CopyFiles({source}, folder, {});
        EXPECT_FALSE(r.Succeeded()) << c.name;
        EXPECT_EQ(r.failed, QStringList{source}) << c.name;
        EXPECT_FALSE(r.error.isEmpty()) << c.name;
        EXPECT_EQ(Tree(s.dir.path()), before) << c.name;
    }
}

// Deleting to the trash leaves the file restorable with its record; deleting for good removes a
// folder without following its links.
TEST(FileOperationTest, DeleteToTrashOrForGood)
{
    for (const bool toTrash : {true, false}) {
        Scene s;
        const FileOpResult r = DeleteFiles({Q(s.src / "a.jpg"), Q(s.src / "sub"), Q(s.src / "a.jpg")}, toTrash);
        EXPECT_EQ(r.done, 2) << toTrash;
        EXPECT_EQ(r.failed, QStringList{Q(s.src / "a.jpg")}) << toTrash;   // the second time it is gone
        EXPECT_FALSE(fs::exists(s.src / "a.jpg"));
        EXPECT_FALSE(fs::exists(s.src / "sub"));
        EXPECT_EQ(ReadFile(s.outside), "outside");
        const fs::path trash =
            fs::path(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString()) / "Trash";
        if (!toTrash)
            continue;
        EXPECT_EQ(ReadFile(trash / "files" / "a.jpg"), "new a");
        const std::string info = ReadFile(trash / "info" / "a.jpg.trashinfo");
        EXPECT_NE(info.find("[Trash Info]\nPath=" + (s.src / "a.jpg").string() + "\nDeletionDate="), std::string::npos) << info;
        EXPECT_EQ(ReadFile(trash / "files" / "sub" / "c.gif"), "c");
        // A second picture of the same name gets a slot of its own.
        WriteFile(s.dir / "a.jpg", "another a");
        EXPECT_TRUE(DeleteFiles({Q(s.dir / "a.jpg")}, true).Succeeded());
        EXPECT_EQ(ReadFile(trash / "files" / "a.2.jpg"), "another a");
        EXPECT_EQ(ReadFile(trash / "files" / "a.jpg"), "new a");
        EXPECT_TRUE(fs::exists(trash / "info" / "a.2.jpg.trashinfo"));
        fs::remove_all(trash);
    }
}

// A rename takes a name in the same folder and never replaces another entry.
TEST(FileOperationTest, Rename)
{
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        bool ok;
        const char* existsAfter;
    } cases[] = {
        {"new name", "a.jpg", "photo 1.jpg", true, "photo 1.jpg"},
        {"same name", "a.jpg", "a.jpg", true, "a.jpg"},
        {"case only", "a.jpg", "A.jpg", true, "A.jpg"},
        {"folder", "sub", "pictures", true, "pictures/c.gif"},
        {"onto another file", "a.jpg", "b.png", false, "a.jpg"},
        {"slash leads elsewhere", "a.jpg", "../a.jpg", false, "a.jpg"},
        {"into a sub-folder", "a.jpg", "sub/a.jpg", false, "a.jpg"},
        {"empty", "a.jpg", "", false, "a.jpg"},
        {"dot dot", "a.jpg", "..", false, "a.jpg"},
    };
    for (const Case& c : cases) {
        Scene s;
        QString error;
        EXPECT_EQ(RenameEntry(Q(s.src / c.from), QString::fromUtf8(c.to), &error), c.ok) << c.name;
        EXPECT_EQ(error.isEmpty(), c.ok) << c.name;
        EXPECT_TRUE(fs::exists(s.src / c.existsAfter)) << c.name;
        EXPECT_EQ(ReadFile(s.src / "b.png"), "b") << c.name;
        EXPECT_FALSE(fs::exists(s.dir / "a.jpg")) << c.name;
        EXPECT_EQ(Tree(s.src).size(), 4u) << c.name;
    }
}

// Moves and copies from the disk to a second file system (a tmpfs), where a move is a copy and
// a removal. On the disk, "src" holds a.jpg, b.png, a folder "sub" (d.jpg, e.jpg, a relative
// link to a.jpg), a link "pic.jpg" to a.jpg and a link "dangling.jpg" to nothing; "hard" holds
// a second name of src/a.jpg and "linkdst" is a link to the tmpfs's "dst", which holds older
// a.jpg, b.png and sub/d.jpg, sub/e.jpg.
struct TwoFileSystems {
    lxtest::TempDir disk;
    lxtest::ScratchMount other{"size=64m"};
    fs::path src = disk / "src", hard = disk / "hard", linkdst = disk / "linkdst", dst = other / "dst";

    void Build()
    {
        fs::create_directories(src / "sub");
        fs::create_directories(hard);
        fs::create_directories(dst / "sub");
        WriteFile(src / "a.jpg", "new a");
        WriteFile(src / "b.png", "new b");
        WriteFile(src / "sub" / "d.jpg", "new d");
        WriteFile(src / "sub" / "e.jpg", "new e");
        fs::create_symlink("../a.jpg", src / "sub" / "link");
        fs::create_symlink("a.jpg", src / "pic.jpg");
        fs::create_symlink("missing.jpg", src / "dangling.jpg");
        fs::create_hard_link(src / "a.jpg", hard / "a.jpg");
        fs::create_symlink(dst, linkdst);
        WriteFile(dst / "a.jpg", "old a");
        WriteFile(dst / "b.png", "old b");
        WriteFile(dst / "sub" / "d.jpg", "old d");
        WriteFile(dst / "sub" / "e.jpg", "old e");
    }
};

using Entries = std::map<std::string, std::string>;

// Every entry under `root`: a file as its bytes, a link as "-> " and its target, a folder as "/".
Entries Listing(const fs::path& root)
{
    Entries out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = it->path().lexically_relative(root).string();
        if (it->is_symlink())
            out[rel] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            out[rel] = "/";
        else
            out[rel] = ReadFile(it->path());
    }
    return out;
}

const Entries kSrcBefore = {{"a.jpg", "new a"}, {"b.png", "new b"}, {"dangling.jpg", "-> missing.jpg"},
                            {"pic.jpg", "-> a.jpg"}, {"sub", "/"}, {"sub/d.jpg", "new d"},
                            {"sub/e.jpg", "new e"}, {"sub/link", "-> ../a.jpg"}};
const Entries kDstBefore = {{"a.jpg", "old a"}, {"b.png", "old b"}, {"sub", "/"}, {"sub/d.jpg", "old d"},
                            {"sub/e.jpg", "old e"}};

enum class Into { Dst, LinkToDst, HardLinks };
constexpr OverwriteAnswer R = OverwriteAnswer::Replace, S = OverwriteAnswer::Skip, C = OverwriteAnswer::Cancel;

struct CrossCase {
    const char* name;
    bool move;
    std::vector<std::string> sources;          // under src
    Into into;
    std::vector<OverwriteAnswer> answers;      // in the order asked
    std::vector<std::string> asked;            // targets asked about, under dst
    Entries dstChanged;                        // dst entries new or changed
    std::vector<std::string> srcGone;          // src entries no longer there
    int done, skipped, failed;
    bool cancelled;
};

class CrossFileSystemTest : public testing::TestWithParam<CrossCase> {};

TEST_P(CrossFileSystemTest, NeverLosesASource)
{
    const CrossCase& c = GetParam();
    TwoFileSystems t;
    if (!t.other.Mounted())
        GTEST_SKIP() << t.other.Why();
    t.Build();
    QStringList sources;
    for (const std::string& n : c.sources)
        sources << Q(t.src / n);
    const fs::path folder = c.into == Into::Dst ? t.dst : c.into == Into::LinkToDst ? t.linkdst : t.hard;
    std::vector<std::string> asked;
    FileOpHooks hooks;
    hooks.ask = [&](const QString& source, const QString& target) {
        const std::string rel = fs::path(target.toStdString()).lexically_relative(folder).string();
        EXPECT_EQ(source, Q(t.src / rel));
        asked.push_back(rel);
        return asked.size() <= c.answers.size() ? c.answers[asked.size() - 1] : S;
    };
    const FileOpResult r = c.move ? MoveFiles(sources, Q(folder), hooks) : CopyFiles(sources, Q(folder), hooks);

    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(r.done, c.done);
    EXPECT_EQ(r.skipped, c.skipped);
    EXPECT_EQ(r.failed.size(), c.failed);
    EXPECT_EQ(r.error.isEmpty(), c.failed == 0) << r.error.toStdString();
    EXPECT_EQ(r.cancelled, c.cancelled);
    Entries dstAfter = kDstBefore, srcAfter = kSrcBefore;
    for (const auto& [name, bytes] : c.dstChanged)
        dstAfter[name] = bytes;
    for (const std::string& name : c.srcGone)
        srcAfter.erase(name);
    EXPECT_EQ(Listing(t.dst), dstAfter);
    EXPECT_EQ(Listing(t.src), srcAfter);
    EXPECT_EQ(Listing(t.hard), (Entries{{"a.jpg", ReadFile(t.hard / "a.jpg")}}));
    EXPECT_EQ(ReadFile(t.hard / "a.jpg"), "new a");
    // Whatever left its place arrived whole.
    for (const auto& [name, bytes] : kSrcBefore)
        EXPECT_TRUE(srcAfter.count(name) || dstAfter[name] == bytes) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CrossFileSystemTest,
    testing::Values(
        CrossCase{"MoveReplaceReplace", true, {"a.jpg", "b.png"}, Into::Dst, {R, R}, {"a.jpg", "b.png"},
                  {{"a.jpg", "new a"}, {"b.png", "new b"}}, {"a.jpg", "b.png"}, 2, 0, 0, false},
        CrossCase{"MoveSkipReplace", true, {"a.jpg", "b.png"}, Into::Dst, {S, R}, {"a.jpg", "b.png"},
                  {{"b.png", "new b"}}, {"b.png"}, 1, 1, 0, false},
        CrossCase{"MoveReplaceSkip", true, {"a.jpg", "b.png"}, Into::Dst, {R, S}, {"a.jpg", "b.png"},
                  {{"a.jpg", "new a"}}, {"a.jpg"}, 1, 1, 0, false},
        CrossCase{"MoveCancel", true, {"a.jpg", "b.png"}, Into::Dst, {C}, {"a.jpg"}, {}, {}, 0, 1, 0, true},
        CrossCase{"MoveSkipCancel", true, {"a.jpg", "b.png"}, Into::Dst, {S, C}, {"a.jpg", "b.png"}, {}, {}, 0, 2, 0, true},
        CrossCase{"MoveReplaceCancel", true, {"a.jpg", "b.png"}, Into::Dst, {R, C}, {"a.jpg", "b.png"},
                  {{"a.jpg", "new a"}}, {"a.jpg"}, 1, 1, 0, true},
        CrossCase{"CopyReplaceSkip", false, {"a.jpg", "b.png"}, Into::Dst, {R, S}, {"a.jpg", "b.png"},
                  {{"a.jpg", "new a"}}, {}, 1, 1, 0, false},
        CrossCase{"CopySkipReplace", false, {"a.jpg", "b.png"}, Into::Dst, {S, R}, {"a.jpg", "b.png"},
                  {{"b.png", "new b"}}, {}, 1, 1, 0, false},
        CrossCase{"CopyCancel", false, {"a.jpg", "b.png"}, Into::Dst, {C}, {"a.jpg"}, {}, {}, 0, 1, 0, true},
        CrossCase{"MoveFolderMergedSkipThenReplace", true, {"sub"}, Into::Dst, {S, R}, {"sub/d.jpg", "sub/e.jpg"},
                  {{"sub/e.jpg", "new e"}, {"sub/link", "-> ../a.jpg"}}, {"sub/e.jpg", "sub/link"}, 0, 1, 0, false},
        CrossCase{"MoveFolderMergedReplaceAll", true, {"sub"}, Into::Dst, {R, R}, {"sub/d.jpg", "sub/e.jpg"},
                  {{"sub/d.jpg", "new d"}, {"sub/e.jpg", "new e"}, {"sub/link", "-> ../a.jpg"}},
                  {"sub", "sub/d.jpg", "sub/e.jpg", "sub/link"}, 1, 0, 0, false},
        CrossCase{"CopyFolderMergedCancelInside", false, {"sub", "a.jpg"}, Into::Dst, {R, C}, {"sub/d.jpg", "sub/e.jpg"},
                  {{"sub/d.jpg", "new d"}}, {}, 0, 1, 0, true},
        CrossCase{"CopyIntoALinkedFolder", false, {"a.jpg"}, Into::LinkToDst, {R}, {"a.jpg"}, {{"a.jpg", "new a"}}, {},
                  1, 0, 0, false},
        CrossCase{"MoveIntoALinkedFolder", true, {"b.png"}, Into::LinkToDst, {R}, {"b.png"}, {{"b.png", "new b"}},
                  {"b.png"}, 1, 0, 0, false},
        CrossCase{"CopyALinkedPictureAsThePicture", false, {"pic.jpg"}, Into::Dst, {}, {}, {{"pic.jpg", "new a"}}, {},
                  1, 0, 0, false},
        CrossCase{"CopyADanglingLinkIsReported", false, {"dangling.jpg", "b.png"}, Into::Dst, {R}, {"b.png"},
                  {{"b.png", "new b"}}, {}, 1, 0, 1, false},
        CrossCase{"MoveOntoAHardLinkOfItself", true, {"a.jpg"}, Into::HardLinks, {R}, {}, {}, {}, 0, 0, 1, false},
        CrossCase{"CopyOntoAHardLinkOfItself", false, {"a.jpg"}, Into::HardLinks, {R}, {}, {}, {}, 0, 0, 1, false}),
    [](const testing::TestParamInfo<CrossCase>& info) { return std::string(info.param.name); });

// Stopping in the middle of a file removes what was written of it and keeps its source; the
// sources after it are not touched. The progress counts up to the totals of what was done.
TEST(FileOperationTest, CancelInsideAFileAcrossFileSystems)
{
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        lxtest::TempDir disk;
        lxtest::ScratchMount other{"size=64m"};
        if (!other.Mounted())
            GTEST_SKIP() << other.Why();
        const std::string big(3 << 20, 'x');
        WriteFile(disk / "a.jpg", "a");
        WriteFile(disk / "big.tif", big);
        WriteFile(disk / "c.jpg", "c");
        std::atomic<bool> cancel{false};
        FileOpProgress last;
        FileOpHooks hooks;
        hooks.cancel = &cancel;
        hooks.progress = [&](const FileOpProgress& p) {
            EXPECT_GE(p.bytesDone, last.bytesDone);
            last = p;
            if (p.current.endsWith("big.tif") && p.bytesDone > 1)
                cancel = true;
        };
        const QStringList sources{Q(disk / "a.jpg"), Q(disk / "big.tif"), Q(disk / "c.jpg")};
        const FileOpResult r = move ? MoveFiles(sources, Q(other.path()), hooks) : CopyFiles(sources, Q(other.path()), hooks);
        EXPECT_TRUE(r.cancelled);
        EXPECT_EQ(r.done, 1);
        EXPECT_EQ(r.skipped, 1);
        EXPECT_TRUE(r.Succeeded());
        EXPECT_EQ(last.bytesTotal, qint64(big.size()) + 2);
        EXPECT_EQ(last.filesTotal, 3);
        EXPECT_EQ(Listing(other.path()), (Entries{{"a.jpg", "a"}}));
        EXPECT_EQ(Listing(disk.path()).size(), move ? 2u : 3u);
        EXPECT_EQ(ReadFile(disk / "big.tif"), big);
    }
}

// A move across file systems whose copy cannot be synced, its bytes or its name in a folder
// of the target (a disk that cannot write back): every source keeps its bytes, nothing counts
// as moved, what is at the target is whole and the message says what could not be synced and why.
TEST(FileOperationTest, MoveKeepsTheSourceWhenItsCopyCannotBeSynced)
{
    using Fails = lxtest::FailingDisk::Fails;
    const struct {
        const char* name;
        const char* source;      // under the disk: the file a.jpg or the folder album (a.jpg, b.jpg)
        const char* failing;     // under the target: the folder whose syncs fail ("" for the target itself)
        Fails what;
        const char* named;       // under the target: what the message names
    } cases[] = {
        {"the target folder", "a.jpg", "", Fails::SyncOfFolder, ""},
        {"the copy's bytes", "a.jpg", "", Fails::SyncOfFilesIn, "a.jpg"},
        {"the target folder, for a new folder in it", "album", "", Fails::SyncOfFolder, ""},
        {"the new folder, for the files in it", "album", "album", Fails::SyncOfFolder, "album"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lxtest::TempDir disk;
        lxtest::ScratchMount other{"size=16m"};
        if (!other.Mounted())
            GTEST_SKIP() << other.Why();
        fs::create_directories(disk / "album");
        WriteFile(disk / "a.jpg", "a");
        WriteFile(disk / "album" / "a.jpg", "album a");
        WriteFile(disk / "album" / "b.jpg", "album b");
        const Entries before = Listing(disk.path());
        const QString source = Q(disk / c.source);

        lxtest::FailingDisk failing(other / c.failing, c.what);
        const FileOpResult r = MoveFiles({source}, Q(other.path()), {});

        EXPECT_GT(failing.Failures(), 0);
        EXPECT_EQ(Listing(disk.path()), before);
        EXPECT_EQ(r.failed.join('|').toStdString(), source.toStdString());
        EXPECT_EQ(r.filesDone, 0);
        const QString named = QDir::cleanPath(Q(other / c.named));
        EXPECT_EQ(r.error.toStdString(),
                  (source + ": " + LoadStringRes(61911).arg(named, QString::fromLocal8Bit(std::strerror(EIO)))).toStdString());
        for (const auto& [name, bytes] : Listing(other.path())) {
            const auto original = before.find(name);
            EXPECT_TRUE(original != before.end() && original->second == bytes) << name;
        }
    }
}

// A folder whose listing breaks off (a disk that cannot read it) is copied, moved or deleted
// only as far as it was read, and the operation fails with the system's error: what was not
// read stays in its place.
TEST(FileOperationTest, FolderReadInPartFails)
{
    const struct {
        const char* name;
        FileOpKind kind;
    } cases[] = {{"copy", FileOpKind::Copy}, {"move", FileOpKind::Move}, {"delete for good", FileOpKind::Delete}};
    for (const auto& [name, kind] : cases) {
        SCOPED_TRACE(name);
        lxtest::TempDir disk;
        lxtest::ScratchMount other{"size=16m"};
        if (!other.Mounted())
            GTEST_SKIP() << other.Why();
        const fs::path album = disk / "album";
        fs::create_directories(album);
        for (const char* file : {"a.jpg", "b.jpg", "c.jpg"})
            WriteFile(album / file, file);
        // In the order the folder gives them: the listing breaks off after the first.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(album))
            names.push_back(entry.path().filename().string());
        ASSERT_EQ(names.size(), 3u);

        lxtest::FailingDisk failing(album, lxtest::FailingDisk::Fails::ListingAtName, names[1]);
        const FileOpResult r = kind == FileOpKind::Copy   ? CopyFiles({Q(album)}, Q(other.path()), {})
                               : kind == FileOpKind::Move ? MoveFiles({Q(album)}, Q(other.path()), {})
                                                          : DeleteFiles({Q(album)}, false);

        EXPECT_GT(failing.Failures(), 0);
        EXPECT_EQ(r.failed.join('|').toStdString(), album.string());
        EXPECT_EQ(r.error.toStdString(), album.string() + ": " + std::strerror(EIO));
        EXPECT_EQ(ReadFile(album / names[0]), kind == FileOpKind::Copy ? names[0] : "");
        EXPECT_EQ(ReadFile(other / "album" / names[0]), kind == FileOpKind::Delete ? "" : names[0]);
        for (const std::string& unread : {names[1], names[2]}) {
            EXPECT_EQ(ReadFile(album / unread), unread);
            EXPECT_FALSE(fs::exists(other / "album" / unread)) << unread;
        }
    }
}

// Points the user's data folder, and so the trash, at another folder for as long as it lives.
class DataHome {
public:
    explicit DataHome(const fs::path& folder) : m_old(qgetenv("XDG_DATA_HOME")) { qputenv("XDG_DATA_HOME", folder.c_str()); }
    ~DataHome() { qputenv("XDG_DATA_HOME", m_old); }

private:
    QByteArray m_old;
};

// Deleting to the trash across file systems, stopped or failed part way through a folder:
// every entry in the trash keeps its info record, which names the place it came from, what
// went is whole there and what did not go stays in its place.
TEST(FileOperationTest, TrashStoppedOrFailedPartWayKeepsTheRecords)
{
    const std::string big(2 << 20, 'b');
    const struct {
        const char* name;
        bool trashOnTheMount;   // else the pictures are there
        const char* mountSize;
        bool stop;              // stopped inside album/b.tif; else the trash runs out of space there
        Entries trashed, left;
    } cases[] = {
        {"stopped", false, "size=16m", true, {{"x.jpg", "x"}, {"album", "/"}, {"album/a.jpg", "a"}},
         {{"album", "/"}, {"album/b.tif", big}, {"album/c.jpg", "c"}, {"z.jpg", "z"}}},
        {"failed for want of space", true, "size=1m", false,
         {{"x.jpg", "x"}, {"album", "/"}, {"album/a.jpg", "a"}, {"album/c.jpg", "c"}, {"z.jpg", "z"}},
         {{"album", "/"}, {"album/b.tif", big}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lxtest::TempDir disk;
        lxtest::ScratchMount other{c.mountSize};
        if (!other.Mounted())
            GTEST_SKIP() << other.Why();
        const DataHome home(c.trashOnTheMount ? other.path() : disk / "home");
        const fs::path pics = (c.trashOnTheMount ? disk.path() : other.path()) / "pics";
        fs::create_directories(pics / "album");
        WriteFile(pics / "x.jpg", "x");
        WriteFile(pics / "album" / "a.jpg", "a");
        WriteFile(pics / "album" / "b.tif", big);
        WriteFile(pics / "album" / "c.jpg", "c");
        WriteFile(pics / "z.jpg", "z");
        std::atomic<bool> cancel{false};
        FileOpHooks hooks;
        hooks.cancel = &cancel;
        hooks.progress = [&](const FileOpProgress& p) {
            if (c.stop && p.current.endsWith("album") && p.bytesDone > qint64(1 << 20))
                cancel = true;
        };

        const FileOpResult r = DeleteFiles({Q(pics / "x.jpg"), Q(pics / "album"), Q(pics / "z.jpg")}, true, hooks);

        EXPECT_EQ(r.cancelled, c.stop);
        EXPECT_EQ(r.failed.join('|').toStdString(), c.stop ? "" : (pics / "album").string());
        EXPECT_EQ(r.error.toStdString(), c.stop ? "" : (pics / "album").string() + ": " + std::strerror(ENOSPC));
        const fs::path trash = fs::path(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString()) / "Trash";
        ASSERT_EQ(trash.parent_path(), c.trashOnTheMount ? other.path() : disk / "home");
        EXPECT_EQ(Listing(trash / "files"), c.trashed);
        EXPECT_EQ(Listing(pics), c.left);
        Entries records;
        for (const auto& [name, bytes] : Listing(trash / "info"))
            records[name] = bytes.substr(0, bytes.find("\nDeletionDate="));
        Entries expected;
        for (const auto& entry : fs::directory_iterator(trash / "files")) {
            const std::string name = entry.path().filename().string();
            expected[name + ".trashinfo"] = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(Q(pics / name), "/").toStdString();
        }
        EXPECT_EQ(records, expected);
    }
}

// Deleting to the trash where the entry must be copied, from another file system or through
// another mount of the trash's own (same device, but a rename between them fails), and the
// info record cannot be synced (its bytes or its name in the info folder): the picture stays
// where it was and no record or entry is left in the trash, so a crash can never leave a
// trashed picture without its record.
TEST(FileOperationTest, TrashThatCopiesKeepsThePictureWhenItsRecordCannotBeSynced)
{
    using Fails = lxtest::FailingDisk::Fails;
    const struct {
        const char* name;
        bool bound;   // the picture is reached through a bind mount of the trash's disk
        Fails what;
    } cases[] = {
        {"another file system, the record's bytes", false, Fails::SyncOfFilesIn},
        {"another file system, the info folder", false, Fails::SyncOfFolder},
        {"a bind mount, the record's bytes", true, Fails::SyncOfFilesIn},
        {"a bind mount, the info folder", true, Fails::SyncOfFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lxtest::TempDir disk;
        lxtest::ScratchMount other{"size=16m"};
        if (!other.Mounted())
            GTEST_SKIP() << other.Why();
        lxtest::BindMount bound(disk.path());
        if (!bound.Mounted())
            GTEST_SKIP() << bound.Why();
        const DataHome home(disk / "home");
        const fs::path info = disk / "home" / "Trash" / "info";
        fs::create_directories(info);
        fs::create_directories(disk / "pics");
        const fs::path pics = c.bound ? bound / "pics" : other.path();
        WriteFile(pics / "x.jpg", "x");
        struct stat picture{}, trash{};
        ASSERT_EQ(::stat((pics / "x.jpg").c_str(), &picture), 0);
        ASSERT_EQ(::stat(info.c_str(), &trash), 0);
        ASSERT_EQ(picture.st_dev == trash.st_dev, c.bound);

        lxtest::FailingDisk failing(info, c.what);
        const FileOpResult r = DeleteFiles({Q(pics / "x.jpg")}, true, {});

        EXPECT_GT(failing.Failures(), 0);
        EXPECT_EQ(r.failed.join('|').toStdString(), (pics / "x.jpg").string());
        EXPECT_EQ(ReadFile(pics / "x.jpg"), "x");
        EXPECT_EQ(Listing(info), Entries{});
        EXPECT_EQ(Listing(disk / "home" / "Trash" / "files"), Entries{});
    }
}

// A copy killed mid-way (by a file-size limit with SIGXFSZ at its default, or by SIGKILL)
// leaves its hidden temporary file; the next copy into that folder removes it at once, as no
// one holds it any more, but never the file of a copy that runs, even one whose pid is unseen
// here (in another PID namespace or on another machine) and so looks dead.
TEST(FileOperationTest, LeftoversOfAKilledCopyGoWithTheNextCopy)
{
    for (const int signal : {SIGXFSZ, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        lxtest::TempDir dir;
        const fs::path dst = dir / "dst";
        fs::create_directories(dst);
        WriteFile(dir / "big.tif", std::string(3 << 20, 'x'));
        WriteFile(dir / "a.jpg", "a");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit limit{1 << 20, 1 << 20};
            ::signal(SIGXFSZ, SIG_DFL);
            FileOpHooks hooks;
            hooks.progress = [](const FileOpProgress& p) {
                if (p.bytesDone > 0)
                    ::raise(SIGKILL);
            };
            if (signal == SIGKILL || ::setrlimit(RLIMIT_FSIZE, &limit) == 0)
                CopyFiles({Q(dir / "big.tif")}, Q(dst), signal == SIGKILL ? hooks : FileOpHooks{});
            ::_exit(0);
        }
        int status = 0;
        ASSERT_TRUE(lxtest::WaitForChild(child, status, "copying until it is killed"));
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "the copy was not killed: " << status;
        const std::string dead = ".lumrix-copy-" + std::to_string(child) + "-";
        ASSERT_EQ(std::distance(fs::directory_iterator(dst), fs::directory_iterator()), 1);
        const fs::path leftover = fs::directory_iterator(dst)->path();
        ASSERT_EQ(leftover.filename().string().rfind(dead, 0), 0u) << leftover;

        std::string running = (dst / (".lumrix-copy-" + std::to_string(child) + "-XXXXXX")).string();
        const lxtest::OpenFile copying(TemporaryFile::CreateNamed(running));
        ASSERT_TRUE(copying.Valid());
        WriteFile(running, "r");
        // An older copier's file, unmarked and unlocked while it runs, stays too.
        const std::string older = ".lumrix-copy-" + std::to_string(child) + "-older";
        WriteFile(dst / older, "o");
        ASSERT_TRUE(CopyFiles({Q(dir / "a.jpg")}, Q(dst), {}).Succeeded());
        EXPECT_EQ(Tree(dst), (std::map<std::string, std::string>{
                                 {fs::path(running).filename().string(), "r"}, {older, "o"}, {"a.jpg", "a"}}));
    }
}

// A whole run reports its end at the totals.
TEST(FileOperationTest, ProgressEndsAtTheTotals)
{
    Scene s;
    FileOpProgress last;
    FileOpHooks hooks;
    hooks.progress = [&](const FileOpProgress& p) { last = p; };
    const FileOpResult r = CopyFiles({Q(s.src)}, Q(s.dst), hooks);
    EXPECT_TRUE(r.Succeeded()) << r.error.toStdString();
    EXPECT_EQ(last.filesTotal, 4);   // a.jpg, b.png, sub/c.gif, sub/link
    EXPECT_EQ(last.filesDone, 4);
    EXPECT_EQ(last.bytesTotal, qint64(std::string("new a" "b" "c").size()));
    EXPECT_EQ(last.bytesDone, last.bytesTotal);
}

}   // namespace

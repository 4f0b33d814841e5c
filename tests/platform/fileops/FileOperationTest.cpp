#include "platform/fileops/FileOperation.h"

#include "support/TempDir.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <vector>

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
    const FileOpResult r = c.move ? MoveFiles(sources, Q(s.dst), ask) : CopyFiles(sources, Q(s.dst), ask);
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
    const FileOpResult r = CopyFiles({Q(s.src / "a.jpg")}, Q(s.src), [](const QString&, const QString&) {
        ADD_FAILURE() << "asked";
        return OverwriteAnswer::Replace;
    });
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
        const FileOpResult r = c.move ? MoveFiles({source}, folder, nullptr) : CopyFiles({source}, folder, nullptr);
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

}   // namespace

/*
 * Tests DirWatch, which watches folders and hands out DirNotice records tagged with the watch
 * descriptor that Add returned. Each test adds watches, changes files on disk, then alternates
 * Wait and Take until the notices come in, and compares them through Describe, which turns each
 * notice into one string. The tests cover the order of notices for single changes, moves between
 * two watched folders, use counting when one folder is added twice, the errors Add returns, Wake,
 * and the notices rebuilt after the kernel's queue overflows.
 */
#include "platform/dirwatch/DirWatch.h"

#include "FolderTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string Describe(const DirNotice& n)
{
    // The table is indexed by the DirChange value, so its order follows the enum's. A "gone"
    // notice has an empty name, which gives "gone " with a trailing blank.
    static const char* const kinds[] = {"added", "removed", "written", "attributes", "renamed", "gone"};
    std::string text = std::string(kinds[static_cast<int>(n.change)]) + " " + n.name;
    if (n.change == DirChange::Renamed)
        text += " -> " + n.newName;
    return text;
}

// Serves the watch until `want` notices of `wd` arrived (or 5 s passed), then for one more
// rename hold, so that a stray extra notice is seen too.
std::vector<std::string> Collect(DirWatch& watch, int wd, std::size_t want)
{
    std::vector<std::string> seen;
    std::vector<DirNotice> batch;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // settle starts equal to deadline and is pushed back only once, the first time enough notices
    // have come in. For example, with want = 2 and both notices in after 300 ms, the loop ends at
    // about 300 ms + kRenameHold + 100 ms. With want = 0 this happens on the first round.
    auto settle = deadline;
    while (std::chrono::steady_clock::now() < settle) {
        // Each wait is capped at 20 ms, so the clock is checked at least that often.
        watch.Wait(20ms);
        batch.clear();
        watch.Take(batch);
        for (const DirNotice& n : batch) {
            // Notices from any other watch descriptor are ignored.
            if (n.wd == wd)
                seen.push_back(Describe(n));
        }
        if (seen.size() >= want && settle == deadline)
            settle = std::chrono::steady_clock::now() + DirWatch::kRenameHold + 100ms;
    }
    return seen;
}

struct Case {
    const char* title;
    std::function<void(const fs::path& dir, const fs::path& outside)> act;
    // Notices of the watched folder, in the form Describe gives, in the order they must arrive.
    std::vector<std::string> expected;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.title;
}


class DirWatchCase : public ::testing::TestWithParam<Case> {};

TEST_P(DirWatchCase, ReportsChangesInOrder)
{
    lxtest::TempDir tmp;
    const fs::path dir = tmp / "watched";
    const fs::path outside = tmp / "outside";
    fs::create_directories(dir / "sub");
    fs::create_directories(outside);
    lxtest::WriteFile(dir / "a.jpg", "a");
    // Two names that differ only in case need a case-sensitive file system.
    lxtest::WriteFile(dir / "A.jpg", "A");
    lxtest::WriteFile(outside / "in.jpg", "in");

    DirWatch watch;
    // Zero means the watch was set up; Add's failures come back as negative errno values instead
    // (see ENOTDIR and ENOENT below).
    ASSERT_EQ(watch.SetupError(), 0);
    const int wd = watch.Add(dir.string());
    ASSERT_GE(wd, 0);

    // The watch exists before the change is made, so every notice of the change is expected.
    GetParam().act(dir, outside);
    EXPECT_EQ(Collect(watch, wd, GetParam().expected.size()), GetParam().expected);
}

// By these expectations, a rename inside the folder is one "renamed" notice. A move across its
// edge is "removed" or "added" alone, with no write. A deleted folder reports its entries, then
// "gone". A folder moved away reports only "gone".
INSTANTIATE_TEST_SUITE_P(
    Changes, DirWatchCase,
    ::testing::Values(
        Case{"create",
             [](const fs::path& d, const fs::path&) { lxtest::WriteFile(d / "new.png", "x"); },
             {"added new.png", "written new.png"}},
        Case{"rename",
             [](const fs::path& d, const fs::path&) { fs::rename(d / "a.jpg", d / "b.jpg"); },
             {"renamed a.jpg -> b.jpg"}},
        Case{"move out, then a new file of the same name",
             [](const fs::path& d, const fs::path& o) {
                 fs::rename(d / "a.jpg", o / "a.jpg");
                 lxtest::WriteFile(d / "a.jpg", "again");
             },
             {"removed a.jpg", "added a.jpg", "written a.jpg"}},
        Case{"move in",
             [](const fs::path& d, const fs::path& o) { fs::rename(o / "in.jpg", d / "in.jpg"); },
             {"added in.jpg"}},
        Case{"delete one of two names differing in case",
             [](const fs::path& d, const fs::path&) { fs::remove(d / "A.jpg"); },
             {"removed A.jpg"}},
        Case{"temporary file renamed over a picture",
             [](const fs::path& d, const fs::path&) {
                 lxtest::WriteFile(d / "a.jpg.tmp", "new");
                 fs::rename(d / "a.jpg.tmp", d / "a.jpg");
             },
             {"added a.jpg.tmp", "written a.jpg.tmp", "renamed a.jpg.tmp -> a.jpg"}},
        Case{"folder deleted",
             [](const fs::path& d, const fs::path&) { fs::remove_all(d); },
             {"removed A.jpg", "removed a.jpg", "removed sub", "gone "}},
        Case{"folder moved away",
             [](const fs::path& d, const fs::path& o) { fs::rename(d, o / "moved"); },
             {"gone "}}),
    [](const auto& info) { return TestName(info.param.title); });

// A move between two watched folders is not one rename: it is a removal under the first
// descriptor, then an addition under the second.
TEST(DirWatch, MoveBetweenTwoWatchedFoldersIsRemovedThenAdded)
{
    lxtest::TempDir tmp;
    fs::create_directories(tmp / "one");
    fs::create_directories(tmp / "two");
    lxtest::WriteFile(tmp / "one" / "p.jpg", "p");
    DirWatch watch;
    const int one = watch.Add((tmp / "one").string());
    const int two = watch.Add((tmp / "two").string());
    ASSERT_GE(one, 0);
    ASSERT_GE(two, 0);
    fs::rename(tmp / "one" / "p.jpg", tmp / "two" / "p.jpg");

    std::vector<DirNotice> all;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // The loop stops at two notices or after five seconds, whichever comes first.
    while (all.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        watch.Wait(20ms);
        watch.Take(all);
    }
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].wd, one);
    EXPECT_EQ(Describe(all[0]), "removed p.jpg");
    EXPECT_EQ(all[1].wd, two);
    EXPECT_EQ(Describe(all[1]), "added p.jpg");
}

TEST(DirWatch, OneFolderThroughTwoPathsIsOneCountedWatch)
{
    lxtest::TempDir tmp;
    fs::create_directories(tmp / "real");
    // The link and the real path lead to the same folder, so the second Add must return the same
    // descriptor.
    fs::create_directory_symlink(tmp / "real", tmp / "link");
    lxtest::WriteFile(tmp / "file", "");
    DirWatch watch;
    const int wd = watch.Add((tmp / "real").string());
    ASSERT_GE(wd, 0);
    EXPECT_EQ(watch.Add((tmp / "link").string()), wd);
    EXPECT_EQ(watch.Uses(wd), 2);
    // Add reports failures as negated errno values: a plain file gives -ENOTDIR, a missing path
    // -ENOENT.
    EXPECT_EQ(watch.Add((tmp / "file").string()), -ENOTDIR);
    EXPECT_EQ(watch.Add((tmp / "missing").string()), -ENOENT);

    // Each Remove takes back one use. The watch keeps delivering until the count reaches zero, so
    // after the first Remove the new file is still reported and after the second nothing is.
    watch.Remove(wd);
    EXPECT_EQ(watch.Uses(wd), 1);
    lxtest::WriteFile(tmp / "real" / "x.jpg", "x");
    EXPECT_EQ(Collect(watch, wd, 2), (std::vector<std::string>{"added x.jpg", "written x.jpg"}));

    watch.Remove(wd);
    EXPECT_EQ(watch.Uses(wd), 0);
    lxtest::WriteFile(tmp / "real" / "y.jpg", "y");
    // With want = 0 the wait is only kRenameHold + 100 ms, long enough to see a stray notice.
    EXPECT_TRUE(Collect(watch, wd, 0).empty());
}

TEST(DirWatch, WakeEndsAWaitAtOnce)
{
    DirWatch watch;
    // Wake called before Wait makes that Wait return true at once. The next Wait returns false, so
    // one Wake ends one wait.
    watch.Wake();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(watch.Wait(10s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_FALSE(watch.Wait(10ms));
}

// Nobody reads while 10000 files are made, so the kernel's queue overflows; what was lost comes
// back from comparing the folder with what was known of it.
TEST(DirWatch, OverflowReportsWhatWasLost)
{
    lxtest::TempDir tmp;
    const fs::path dir = tmp / "burst";
    fs::create_directories(dir);
    lxtest::WriteFile(dir / "old.jpg", "old");
    lxtest::WriteFile(dir / "kept.jpg", "kept");
    lxtest::WriteFile(dir / "changed.jpg", "before");
    DirWatch watch;
    const int wd = watch.Add(dir.string());
    ASSERT_GE(wd, 0);

    std::set<QString> made;
    // MakeOverflowBurst adds the name of each file it makes to `made`. The expected end state is
    // those files plus kept.jpg and changed.jpg, with old.jpg gone.
    MakeOverflowBurst(dir, made);
    const std::size_t kFiles = made.size();
    fs::remove(dir / "old.jpg");
    lxtest::WriteFile(dir / "changed.jpg", "after, and longer");

    std::set<std::string> present = {"kept.jpg", "changed.jpg", "old.jpg"};
    bool changedSeen = false;
    std::vector<DirNotice> batch;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        // The loop stops early only once a wait has timed out, the last batch was empty and the
        // count is right. A stop between two batches of rebuilt notices is thus unlikely.
        if (!watch.Wait(200ms) && batch.empty() && present.size() == kFiles + 2)
            break;
        batch.clear();
        watch.Take(batch);
        for (const DirNotice& n : batch) {
            if (n.change == DirChange::Added)
                present.insert(n.name);
            else if (n.change == DirChange::Removed)
                present.erase(n.name);
            else if (n.change == DirChange::Written && n.name == "changed.jpg")
                changedSeen = true;
        }
    }
    EXPECT_EQ(present.size(), kFiles + 2);
    EXPECT_EQ(present.count("old.jpg"), 0u);
    EXPECT_EQ(present.count("f9999.jpg"), 1u);
    EXPECT_TRUE(changedSeen);
}

} // namespace

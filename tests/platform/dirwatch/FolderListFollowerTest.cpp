/*
 * Drives FollowFolderChange with scripted change messages against a StandInList and checks the
 * list's items and its queue of modified files afterwards. Each case names the listed folder, the
 * paths listed at the start, a sequence of changes applied in order, and the expected results.
 * Items() shows a file that was read again as its path followed by " (reread)", so one comparison
 * covers both place and rereading.
 */
#include "platform/dirwatch/FolderListFollower.h"

#include "FolderTestSupport.h"

#include <gtest/gtest.h>

namespace {

// One change message as the follower receives it. newPath is only filled for renames; the cases
// pass an empty string otherwise.
struct Change {
    UINT message;
    const char* path;
    const char* newPath;
};

// after is the expected Items() text in list order, and queued is the expected order of distinct
// queued paths.
struct FollowCase {
    const char* title;
    const char* folder;
    QStringList before;
    std::vector<Change> changes;
    QStringList after;
    QStringList queued;
};

// gtest's printing hook, so a failing case is reported by its title rather than by its raw bytes.
void PrintTo(const FollowCase& c, std::ostream* os)
{
    *os << c.title;
}

class FollowFolderChangeCase : public ::testing::TestWithParam<FollowCase> {};

TEST_P(FollowFolderChangeCase, KeepsTheListInStepWithTheFolder)
{
    const FollowCase& c = GetParam();
    StandInList list(c.folder, c.before);
    // Changes are applied one after another to the same list, so a case checks what a sequence
    // leaves behind, such as a modification queued before a rename.
    for (const Change& change : c.changes)
        FollowFolderChange(list, change.message, change.path, change.newPath);
    EXPECT_EQ(list.Items(), c.after);
    EXPECT_EQ(list.queued, c.queued);
}

// In the outside-folder case the folder is spelled "/p/" with a trailing slash, and "/p/sub/a.jpg"
// is expected to be dropped: only direct children of the listed folder count. TestName makes test
// names from titles, so "new file is added" runs as new_file_is_added.
INSTANTIATE_TEST_SUITE_P(
    Cases, FollowFolderChangeCase,
    ::testing::Values(
        FollowCase{"new file is added", "/p", {"/p/a.jpg"}, {{WM_FOLDER_FILE_ADDED, "/p/b.jpg", ""}},
                   {"/p/a.jpg", "/p/b.jpg"}, {}},
        FollowCase{"listed file added again is read again", "/p", {"/p/a.jpg"},
                   {{WM_FOLDER_FILE_ADDED, "/p/a.jpg", ""}}, {"/p/a.jpg (reread)"}, {}},
        FollowCase{"removal takes only the exact name", "/p", {"/p/a.jpg", "/p/A.jpg"},
                   {{WM_FOLDER_FILE_REMOVED, "/p/A.jpg", ""}}, {"/p/a.jpg"}, {}},
        FollowCase{"temporary file renamed over a picture keeps the picture's place", "/p", {"/p/a.jpg", "/p/b.jpg"},
                   {{WM_FOLDER_FILE_ADDED, "/p/a.jpg.tmp", ""},
                    {WM_FOLDER_FILE_MODIFIED, "/p/a.jpg.tmp", ""},
                    {WM_FOLDER_FILE_RENAMED, "/p/a.jpg.tmp", "/p/a.jpg"}},
                   {"/p/a.jpg (reread)", "/p/b.jpg"}, {"/p/a.jpg"}},
        FollowCase{"rename keeps the place", "/p", {"/p/a.jpg", "/p/b.jpg"},
                   {{WM_FOLDER_FILE_RENAMED, "/p/a.jpg", "/p/c.jpg"}}, {"/p/c.jpg (reread)", "/p/b.jpg"}, {}},
        FollowCase{"rename of an unlisted file adds it", "/p", {"/p/a.jpg"},
                   {{WM_FOLDER_FILE_RENAMED, "/p/x.part", "/p/x.jpg"}}, {"/p/a.jpg", "/p/x.jpg"}, {}},
        FollowCase{"rename of an unlisted file onto a listed name reads it again", "/p", {"/p/a.jpg", "/p/b.jpg"},
                   {{WM_FOLDER_FILE_RENAMED, "/p/x.part", "/p/a.jpg"}}, {"/p/a.jpg (reread)", "/p/b.jpg"}, {}},
        FollowCase{"a queued file stays queued under its new name", "/p", {"/p/a.jpg", "/p/b.jpg"},
                   {{WM_FOLDER_FILE_MODIFIED, "/p/a.jpg", ""},
                    {WM_FOLDER_FILE_MODIFIED, "/p/b.jpg", ""},
                    {WM_FOLDER_FILE_RENAMED, "/p/a.jpg", "/p/c.jpg"}},
                   {"/p/c.jpg (reread)", "/p/b.jpg"}, {"/p/b.jpg", "/p/c.jpg"}},
        FollowCase{"changes outside the listed folder are dropped", "/p/", {"/p/a.jpg"},
                   {{WM_FOLDER_FILE_ADDED, "/old/b.jpg", ""},
                    {WM_FOLDER_FILE_REMOVED, "/p/sub/a.jpg", ""},
                    {WM_FOLDER_FILE_RENAMED, "/old/a.jpg", "/old/c.jpg"},
                    {WM_FOLDER_FILE_MODIFIED, "/old/a.jpg", ""},
                    {WM_FOLDER_FILE_ADDED, "/p/c.jpg", ""}},
                   {"/p/a.jpg", "/p/c.jpg"}, {}},
        FollowCase{"files in the root folder", "/", {}, {{WM_FOLDER_FILE_ADDED, "/r.jpg", ""}}, {"/r.jpg"}, {}},
        FollowCase{"modifications are queued once", "/p", {"/p/a.jpg"},
                   {{WM_FOLDER_FILE_MODIFIED, "/p/a.jpg", ""}, {WM_FOLDER_FILE_MODIFIED, "/p/a.jpg", ""}},
                   {"/p/a.jpg"}, {"/p/a.jpg"}}),
    [](const auto& info) { return TestName(info.param.title); });

} // namespace

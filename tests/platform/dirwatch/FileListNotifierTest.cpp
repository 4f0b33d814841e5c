#include "platform/dirwatch/FileListNotifier.h"

#include "platform/dirwatch/FolderMonitor.h"

#include "FolderTestSupport.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Stands in for the file-list panel: answers the notifier's messages as the panel does, by
// following them with its list.
class StandInPanel : public QObject {
public:
    StandInPanel(const QString& folder, const QStringList& paths) : list(folder, paths) {}

    StandInList list;
    int messages = 0;
    QStringList lost; // "folder error" of each watch that ended

protected:
    bool event(QEvent* e) override
    {
        // Only notifier messages are handled; any other event goes on to QObject.
        if (e->type() != CWndMessageEvent::Type())
            return QObject::event(e);
        auto* message = static_cast<CWndMessageEvent*>(e);
        ++messages;
        // A lost watch is kept as "folder error" text and does not touch the list; every other
        // message is applied through FollowFolderChange with both of its parameters read as texts.
        if (message->message == WM_FOLDER_WATCH_LOST)
            lost << FolderMessageText(message->wParam) + QStringLiteral(" %1").arg(message->lParam);
        else
            FollowFolderChange(list, message->message, FolderMessageText(message->wParam),
                           FolderMessageText(message->lParam));
        message->result = 0;
        return true;
    }
};

struct PanelCase {
    const char* title;
    std::function<void(const fs::path& dir, const fs::path& outside)> act;
    // Names are relative to the folder and are checked in list order.
    QStringList after; // names in the folder, " (reread)" where the item was read again
};

void PrintTo(const PanelCase& c, std::ostream* os)
{
    *os << c.title;
}

class FileListNotifierCase : public ::testing::TestWithParam<PanelCase> {};

TEST_P(FileListNotifierCase, ThePanelsListFollowsTheFolder)
{
    lxtest::TempDir tmp;
    const fs::path dir = tmp / "pics";
    const fs::path outside = tmp / "outside";
    fs::create_directories(dir);
    fs::create_directories(outside);
    for (const char* name : {"a.jpg", "A.jpg", "b.png"})
        lxtest::WriteFile(dir / name, name);
    lxtest::WriteFile(outside / "in.jpg", "in");

    // The list starts with the three files written above, in the same order.
    StandInPanel panel(Q(dir), {Q(dir / "a.jpg"), Q(dir / "A.jpg"), Q(dir / "b.png")});
    CFileListNotifier notifier;
    notifier.SetWindow(GetSafeHwnd(&panel));
    CFolderMonitor monitor(TRUE, FOLDER_FILTER_NAME_ONLY);
    ASSERT_EQ(monitor.WatchDirectory(Q(dir), kPanelFilter, &notifier), ERROR_SUCCESS);

    GetParam().act(dir, outside);
    QStringList expected;
    for (const QString& name : GetParam().after)
        expected << Q(dir) + "/" + name;
    // Waits until the list matches or five seconds pass; Settle then lets any late message
    // through, so an extra change after the match still fails the check below.
    lxtest::ProcessEventsUntil([&] { return panel.list.Items() == expected; }, 5s);
    Settle();
    EXPECT_EQ(panel.list.Items(), expected);
    monitor.UnwatchAllDirectories();
    // Delivers messages still posted to the panel while it is alive, before it leaves scope.
    QCoreApplication::sendPostedEvents();
}

// By these expectations, a file copied in is appended at the end. A rename keeps the item's place
// and has it read again. A temporary file renamed over a listed name leaves the list with no item
// for the temporary name, only the old item read again. Deleting the folder empties the list.
INSTANTIATE_TEST_SUITE_P(
    Changes, FileListNotifierCase,
    ::testing::Values(
        PanelCase{"copy in",
                  [](const fs::path& d, const fs::path& o) { fs::copy_file(o / "in.jpg", d / "in.jpg"); },
                  {"a.jpg", "A.jpg", "b.png", "in.jpg"}},
        PanelCase{"rename", [](const fs::path& d, const fs::path&) { fs::rename(d / "b.png", d / "c.png"); },
                  {"a.jpg", "A.jpg", "c.png (reread)"}},
        PanelCase{"move out", [](const fs::path& d, const fs::path& o) { fs::rename(d / "a.jpg", o / "a.jpg"); },
                  {"A.jpg", "b.png"}},
        PanelCase{"temporary file renamed over a picture",
                  [](const fs::path& d, const fs::path&) {
                      lxtest::WriteFile(d / ".a.jpg.tmp", "new picture");
                      fs::rename(d / ".a.jpg.tmp", d / "a.jpg");
                  },
                  {"a.jpg (reread)", "A.jpg", "b.png"}},
        PanelCase{"delete one of two names differing in case",
                  [](const fs::path& d, const fs::path&) { fs::remove(d / "a.jpg"); }, {"A.jpg", "b.png"}},
        PanelCase{"delete the watched folder", [](const fs::path& d, const fs::path&) { fs::remove_all(d); }, {}}),
    [](const auto& info) { return TestName(info.param.title); });

TEST(FileListNotifier, TellsThePanelThatItsFolderWent)
{
    lxtest::TempDir tmp;
    const fs::path dir = tmp / "pics";
    fs::create_directories(dir);
    StandInPanel panel(Q(dir), {});
    CFileListNotifier notifier;
    notifier.SetWindow(GetSafeHwnd(&panel));
    CFolderMonitor monitor(TRUE, FOLDER_FILTER_NAME_ONLY);
    ASSERT_EQ(monitor.WatchDirectory(Q(dir), kPanelFilter, &notifier), ERROR_SUCCESS);
    fs::remove_all(dir);
    lxtest::ProcessEventsUntil([&] { return !panel.lost.isEmpty(); }, 5s);
    // The lost message names the folder, and its error is ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(panel.lost, QStringList{Q(dir) + QStringLiteral(" %1").arg(ERROR_PATH_NOT_FOUND)});
    monitor.UnwatchAllDirectories();
    QCoreApplication::sendPostedEvents();
}

// Only the first call is counted. The calls made after the panel is deleted have no expectation:
// the test passes if they return without reaching the freed panel.
TEST(FileListNotifier, SendsNothingOnceThePanelIsGone)
{
    lxtest::TempDir tmp;
    auto* panel = new StandInPanel(Q(tmp.path()), {});
    CFileListNotifier notifier;
    notifier.SetWindow(GetSafeHwnd(panel));
    notifier.OnFileAdded(Q(tmp / "x.jpg"));
    EXPECT_EQ(panel->messages, 1);
    delete panel;
    notifier.OnFileAdded(Q(tmp / "y.jpg"));
    notifier.OnFileNameChanged(Q(tmp / "y.jpg"), Q(tmp / "z.jpg"));
}

// The worker names the current folder before each change it reports; holding it there the
// first time keeps it from reading while the burst fills the kernel's queue.
class StallingNotifier : public CFileListNotifier {
public:
    void SetCurrentFolder(const QString& folder) override
    {
        stall.HoldOnce();
        CFileListNotifier::SetCurrentFolder(folder);
    }

    WorkerStall stall;
};

// first.jpg makes the worker report a change, so it stops in SetCurrentFolder. The burst and the
// deletion of gone.jpg happen while it is held, and only then is it released, so the queue
// overflows and the list must be rebuilt.
TEST(FileListNotifier, ABurstThatOverflowsTheQueueEndsWithTheRightList)
{
    lxtest::TempDir tmp;
    const fs::path dir = tmp / "burst";
    fs::create_directories(dir);
    lxtest::WriteFile(dir / "gone.jpg", "x");
    lxtest::WriteFile(dir / "kept.jpg", "x");
    StandInPanel panel(Q(dir), {Q(dir / "gone.jpg"), Q(dir / "kept.jpg")});
    StallingNotifier notifier;
    notifier.SetWindow(GetSafeHwnd(&panel));
    CFolderMonitor monitor(TRUE, FOLDER_FILTER_NAME_ONLY);
    ASSERT_EQ(monitor.WatchDirectory(Q(dir), kPanelFilter, &notifier), ERROR_SUCCESS);

    lxtest::WriteFile(dir / "first.jpg", "x");
    ASSERT_TRUE(notifier.stall.WaitHeld());
    std::set<QString> expected = {Q(dir / "kept.jpg"), Q(dir / "first.jpg")};
    MakeOverflowBurst(dir, expected);
    fs::remove(dir / "gone.jpg");
    notifier.stall.Release();

    // A full minute is allowed because the whole burst has to reach the panel.
    lxtest::ProcessEventsUntil([&] { return panel.list.Paths() == expected; }, 60s);
    Settle();
    EXPECT_EQ(panel.list.Paths().size(), expected.size());
    EXPECT_TRUE(panel.list.Paths() == expected);
    // Paths is compared as a set, so a duplicate would be hidden there; equal counts of Items and
    // the set show that no item is listed twice.
    EXPECT_EQ(panel.list.Items().size(), static_cast<qsizetype>(expected.size())); // no item twice

    // The watch goes on after the overflow.
    lxtest::WriteFile(dir / "after.jpg", "x");
    expected.insert(Q(dir / "after.jpg"));
    EXPECT_TRUE(lxtest::ProcessEventsUntil([&] { return panel.list.Paths() == expected; }, 5s));
    monitor.UnwatchAllDirectories();
    QCoreApplication::sendPostedEvents();
}

} // namespace

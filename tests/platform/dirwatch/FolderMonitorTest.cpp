#include "platform/dirwatch/FolderMonitor.h"

#include "platform/dirwatch/FolderChangeSink.h"

#include "FolderTestSupport.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class FolderMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = tmp / "pics";
        fs::create_directories(dir);
        handler = new RecordingHandler;
    }
    void TearDown() override
    {
        monitor.UnwatchAllDirectories();
        QCoreApplication::sendPostedEvents();
        handler->Release();
    }
    bool SeenFileLines(const QStringList& expected)
    {
        const bool ok = SpinUntil([&] { return handler->FileLines().size() >= expected.size(); });
        Settle();
        EXPECT_EQ(handler->FileLines(), expected);
        return ok;
    }

    lxtest::TempDir tmp;
    fs::path dir;
    CFolderMonitor monitor{TRUE, 0};
    RecordingHandler* handler = nullptr;
};

struct ResultCase {
    const char* title;
    std::function<DWORD(CFolderMonitor&, const fs::path& dir, CFolderChangeHandler*)> call;
    DWORD result;
};

TEST_F(FolderMonitorTest, RefusedRequestsLeaveTheWatchesAsTheyWere)
{
    lxtest::WriteFile(dir / "file.jpg", "x");
    const ResultCase cases[] = {
        {"empty folder", [](auto& m, auto&, auto* h) { return m.WatchDirectory("", kPanelFilter, h); },
         ERROR_INVALID_PARAMETER},
        {"no filter", [](auto& m, auto& d, auto* h) { return m.WatchDirectory(Q(d), 0, h); }, ERROR_INVALID_PARAMETER},
        {"no handler", [](auto& m, auto& d, auto*) { return m.WatchDirectory(Q(d), kPanelFilter, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"missing", [](auto& m, auto& d, auto* h) { return m.WatchDirectory(Q(d / "nope"), kPanelFilter, h); },
         ERROR_BAD_PATHNAME},
        {"a file", [](auto& m, auto& d, auto* h) { return m.WatchDirectory(Q(d / "file.jpg"), kPanelFilter, h); },
         ERROR_BAD_PATHNAME},
        {"other case", [](auto& m, auto& d, auto* h) { return m.WatchDirectory(Q(d.parent_path() / "PICS"), kPanelFilter, h); },
         ERROR_BAD_PATHNAME},
        {"subtree", [](auto& m, auto& d, auto* h) { return m.WatchDirectory(Q(d), kPanelFilter, h, TRUE); },
         ERROR_NOT_SUPPORTED},
    };
    ASSERT_EQ(monitor.WatchDirectory(Q(dir), kPanelFilter, handler), ERROR_SUCCESS);
    for (const ResultCase& c : cases)
        EXPECT_EQ(c.call(monitor, dir, handler), c.result) << c.title;

    lxtest::WriteFile(dir / "new.jpg", "x");
    SeenFileLines({"added " + Q(dir / "new.jpg"), "modified " + Q(dir / "new.jpg")});
    EXPECT_EQ(handler->GetMonitor(), &monitor);
}

TEST_F(FolderMonitorTest, StartsAndStopsReachTheHandlerOnItsThread)
{
    ASSERT_EQ(monitor.WatchDirectory(Q(dir), kPanelFilter, handler), ERROR_SUCCESS);
    EXPECT_EQ(handler->Lines(), QStringList{"started 0 " + Q(dir)});
    EXPECT_TRUE(monitor.UnwatchDirectory(Q(dir)));
    EXPECT_EQ(handler->Lines(), (QStringList{"started 0 " + Q(dir), "stopped " + Q(dir)}));
    EXPECT_FALSE(monitor.UnwatchDirectory(Q(dir)));
    EXPECT_EQ(handler->GetMonitor(), nullptr);
}

TEST_F(FolderMonitorTest, WatchingTheSameTextAgainReplacesTheWatch)
{
    ASSERT_EQ(monitor.WatchDirectory(Q(dir), kPanelFilter, handler), ERROR_SUCCESS);
    ASSERT_EQ(monitor.WatchDirectory(Q(dir), kPanelFilter, handler), ERROR_SUCCESS);
    fs::create_directory(dir / "sub");
    SeenFileLines({"added " + Q(dir / "sub")});
}

TEST_F(FolderMonitorTest, TwoSpellingsOfOneFolderAreTwoWatchesOfOneKernelWatch)
{
    const QString slash = Q(dir) + "/";
    ASSERT_EQ(monitor.WatchDirectory(Q(dir), kPanelFilter, handler), ERROR_SUCCESS);
    ASSERT_EQ(monitor.WatchDirectory(slash, kPanelFilter, handler), ERROR_SUCCESS);
    lxtest::WriteFile(dir / "a.jpg", "a");
    fs::rename(dir / "a.jpg", dir / "b.jpg");
    SeenFileLines({"added " + Q(dir / "a.jpg"), "added " + slash + "a.jpg", "modified " + Q(dir / "a.jpg"),
                   "modified " + slash + "a.jpg", "renamed " + Q(dir / "a.jpg") + " -> " + Q(dir / "b.jpg"),
                   "renamed " + slash + "a.jpg -> " + slash + "b.jpg"});

    EXPECT_TRUE(monitor.UnwatchDirectory(slash));
    handler->Clear();
    fs::remove(dir / "b.jpg");
    SeenFileLines({"removed " + Q(dir / "b.jpg")});
}

TEST_F(FolderMonitorTest, EventsOfAStoppedWatchAreDropped)
{
    ASSERT_EQ(monitor.WatchDirectory(Q(dir), kPanelFilter, handler), ERROR_SUCCESS);
    lxtest::WriteFile(dir / "late.jpg", "x");
    // Give the worker time to post the events, without handling them.
    QThread::msleep(300);
    EXPECT_TRUE(monitor.UnwatchDirectory(Q(dir)));
    Settle();
    EXPECT_TRUE(handler->FileLines().isEmpty());
}

TEST_F(FolderMonitorTest, TheWorkerOutlivesTheLastWatchUntilAllAreUnwatched)
{
    EXPECT_FALSE(monitor.UnwatchAllDirectories());
    ASSERT_EQ(monitor.WatchDirectory(Q(dir), kPanelFilter, handler), ERROR_SUCCESS);
    EXPECT_TRUE(monitor.UnwatchDirectory(Q(dir)));
    EXPECT_TRUE(monitor.UnwatchAllDirectories());
    EXPECT_FALSE(monitor.UnwatchAllDirectories());

    ASSERT_EQ(monitor.WatchDirectory(Q(dir), kPanelFilter, handler), ERROR_SUCCESS);
    lxtest::WriteFile(dir / "again.jpg", "x");
    SeenFileLines({"added " + Q(dir / "again.jpg"), "modified " + Q(dir / "again.jpg")});
}

TEST_F(FolderMonitorTest, DeletingTheWatchedFolderEndsItsWatch)
{
    lxtest::WriteFile(dir / "a.jpg", "a");
    ASSERT_EQ(monitor.WatchDirectory(Q(dir), kPanelFilter, handler), ERROR_SUCCESS);
    fs::remove_all(dir);
    SeenFileLines({"removed " + Q(dir / "a.jpg"), QStringLiteral("error %1 ").arg(ERROR_PATH_NOT_FOUND) + Q(dir)});
    EXPECT_FALSE(monitor.UnwatchDirectory(Q(dir)));
    EXPECT_EQ(handler->GetMonitor(), nullptr);

    fs::create_directories(dir);
    handler->Clear();
    ASSERT_EQ(monitor.WatchDirectory(Q(dir), kPanelFilter, handler), ERROR_SUCCESS);
    lxtest::WriteFile(dir / "b.jpg", "b");
    SeenFileLines({"added " + Q(dir / "b.jpg"), "modified " + Q(dir / "b.jpg")});
}

TEST_F(FolderMonitorTest, AHandlerJoiningAnotherMonitorLeavesTheFirst)
{
    CFolderMonitor other(TRUE, 0);
    fs::create_directories(tmp / "other");
    ASSERT_EQ(monitor.WatchDirectory(Q(dir), kPanelFilter, handler), ERROR_SUCCESS);
    ASSERT_EQ(other.WatchDirectory(Q(tmp / "other"), kPanelFilter, handler), ERROR_SUCCESS);
    EXPECT_EQ(handler->GetMonitor(), &other);
    EXPECT_FALSE(monitor.UnwatchDirectory(Q(dir)));
    EXPECT_TRUE(other.UnwatchAllFor(handler));
    EXPECT_EQ(handler->GetMonitor(), nullptr);
}

TEST_F(FolderMonitorTest, AHandlerGoneFromTheHeapEndsItsWatches)
{
    auto* own = new RecordingHandler;
    ASSERT_EQ(monitor.WatchDirectory(Q(dir), kPanelFilter, own), ERROR_SUCCESS);
    EXPECT_EQ(own->Release(), 1); // the watch keeps it
    EXPECT_TRUE(monitor.UnwatchAllFor(own)); // and lets it go: it is deleted here
    EXPECT_FALSE(monitor.UnwatchDirectory(Q(dir)));
}

// Without window delivery the handler runs on the worker; holding it there keeps the worker
// from reading while the files are made, so the kernel's queue overflows.
class FileSetHandler : public CFolderChangeHandler {
public:
    explicit FileSetHandler(std::set<QString> files) : m_files(std::move(files)) {}

    void OnFileAdded(const QString& path) override
    {
        stall.HoldOnce();
        std::lock_guard lock(m_mutex);
        m_files.insert(path);
    }
    void OnFileRemoved(const QString& path) override
    {
        std::lock_guard lock(m_mutex);
        m_files.erase(path);
    }
    void OnFileNameChanged(const QString& oldPath, const QString& newPath) override
    {
        std::lock_guard lock(m_mutex);
        m_files.erase(oldPath);
        m_files.insert(newPath);
    }
    std::set<QString> Files()
    {
        std::lock_guard lock(m_mutex);
        return m_files;
    }

    WorkerStall stall;

private:
    std::mutex m_mutex;
    std::set<QString> m_files;
};

TEST(FolderMonitorOverflow, ABurstThatOverflowsTheQueueEndsWithTheRightFiles)
{
    lxtest::TempDir tmp;
    const fs::path dir = tmp / "burst";
    fs::create_directories(dir);
    lxtest::WriteFile(dir / "gone.jpg", "x");
    FileSetHandler handler({Q(dir / "gone.jpg")});
    CFolderMonitor monitor(FALSE, 0);
    ASSERT_EQ(monitor.WatchDirectory(Q(dir), kPanelFilter, &handler), ERROR_SUCCESS);

    lxtest::WriteFile(dir / "first.jpg", "x");
    ASSERT_TRUE(handler.stall.WaitHeld());
    std::set<QString> expected = {Q(dir / "first.jpg")};
    MakeOverflowBurst(dir, expected);
    fs::remove(dir / "gone.jpg");
    handler.stall.Release();

    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (handler.Files() != expected && std::chrono::steady_clock::now() < deadline)
        QThread::msleep(20);
    EXPECT_EQ(handler.Files().size(), expected.size());
    EXPECT_TRUE(handler.Files() == expected);
    monitor.UnwatchAllDirectories();
}

} // namespace

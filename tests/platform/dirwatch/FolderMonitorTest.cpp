/*
 * Runs a CFolderMonitor against real folders and checks what its handler hears. The fixture
 * watches a fresh folder under a temporary directory with a RecordingHandler. SeenFileLines pumps
 * the Qt event loop until enough file lines have arrived, waits a little longer, then compares the
 * lines exactly. The tests cover refused requests, start and stop notices, repeated and
 * differently spelled watches, dropped late events and the worker's lifetime. They also cover
 * deleted and unmounted folders, handlers moving between monitors or leaving the heap, queue
 * overflow, races with folder deletion, two threads sharing one monitor, and inotify limits inside
 * private namespaces.
 */
#include "platform/dirwatch/FolderMonitor.h"

#include "platform/dirwatch/FolderChangeSink.h"

#include "FolderTestSupport.h"
#include "support/OwnNamespaces.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <functional>
#include <iostream>
#include <set>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class FolderMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = tmp / "pics";
        fs::create_directories(dir);
        // The handler is reference counted. The fixture keeps one reference, and TearDown gives it
        // up with Release.
        handler = new RecordingHandler;
    }
    void TearDown() override
    {
        // Every watch is ended before the handler is released, and events still posted are
        // delivered while the handler is alive.
        monitor.UnwatchAllDirectories();
        QCoreApplication::sendPostedEvents();
        handler->Release();
    }
    bool SeenFileLines(const QStringList& expected)
    {
        // Waits up to 5 s for at least as many file lines as expected. Settle then keeps the loop
        // running, so an extra late line makes the comparison fail. Returns whether the count
        // arrived in time.
        const bool ok = lxtest::ProcessEventsUntil([&] { return handler->FileLines().size() >= expected.size(); }, 5s);
        Settle();
        EXPECT_EQ(handler->FileLines(), expected);
        return ok;
    }

    lxtest::TempDir tmp;
    fs::path dir;
    // Built with TRUE, so handler calls arrive through the Qt event loop. That is why the tests
    // pump events, while the FALSE monitors further down need no loop.
    CFolderMonitor monitor{TRUE, 0};
    RecordingHandler* handler = nullptr;
};

struct ResultCase {
    const char* title;
    // Each case gets the monitor, the folder and the handler, so it can spoil exactly one argument
    // of WatchDirectory.
    std::function<DWORD(CFolderMonitor&, const fs::path& dir, CFolderChangeHandler*)> call;
    DWORD result;
};

// Each refused request must return its error and leave the first watch running. The new file still
// being reported, and the handler still pointing at this monitor, show that it did.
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
    // The good watch is made first so the refused requests below run against an existing watch.
    ASSERT_EQ(monitor.WatchDirectory(Q(dir), kPanelFilter, handler), ERROR_SUCCESS);
    for (const ResultCase& c : cases)
        EXPECT_EQ(c.call(monitor, dir, handler), c.result) << c.title;

    lxtest::WriteFile(dir / "new.jpg", "x");
    // Creating and writing a file is reported as an add followed by a modification.
    SeenFileLines({"added " + Q(dir / "new.jpg"), "modified " + Q(dir / "new.jpg")});
    EXPECT_EQ(handler->GetMonitor(), &monitor);
}

TEST_F(FolderMonitorTest, StartsAndStopsReachTheHandlerOnItsThread)
{
    ASSERT_EQ(monitor.WatchDirectory(Q(dir), kPanelFilter, handler), ERROR_SUCCESS);
    // The started and stopped lines are already there when the calls return, with no event
    // processing in between. The 0 in "started 0" is the error value passed to OnWatchStarted.
    EXPECT_EQ(handler->Lines(), QStringList{"started 0 " + Q(dir)});
    EXPECT_TRUE(monitor.UnwatchDirectory(Q(dir)));
    EXPECT_EQ(handler->Lines(), (QStringList{"started 0 " + Q(dir), "stopped " + Q(dir)}));
    // A second unwatch finds nothing. Once the last watch is gone, the handler no longer names a
    // monitor.
    EXPECT_FALSE(monitor.UnwatchDirectory(Q(dir)));
    EXPECT_EQ(handler->GetMonitor(), nullptr);
}

TEST_F(FolderMonitorTest, WatchingTheSameTextAgainReplacesTheWatch)
{
    ASSERT_EQ(monitor.WatchDirectory(Q(dir), kPanelFilter, handler), ERROR_SUCCESS);
    // If the second call added a watch instead of replacing the first, the new subfolder would be
    // reported twice.
    ASSERT_EQ(monitor.WatchDirectory(Q(dir), kPanelFilter, handler), ERROR_SUCCESS);
    fs::create_directory(dir / "sub");
    SeenFileLines({"added " + Q(dir / "sub")});
}

TEST_F(FolderMonitorTest, TwoSpellingsOfOneFolderAreTwoWatchesOfOneKernelWatch)
{
    // Each spelling is its own watch, and each reports paths built on its own spelling. In the
    // expected lines every change reaches both watches before the next change is reported.
    const QString slash = Q(dir) + "/";
    ASSERT_EQ(monitor.WatchDirectory(Q(dir), kPanelFilter, handler), ERROR_SUCCESS);
    ASSERT_EQ(monitor.WatchDirectory(slash, kPanelFilter, handler), ERROR_SUCCESS);
    lxtest::WriteFile(dir / "a.jpg", "a");
    fs::rename(dir / "a.jpg", dir / "b.jpg");
    SeenFileLines({"added " + Q(dir / "a.jpg"), "added " + slash + "a.jpg", "modified " + Q(dir / "a.jpg"),
                   "modified " + slash + "a.jpg", "renamed " + Q(dir / "a.jpg") + " -> " + Q(dir / "b.jpg"),
                   "renamed " + slash + "a.jpg -> " + slash + "b.jpg"});

    // After the slash spelling is unwatched, the plain spelling alone reports the removal.
    EXPECT_TRUE(monitor.UnwatchDirectory(slash));
    handler->Clear();
    fs::remove(dir / "b.jpg");
    SeenFileLines({"removed " + Q(dir / "b.jpg")});
}

TEST_F(FolderMonitorTest, EventsOfAStoppedWatchAreDropped)
{
    ASSERT_EQ(monitor.WatchDirectory(Q(dir), kPanelFilter, handler), ERROR_SUCCESS);
    // The events are posted while nothing processes them. They are still queued when the watch
    // stops, and Settle must then find them discarded.
    lxtest::WriteFile(dir / "late.jpg", "x");
    // Give the worker time to post the events, without handling them.
    QThread::msleep(300);
    EXPECT_TRUE(monitor.UnwatchDirectory(Q(dir)));
    Settle();
    EXPECT_TRUE(handler->FileLines().isEmpty());
}

TEST_F(FolderMonitorTest, TheWorkerOutlivesTheLastWatchUntilAllAreUnwatched)
{
    // With nothing ever watched there is nothing to stop. After the only folder is unwatched,
    // UnwatchAllDirectories still returns true, showing the worker was still running. A second
    // call finds nothing.
    EXPECT_FALSE(monitor.UnwatchAllDirectories());
    ASSERT_EQ(monitor.WatchDirectory(Q(dir), kPanelFilter, handler), ERROR_SUCCESS);
    EXPECT_TRUE(monitor.UnwatchDirectory(Q(dir)));
    EXPECT_TRUE(monitor.UnwatchAllDirectories());
    EXPECT_FALSE(monitor.UnwatchAllDirectories());

    // A watch made after everything stopped must start the worker again and report files.
    ASSERT_EQ(monitor.WatchDirectory(Q(dir), kPanelFilter, handler), ERROR_SUCCESS);
    lxtest::WriteFile(dir / "again.jpg", "x");
    SeenFileLines({"added " + Q(dir / "again.jpg"), "modified " + Q(dir / "again.jpg")});
}

TEST_F(FolderMonitorTest, DeletingTheWatchedFolderEndsItsWatch)
{
    lxtest::WriteFile(dir / "a.jpg", "a");
    ASSERT_EQ(monitor.WatchDirectory(Q(dir), kPanelFilter, handler), ERROR_SUCCESS);
    fs::remove_all(dir);
    // Removing the folder first reports its file, then an error naming the folder. After that the
    // watch is gone, so unwatching fails and the handler is detached.
    SeenFileLines({"removed " + Q(dir / "a.jpg"), QStringLiteral("error %1 ").arg(ERROR_PATH_NOT_FOUND) + Q(dir)});
    EXPECT_FALSE(monitor.UnwatchDirectory(Q(dir)));
    EXPECT_EQ(handler->GetMonitor(), nullptr);

    fs::create_directories(dir);
    handler->Clear();
    // A folder of the same name made again can be watched anew.
    ASSERT_EQ(monitor.WatchDirectory(Q(dir), kPanelFilter, handler), ERROR_SUCCESS);
    lxtest::WriteFile(dir / "b.jpg", "b");
    SeenFileLines({"added " + Q(dir / "b.jpg"), "modified " + Q(dir / "b.jpg")});
}

TEST_F(FolderMonitorTest, AHandlerJoiningAnotherMonitorLeavesTheFirst)
{
    CFolderMonitor other(TRUE, 0);
    fs::create_directories(tmp / "other");
    ASSERT_EQ(monitor.WatchDirectory(Q(dir), kPanelFilter, handler), ERROR_SUCCESS);
    // Watching through a second monitor takes the handler away from the first, which then no
    // longer has the watch of dir.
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
    // Release returns the count left after it. The 1 is the reference the watch holds.
    EXPECT_EQ(own->Release(), 1); // the watch keeps it
    EXPECT_TRUE(monitor.UnwatchAllFor(own)); // and lets it go: it is deleted here
    EXPECT_FALSE(monitor.UnwatchDirectory(Q(dir)));
}

// Without window delivery the handler runs on the worker; holding it there keeps the worker
// from reading while the files are made, so the kernel's queue overflows.
class FileSetHandler : public CFolderChangeHandler {
public:
    explicit FileSetHandler(std::set<QString> files) : m_files(std::move(files)) {}

    // Blocks on the first add only. Each member takes the mutex because these calls run on the
    // monitor's worker while the test reads Files on its own thread.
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
    // Returns a copy taken under the lock, so the caller can compare it without holding the mutex.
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

// gone.jpg starts in the handler's set and is removed while the worker is held, and many files are
// made at the same time. The test expects the handler's set to end equal to what is in the folder,
// even though the kernel's queue overflowed.
TEST(FolderMonitorOverflow, ABurstThatOverflowsTheQueueEndsWithTheRightFiles)
{
    lxtest::TempDir tmp;
    const fs::path dir = tmp / "burst";
    fs::create_directories(dir);
    lxtest::WriteFile(dir / "gone.jpg", "x");
    FileSetHandler handler({Q(dir / "gone.jpg")});
    // FALSE: the handler runs on the worker, so the test polls Files instead of pumping events.
    CFolderMonitor monitor(FALSE, 0);
    ASSERT_EQ(monitor.WatchDirectory(Q(dir), kPanelFilter, &handler), ERROR_SUCCESS);

    lxtest::WriteFile(dir / "first.jpg", "x");
    // The worker is now inside OnFileAdded for first.jpg and reads nothing until Release, so the
    // burst below fills the kernel's queue.
    ASSERT_TRUE(handler.stall.WaitHeld());
    std::set<QString> expected = {Q(dir / "first.jpg")};
    MakeOverflowBurst(dir, expected);
    fs::remove(dir / "gone.jpg");
    handler.stall.Release();

    // Polls every 20 ms for up to 30 s. The size is checked on its own first so a failure shows
    // how far apart the sets are.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (handler.Files() != expected && std::chrono::steady_clock::now() < deadline)
        QThread::msleep(20);
    EXPECT_EQ(handler.Files().size(), expected.size());
    EXPECT_TRUE(handler.Files() == expected);
    monitor.UnwatchAllDirectories();
}

// Deletes a folder a given number of microseconds after it is armed, on a thread of its own,
// so that the deletion falls anywhere into the start of a watch.
class FolderDeleter {
public:
    // m_thread is declared last, so it starts only after the mutex, condition variable and flags
    // are constructed.
    FolderDeleter() : m_thread([this] { Run(); }) {}
    // Sets m_quit under the lock, so Run cannot miss the flag between checking its wait condition
    // and sleeping.
    ~FolderDeleter()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    void Arm(const fs::path& folder, std::chrono::microseconds delay)
    {
        std::lock_guard lock(m_mutex);
        m_folder = folder;
        m_due = std::chrono::steady_clock::now() + delay;
        m_armed = true;
        m_cv.notify_all();
    }
    // Returns once Run has removed the folder and cleared m_armed, so the next round can make the
    // folder again.
    void WaitDone()
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return !m_armed; });
    }

private:
    void Run()
    {
        // The due time and folder are copied under the lock. The wait and the removal then run
        // unlocked, so Arm and WaitDone are never blocked by them.
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_cv.wait(lock, [this] { return m_armed || m_quit; });
            if (m_quit)
                return;
            const auto due = m_due;
            const fs::path folder = m_folder;
            lock.unlock();
            // Spins instead of sleeping so the removal lands close to a deadline that is only
            // microseconds away.
            while (std::chrono::steady_clock::now() < due) {
            }
            fs::remove(folder);
            lock.lock();
            m_armed = false;
            m_cv.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    fs::path m_folder;
    std::chrono::steady_clock::time_point m_due;
    bool m_armed = false;
    bool m_quit = false;
    std::thread m_thread;
};

// 5000 rounds each make a folder and delete it after 0 to 120 µs while a watch of it starts. Round
// 250, for example, waits 250 % 121 = 8 µs. Every WatchDirectory result must be success or one of
// the two "folder gone" errors, and afterwards the monitor must still watch a folder normally.
TEST_F(FolderMonitorTest, AFolderDeletedWhileItsWatchStartsLeavesTheMonitorSound)
{
    constexpr int kRounds = 5000;
    FolderDeleter deleter;
    std::map<DWORD, int> results;
    for (int round = 0; round < kRounds; ++round) {
        fs::create_directory(dir / "brief");
        deleter.Arm(dir / "brief", std::chrono::microseconds(round % 121));
        // Each round's watch replaces the last one, which may have ended meanwhile.
        const DWORD result = monitor.WatchDirectory(Q(dir / "brief"), kPanelFilter, handler);
        ++results[result];
        deleter.WaitDone();
        // Delivers posted notices every 64 rounds so they do not pile up across thousands of
        // rounds.
        if (round % 64 == 0)
            QCoreApplication::sendPostedEvents();
    }
    // The last watch may still be told that its folder went: stopping it waits for the worker,
    // so whatever it had to say is posted by then and delivered before the handler is cleared.
    monitor.UnwatchDirectory(Q(dir / "brief"));
    QCoreApplication::sendPostedEvents();
    std::cout << "watch started: " << results[ERROR_SUCCESS] << ", folder gone before the check: "
              << results[ERROR_BAD_PATHNAME] << ", gone before the kernel's watch: " << results[ERROR_PATH_NOT_FOUND]
              << "\n";
    // Any other result would make the three counts add up to less than kRounds.
    EXPECT_EQ(results[ERROR_SUCCESS] + results[ERROR_BAD_PATHNAME] + results[ERROR_PATH_NOT_FOUND], kRounds);

    handler->Clear();
    ASSERT_EQ(monitor.WatchDirectory(Q(dir), kPanelFilter, handler), ERROR_SUCCESS);
    lxtest::WriteFile(dir / "after.jpg", "x");
    SeenFileLines({"added " + Q(dir / "after.jpg"), "modified " + Q(dir / "after.jpg")});
}

// Two threads each watch, write into and unwatch their own folder 200 times through one monitor.
// Each handler must end with exactly 200 starts and 200 stops for its folder. FALSE means no event
// loop is needed for delivery.
TEST(FolderMonitorThreads, TwoThreadsStartingAndStoppingWatchesOfOneMonitor)
{
    constexpr int kRounds = 200;
    lxtest::TempDir tmp;
    CFolderMonitor monitor(FALSE, 0);
    RecordingHandler handlers[2];
    const auto startAndStop = [&](int which) {
        const fs::path folder = tmp / ("t" + std::to_string(which));
        fs::create_directories(folder);
        for (int round = 0; round < kRounds; ++round) {
            EXPECT_EQ(monitor.WatchDirectory(Q(folder), kPanelFilter, &handlers[which]), ERROR_SUCCESS);
            lxtest::WriteFile(folder / "busy.jpg", std::to_string(round));
            EXPECT_TRUE(monitor.UnwatchDirectory(Q(folder)));
        }
    };
    std::thread other(startAndStop, 1);
    startAndStop(0);
    other.join();
    monitor.UnwatchAllDirectories();

    for (int which = 0; which < 2; ++which) {
        const QStringList lines = handlers[which].Lines();
        const QString folder = Q(tmp / ("t" + std::to_string(which)));
        EXPECT_EQ(lines.count("started 0 " + folder), kRounds) << which;
        EXPECT_EQ(lines.count("stopped " + folder), kRounds) << which;
    }
}

// Inside private namespaces the inotify watch limit is set to 64, the first watch is started, and
// WatchHog takes the rest. The next watch must be refused, its start notice must carry the error,
// and the first watch must keep reporting.
TEST_F(FolderMonitorTest, AWatchBeyondTheUsersLimitIsRefusedAndTheFirstOneGoesOn)
{
    LXTEST_RUN_IN_OWN_NAMESPACES();
    ASSERT_TRUE(lxtest::SetUserLimit("max_inotify_watches", 64));
    ASSERT_EQ(monitor.WatchDirectory(Q(dir), kPanelFilter, handler), ERROR_SUCCESS);
    const lxtest::WatchHog hog(tmp.path());
    ASSERT_TRUE(hog.Full());

    fs::create_directories(tmp / "second");
    EXPECT_EQ(monitor.WatchDirectory(Q(tmp / "second"), kPanelFilter, handler), ERROR_TOO_MANY_OPEN_FILES);
    EXPECT_EQ(handler->Lines().value(1), QStringLiteral("started %1 ").arg(ERROR_TOO_MANY_OPEN_FILES) + Q(tmp / "second"));
    lxtest::WriteFile(dir / "still.jpg", "x");
    SeenFileLines({"added " + Q(dir / "still.jpg"), "modified " + Q(dir / "still.jpg")});
}

TEST_F(FolderMonitorTest, NoInotifyInstanceLeftRefusesTheWatch)
{
    LXTEST_RUN_IN_OWN_NAMESPACES();
    // With no inotify instance allowed, even the first watch fails, and the handler is never
    // attached to the monitor.
    ASSERT_TRUE(lxtest::SetUserLimit("max_inotify_instances", 0));
    EXPECT_EQ(monitor.WatchDirectory(Q(dir), kPanelFilter, handler), ERROR_TOO_MANY_OPEN_FILES);
    EXPECT_EQ(handler->GetMonitor(), nullptr);
}

TEST_F(FolderMonitorTest, UnmountingTheWatchedFolderEndsItsWatch)
{
    LXTEST_RUN_IN_OWN_NAMESPACES();
    // A small tmpfs is mounted over the watched folder inside the test's own mount namespace, so
    // the unmount below ends the watch without touching the host.
    ASSERT_EQ(mount("lumrix-test", dir.c_str(), "tmpfs", 0, "size=1m"), 0) << strerror(errno);
    ASSERT_EQ(monitor.WatchDirectory(Q(dir), kPanelFilter, handler), ERROR_SUCCESS);
    ASSERT_EQ(umount2(dir.c_str(), 0), 0) << strerror(errno);
    // Unmounting is reported as an error with ERROR_NOT_READY naming the folder. After that the
    // watch is gone and the handler is detached.
    SeenFileLines({QStringLiteral("error %1 ").arg(ERROR_NOT_READY) + Q(dir)});
    EXPECT_FALSE(monitor.UnwatchDirectory(Q(dir)));
    EXPECT_EQ(handler->GetMonitor(), nullptr);
}

} // namespace

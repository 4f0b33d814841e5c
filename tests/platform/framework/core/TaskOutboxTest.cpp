/*
 * Checks that a `CTaskOutbox` hands values from a background run to the interface thread.
 * `Deliver` queues a value and posts a message only when no earlier announcement is still waiting.
 * The window's handler then calls `Take` with the message's `wParam`, which holds the run's
 * generation, and gets every queued value. After a `Take`, the next `Deliver` announces again.
 * Values from a run that was stopped are never returned.
 */
#include "platform/framework/core/TaskOutbox.h"

#include "TaskTestSupport.h"
#include "support/EventLoopWait.h"

#include <gtest/gtest.h>

#include <QString>

using namespace std::chrono_literals;

namespace {

// The id is taken from the `WM_APP` range, which is set aside for an application's own messages.
constexpr UINT WM_TEST_RESULTS = WM_APP + 3;

TEST(TaskOutboxTest, ValuesRideOnOneAnnouncementUntilTaken)
{
    TaskReceiver window;
    const HWND hwnd = window.Hwnd();
    CBackgroundTask task;
    CTaskOutbox<QString> outbox;
    std::vector<QString> taken;
    window.onMessage = [&](const TaskReceiver::Got& m) {
        for (QString& value : outbox.Take(task, m.wParam))
            taken.push_back(std::move(value));
    };
    ASSERT_TRUE(task.Start([&](CTaskRun& run) {
        for (const char* name : {"a.jpg", "b.png", "c.gif"})
            outbox.Deliver(run, hwnd, WM_TEST_RESULTS, QString::fromLatin1(name));
    }));
    // Joining before any events are processed means all three `Deliver` calls finish before the
    // first announcement is handled. That is why exactly one message carries all three values.
    task.Join();
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return taken.size() == 3; }, 20s));
    EXPECT_EQ(window.got.size(), 1u);
    EXPECT_EQ(taken, (std::vector<QString>{"a.jpg", "b.png", "c.gif"}));

    // After a take the next value is announced again.
    ASSERT_TRUE(task.Start([&](CTaskRun& run) { outbox.Deliver(run, hwnd, WM_TEST_RESULTS, QStringLiteral("d.bmp")); }));
    task.Join();
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return taken.size() == 4; }, 20s));
    EXPECT_EQ(window.got.size(), 2u);
}

TEST(TaskOutboxTest, ValuesOfAStoppedRunAreNeverHandedOut)
{
    TaskReceiver window;
    const HWND hwnd = window.Hwnd();
    CBackgroundTask task;
    CTaskOutbox<int> outbox;
    ASSERT_TRUE(task.Start([&](CTaskRun& run) { outbox.Deliver(run, hwnd, WM_TEST_RESULTS, 1); }));
    task.Join();
    // The generation is read before `Stop`. After the stop, a `Take` with that generation returns
    // nothing, even though value 1 was delivered.
    const unsigned stopped = task.Generation();
    task.Stop();
    EXPECT_TRUE(outbox.Take(task, stopped).empty());

    // The new run's first value is announced although the stopped run's was never taken.
    std::vector<int> taken;
    // The handler is installed before any events run, so the stopped run's message, still queued,
    // reaches it too. Its `Take` with the stale generation yields nothing, and only the new run's
    // message yields 2.
    window.onMessage = [&](const TaskReceiver::Got& m) {
        for (int value : outbox.Take(task, m.wParam))
            taken.push_back(value);
    };
    ASSERT_TRUE(task.Start([&](CTaskRun& run) { outbox.Deliver(run, hwnd, WM_TEST_RESULTS, 2); }));
    task.Join();
    // The wait is for two messages, not for a value. One message comes from each run, which shows
    // the new run announced its value although the old value was never taken.
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return window.got.size() == 2; }, 20s));
    EXPECT_EQ(taken, std::vector<int>{2});
}

} // namespace

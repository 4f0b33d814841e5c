/*
 * Tests CBackgroundTask, which runs work functions on background threads under a generation
 * number, and CTaskRun, the handle the work uses to post to a window, ask a question and check for
 * cancellation. Reports carry their run's generation in wParam, so the receiver calls IsCurrent to
 * tell fresh reports from stale ones. Start, Stop, Join, Release and StartPool change which
 * generation is current. The tests cover replacement and stopping, unique generations, three ways
 * of waiting for cancellation, pools with a single ending, questions answered or abandoned,
 * released runs, and starts under an address-space cap in a forked child.
 */
#include "platform/framework/core/BackgroundTask.h"

#include "TaskTestSupport.h"
#include "support/ChildProcess.h"
#include "support/EventLoopWait.h"
#include "support/Sanitizers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>

#include <sys/wait.h>

using namespace std::chrono_literals;

namespace {

// Message ids at and above WM_APP, the range Windows leaves to applications, so they cannot clash
// with system messages.
constexpr UINT WM_TEST_REPORT = WM_APP + 1;
constexpr UINT WM_TEST_QUESTION = WM_APP + 2;

// Spins until `flag` is set; the test's own bound is ctest's time-out.
void WaitFor(const std::atomic<bool>& flag)
{
    while (!flag.load())
        std::this_thread::yield();
}

// Starting again stops and joins the first run, so its two reports are queued before the second
// run's. All four arrive, and by then only the second generation is current. A Join keeps that
// generation current; only Stop resets it to 0, after which no generation, 0 included, is current.
TEST(BackgroundTaskTest, ReportsOfAReplacedOrStoppedRunAreStale)
{
    TaskReceiver window;
    const HWND hwnd = window.Hwnd();
    CBackgroundTask task;
    std::vector<bool> current;
    window.onMessage = [&](const TaskReceiver::Got& m) { current.push_back(task.IsCurrent(m.wParam)); };

    const auto postTwice = [hwnd](CTaskRun& run) {
        run.Post(hwnd, WM_TEST_REPORT, 1);
        run.Post(hwnd, WM_TEST_REPORT, 2);
    };
    const unsigned first = task.Start(postTwice);
    const unsigned second = task.Start(postTwice);   // stops and joins the first
    EXPECT_NE(first, second);
    task.Join();
    EXPECT_TRUE(task.IsFinished());
    EXPECT_EQ(task.Generation(), second);   // a join keeps the run current
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return window.got.size() == 4; }, 20s));
    EXPECT_EQ(current, (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(window.got[2].wParam, second);
    EXPECT_EQ(window.got[3].lParam, 2);

    task.Stop();
    EXPECT_EQ(task.Generation(), 0u);
    EXPECT_FALSE(task.IsCurrent(second));
    EXPECT_FALSE(task.IsCurrent(0));
}

// Five starts on each of two tasks must give ten distinct, nonzero generations, so generations are
// not counted per task.
TEST(BackgroundTaskTest, GenerationsAreUniqueAcrossTasks)
{
    CBackgroundTask a;
    CBackgroundTask b;
    std::set<unsigned> seen;
    for (int i = 0; i < 5; ++i) {
        seen.insert(a.Start([](CTaskRun&) {}));
        seen.insert(b.Start([](CTaskRun&) {}));
    }
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_EQ(seen.count(0), 0u);
}

// How a work function waits to be cancelled, and what the stop must have done to it.
struct StopCase {
    const char* name;
    void (*work)(CTaskRun& run, std::atomic<BYTE>& imageCancel, std::atomic<bool>& waiting);
};

// In the third case the loop on the byte can only end if a CancelScope opened after the cancel
// sets the byte at once.
const StopCase kStopCases[] = {
    {"work_polls_the_flag",
     [](CTaskRun& run, std::atomic<BYTE>&, std::atomic<bool>& waiting) {
         waiting = true;
         while (!run.IsCancelled())
             std::this_thread::yield();
     }},
    {"decoder_polls_its_image_byte",
     [](CTaskRun& run, std::atomic<BYTE>& imageCancel, std::atomic<bool>& waiting) {
         // The scope ties the run's cancellation to the decoder's byte, which Stop must set
         // nonzero for this loop to end.
         CTaskRun::CancelScope scope(run, imageCancel);
         waiting = true;
         while (imageCancel.load() == 0)
             std::this_thread::yield();
     }},
    {"scope_opened_after_the_cancel",
     [](CTaskRun& run, std::atomic<BYTE>& imageCancel, std::atomic<bool>& waiting) {
         waiting = true;
         while (!run.IsCancelled())
             std::this_thread::yield();
         CTaskRun::CancelScope scope(run, imageCancel);
         while (imageCancel.load() == 0)
             std::this_thread::yield();
     }},
};

void PrintTo(const StopCase& c, std::ostream* os)
{
    *os << c.name;
}

class BackgroundTaskStopTest : public ::testing::TestWithParam<StopCase> {};

// WaitFor makes sure the work is already inside its wait before Stop, so Stop must cancel a
// running function rather than one that never started. Once Stop returns it has joined, leaving
// nothing running and generation 0.
TEST_P(BackgroundTaskStopTest, StopCancelsAndJoins)
{
    std::atomic<BYTE> imageCancel{0};
    std::atomic<bool> waiting{false};
    CBackgroundTask task;
    ASSERT_TRUE(task.Start([&](CTaskRun& run) { GetParam().work(run, imageCancel, waiting); }));
    WaitFor(waiting);
    task.Stop();
    EXPECT_FALSE(task.IsRunning());
    EXPECT_TRUE(task.IsFinished());
    EXPECT_EQ(task.Generation(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, BackgroundTaskStopTest, ::testing::ValuesIn(kStopCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Four threads share one run, and each claims job indices from the shared `next` counter until all
// 200 are taken. The ending function must run once, after every thread's work, and its report
// carries the pool's generation.
TEST(BackgroundTaskTest, PoolSharesOneRunAndEndsOnce)
{
    TaskReceiver window;
    const HWND hwnd = window.Hwnd();
    constexpr int kJobs = 200;
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::atomic<int> endings{0};
    std::atomic<int> doneAtEnd{-1};
    CBackgroundTask task;
    const unsigned generation = task.StartPool(
        4,
        [&](CTaskRun& run) {
            EXPECT_EQ(run.Generation(), task.Generation());
            for (int i = next++; i < kJobs; i = next++)
                ++done;
        },
        [&](CTaskRun& run) {
            ++endings;
            doneAtEnd = done.load();
            run.Post(hwnd, WM_TEST_REPORT);
        });
    ASSERT_TRUE(task.WaitFinished(20000));
    EXPECT_TRUE(task.IsFinished());
    task.Join();
    EXPECT_EQ(endings.load(), 1);
    EXPECT_EQ(doneAtEnd.load(), kJobs);   // the ending runs after every thread's work
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return !window.got.empty(); }, 20s));
    EXPECT_EQ(window.got[0].wParam, generation);
}

TEST(BackgroundTaskTest, PoolOfNoThreadsRunsOne)
{
    std::atomic<int> runs{0};
    CBackgroundTask task;
    // A thread count of 0 still runs the work once.
    ASSERT_TRUE(task.StartPool(0, [&](CTaskRun&) { ++runs; }));
    task.Join();
    EXPECT_EQ(runs.load(), 1);
}

// A question answered on the interface thread, a stop while it waits, a window that is gone.
struct AskCase {
    const char* name;
    enum { Answered, StoppedWhileAsking, WindowGone } how;
    int expected;
};

const AskCase kAskCases[] = {
    {"answered_by_the_handler", AskCase::Answered, 7},
    {"stopped_while_waiting", AskCase::StoppedWhileAsking, -1},
    {"window_gone", AskCase::WindowGone, -1},
};

void PrintTo(const AskCase& c, std::ostream* os)
{
    *os << c.name;
}

class BackgroundTaskAskTest : public ::testing::TestWithParam<AskCase> {};

// The worker blocks in Ask until the interface thread answers for its generation or the run is
// stopped. Answer accepts only the asking run's generation, and only once. If Stop comes while the
// worker waits, or the window is already destroyed, Ask returns the given default, -1.
TEST_P(BackgroundTaskAskTest, WorkerGetsTheAnswerOrIsReleased)
{
    const AskCase& c = GetParam();
    auto window = std::make_unique<TaskReceiver>();
    const HWND hwnd = window->Hwnd();
    // Destroying the window first leaves hwnd naming no window.
    if (c.how == AskCase::WindowGone)
        window.reset();
    CBackgroundTask task;
    std::atomic<int> answer{0};
    std::atomic<bool> asked{false};
    if (window) {
        window->onMessage = [&](const TaskReceiver::Got& m) {
            EXPECT_EQ(m.lParam, 42);
            asked = true;
            if (c.how == AskCase::Answered) {
                EXPECT_FALSE(task.Answer(m.wParam + 1, 9));   // another run's question
                EXPECT_TRUE(task.Answer(m.wParam, 7));
                EXPECT_FALSE(task.Answer(m.wParam, 8));       // answered already
            }
        };
    }
    ASSERT_TRUE(task.Start([&](CTaskRun& run) { answer = run.Ask(hwnd, WM_TEST_QUESTION, 42, -1); }));
    if (c.how == AskCase::Answered) {
        ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return task.IsFinished(); }, 20s));
    } else if (c.how == AskCase::StoppedWhileAsking) {
        ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return asked.load(); }, 20s));
    }
    // In the WindowGone case no events are processed, so Stop alone must end the run, and answer
    // must then hold -1.
    task.Stop();
    EXPECT_EQ(answer.load(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, BackgroundTaskAskTest, ::testing::ValuesIn(kAskCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// A released run is cancelled and left to end by itself: neither Release nor the task's end
// waits for it, and the report it posts on its way out is stale.
TEST(BackgroundTaskTest, ReleasedRunEndsByItselfWhileTheOwnerGoesOn)
{
    TaskReceiver window;
    const HWND hwnd = window.Hwnd();
    auto device = std::make_shared<std::atomic<bool>>(false);   // the call the work is blocked in
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto sawCancel = std::make_shared<std::atomic<bool>>(false);
    unsigned generation = 0;
    {
        CBackgroundTask task;
        // The lambda holds its state through shared_ptr copies because it keeps running after the
        // task and this block are gone.
        generation = task.Start([device, ended, sawCancel, hwnd](CTaskRun& run) {
            WaitFor(*device);
            *sawCancel = run.IsCancelled();
            run.Post(hwnd, WM_TEST_REPORT);
            *ended = true;
        });
        // Release cancels the run without waiting: IsRunning turns false and the run's generation
        // stops being current while the work is still blocked.
        task.Release();
        EXPECT_FALSE(task.IsRunning());
        EXPECT_FALSE(task.IsCurrent(generation));
    }
    EXPECT_FALSE(ended->load());   // the task's end did not wait for it
    *device = true;
    // Once let go, the work finds itself cancelled and posts with its old, no longer current
    // generation.
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return !window.got.empty(); }, 20s)) << "the released run's last report";
    EXPECT_TRUE(sawCancel->load());
    EXPECT_EQ(window.got[0].wParam, generation);
}

namespace {

// Threads that cannot be made, under an address-space cap with room for `stacks` thread
// stacks: a start says so at once and nothing runs, and a pool runs its whole job on the
// threads it could make, ending once.
struct CappedStartCase {
    const char* name;
    double stacks;
    int threads;
    int fewestMade, mostMade;
};

void PrintTo(const CappedStartCase& c, std::ostream* os)
{
    *os << c.name;
}

const CappedStartCase kCappedStartCases[] = {
    {"NoRoomForOne", 0.5, 1, 0, 0},
    {"NoRoomForAPool", 0.5, 8, 0, 0},
    {"RoomForTwoOfEight", 2.5, 8, 1, 2},
};

// In the child: 0 when the task kept its promise, else what it broke.
int StartUnderCap(const CappedStartCase& c)
{
    // Threads claim jobs from `next` until 100 are taken; threadsRun counts how many threads the
    // pool actually made.
    constexpr int kJobs = 100;
    std::atomic<int> next{0}, done{0}, endings{0}, threadsRun{0};
    CBackgroundTask task;
    // The cap is set after the task is built, so only the threads started below meet it; a cap
    // that cannot be set returns 1.
    if (!lxtest::CapAddressSpace(static_cast<std::size_t>(lxtest::MakeThreadStacksNew() * c.stacks)))
        return 1;
    const unsigned generation = task.StartPool(
        c.threads,
        [&](CTaskRun&) {
            ++threadsRun;
            while (next.fetch_add(1) < kJobs)
                ++done;
        },
        [&](CTaskRun&) { ++endings; });
    // With no room for any thread, StartPool must return 0 and leave the task idle with generation
    // 0.
    if (c.mostMade == 0)
        return generation == 0 && !task.IsRunning() && task.Generation() == 0 ? 0 : 2;
    if (generation == 0)
        return 3;
    task.Join();
    // With 2.5 stacks of room, one or two of the eight threads can be made. Whatever the count,
    // the 100 jobs must all be done and the ending must run once.
    if (threadsRun < c.fewestMade || threadsRun > c.mostMade)
        return 4;
    return done == kJobs && endings == 1 ? 0 : 5;
}

class BackgroundTaskCappedTest : public ::testing::TestWithParam<CappedStartCase> {};

TEST_P(BackgroundTaskCappedTest, AThreadNotMadeIsToldNotWaitedFor)
{
    if (lxtest::kUnderAddressSanitizer || lxtest::kUnderThreadSanitizer)
        GTEST_SKIP() << "an address-space limit cannot be set under a sanitizer; this test runs in the plain build";
    // The test forks so the address-space cap limits only the child; the child's exit code carries
    // the result, 0 for success or the number of the broken promise.
    const pid_t child = fork();
    if (child == 0)
        _exit(StartUnderCap(GetParam()));
    int status = 0;
    ASSERT_TRUE(lxtest::WaitForChild(child, status, "starting a task under an address-space cap", 60s));
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no cap, 2: a start without a thread said it ran, 3: a pool with room "
                                         "for some threads ran none, 4: another number of threads ran, 5: the "
                                         "job was not done once";
}

INSTANTIATE_TEST_SUITE_P(Cases, BackgroundTaskCappedTest, ::testing::ValuesIn(kCappedStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

/*
 * Checks the thumbnail worker by building a temporary folder of small one-colour bitmaps plus
 * empty subfolders and comparing the job indexes that come back. Each worker posts its messages to
 * a Collector, which drains the worker's results on every result message and counts done messages.
 * The Collector ignores any message whose wParam is not the worker's current generation. ParamsFor
 * points a worker at its Collector. Each test sets the Collector's worker pointer before Start,
 * because event reads it for every message.
 */
#include "browser/core/ThumbWorker.h"

#include "ThumbTestImages.h"
#include "support/EventLoopWait.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>

namespace {

// Two distinct ids in the application range, so the Collector can tell a batch of results from the
// end of a run.
constexpr UINT kResult = WM_APP + 1;
constexpr UINT kThumbsDone = WM_APP + 2;

// Collects a worker's results in arrival order, as a list would.
class Collector : public QObject {
public:
    // Must be set before any message is delivered: event calls Generation on it with no null
    // check.
    CThumbWorker* worker = nullptr;
    // Job indexes in the order TakeResults handed them out, across all result messages of the run.
    std::vector<int> order;
    int done = 0;
    bool event(QEvent* e) override
    {
        if (e->type() != CWndMessageEvent::Type())
            return QObject::event(e);
        auto* m = static_cast<CWndMessageEvent*>(e);
        // A message stamped with a generation the worker no longer holds, such as one from a
        // stopped run, is swallowed without being counted.
        if (m->wParam != worker->Generation())
            return true;
        if (m->message == kResult)
            for (auto& r : worker->TakeResults(m->wParam))
                order.push_back(r->index);
        if (m->message == kThumbsDone)
            ++done;
        return true;
    }
    // Pumps events until the first done message or for at most 20 seconds. It succeeds only if
    // exactly one done message was counted.
    bool WaitDone()
    {
        lxtest::ProcessEventsUntil([this] { return done != 0; }, std::chrono::seconds(20));
        return done == 1;
    }
};

struct Folder {
    lxtest::TempDir dir;
    std::vector<ThumbJob> jobs;
    // Pictures get keys 1..files and folders continue after them, so the reported indexes follow
    // job order: pictures first, then folders.
    Folder(int files, int folders, int w, int h)
    {
        for (int i = 0; i < files; ++i) {
            const auto path = dir / ("p" + std::to_string(1000 + i) + ".bmp");
            // Only the first RGBQUAD byte (blue) varies per file, wrapping at 256, so neighbouring
            // files differ.
            lxtest::WritePicture(path, w, h, RGBQUAD{BYTE(i), 0, 0, 0});
            jobs.push_back({reinterpret_cast<void*>(std::uintptr_t(i + 1)), QString::fromStdString(path.string()), false, w, h});
        }
        for (int i = 0; i < folders; ++i) {
            const auto path = dir / ("f" + std::to_string(i));
            std::filesystem::create_directory(path);
            jobs.push_back({reinterpret_cast<void*>(std::uintptr_t(files + i + 1)), QString::fromStdString(path.string()), true, 0, 0});
        }
    }
};

// GetSafeHwnd makes the Collector the message target, and threads sets how many threads serve the
// jobs.
CThumbWorker::Params ParamsFor(Collector& c, int threads)
{
    CThumbWorker::Params p;
    p.target = GetSafeHwnd(&c);
    p.msgResult = kResult;
    p.msgDone = kThumbsDone;
    p.threads = threads;
    return p;
}

// The jobs on screen need not follow one another: after a sort they are any jobs at all.
TEST(ThumbWorkerTest, JobsOnScreenComeFirstInScreenOrderThenJobOrderThenFolders)
{
    // With one thread the order is fixed. The visible jobs come first as listed (150, 151, 7, 99,
    // 3), then 0, 1, 2, 4, 5 and so on with those skipped, and the folders 200..202 come last.
    Folder folder(200, 3, 8, 6);
    Collector c;
    CThumbWorker worker(ParamsFor(c, 1), folder.jobs);
    c.worker = &worker;
    const std::vector<int> onScreen = {150, 151, 7, 99, 3};
    worker.SetVisibleJobs(onScreen);
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(c.WaitDone());

    std::vector<int> expected = onScreen;
    for (int i = 0; i < 203; ++i)
        if (std::find(onScreen.begin(), onScreen.end(), i) == onScreen.end())
            expected.push_back(i);
    EXPECT_EQ(c.order, expected);
}

TEST(ThumbWorkerTest, PoolServesEveryItemOnce)
{
    // Four threads may finish in any order, so only the sorted indexes are compared: 300 pictures
    // and 2 folders must give each of 0..301 once.
    Folder folder(300, 2, 8, 6);
    Collector c;
    CThumbWorker worker(ParamsFor(c, 4), folder.jobs);
    c.worker = &worker;
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(c.WaitDone());
    std::vector<int> sorted = c.order;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted.size(), 302u);
    for (int i = 0; i < 302; ++i)
        EXPECT_EQ(sorted[i], i);
}

TEST(ThumbWorkerTest, StoppingOneWorkerLeavesTheOtherRunning)
{
    Folder folder(40, 0, 600, 400);
    Collector a, b;
    CThumbWorker first(ParamsFor(a, 1), folder.jobs);
    CThumbWorker second(ParamsFor(b, 1), folder.jobs);
    a.worker = &first;
    b.worker = &second;
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(second.Start());
    // The generation is saved before Stop, which resets it to 0. The two workers must hold
    // different generations so their messages cannot be mistaken for each other's.
    const unsigned stopped = first.Generation();
    EXPECT_NE(stopped, second.Generation());
    first.Stop();
    // Stop has finished the worker by the time it returns.
    EXPECT_TRUE(first.IsFinished());
    EXPECT_EQ(first.Generation(), 0u);
    // Both workers share one job list; stopping the first must not keep the second from delivering
    // all 40 results.
    ASSERT_TRUE(b.WaitDone());
    EXPECT_EQ(b.order.size(), 40u);
    EXPECT_EQ(a.done, 0);   // a stopped run announces no end; its list ends it itself
    EXPECT_TRUE(a.order.empty());
    EXPECT_TRUE(first.TakeResults(stopped).empty());   // nor hands out what it had made
}

} // namespace

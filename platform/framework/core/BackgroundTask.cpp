/*
 * Runs a task's work on std::thread objects that it keeps until Stop, Join or Release. Each thread
 * of a run holds shared owners of the run and of a Progress block, waits on the latch until the
 * number of threads made is stored, and decrements the running count when its work returns. The
 * thread that brings the count to zero runs whenDone and marks the run finished. Release puts in a
 * fresh Progress, so detached threads keep only the old one.
 */
#include "platform/framework/core/BackgroundTask.h"

#include "res/StringTable.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <system_error>

namespace {

// The framework's own text for memory that ran out.
constexpr UINT IDS_OUT_OF_MEMORY = 61706;

unsigned NextGeneration()
{
    static std::atomic<unsigned> next{0};
    unsigned generation = ++next;
    // Zero means no run, so the counter skips it when it wraps.
    while (generation == 0)   // after a wrap: 0 means "no run"
        generation = ++next;
    return generation;
}

} // namespace

QString ThreadStartFailureText()
{
    return LoadStringRes(IDS_OUT_OF_MEMORY, QStringLiteral("Out of memory."));
}

CBackgroundTask::~CBackgroundTask()
{
    Stop();
}

unsigned CBackgroundTask::Start(Work work)
{
    return StartPool(1, std::move(work));
}

unsigned CBackgroundTask::StartPool(int threads, Work work, Work whenDone)
{
    Stop();
    threads = std::max(1, threads);
    m_run = std::make_shared<CTaskRun>(NextGeneration());
    m_progress = std::make_shared<Progress>();
    // Those made share the job: a pool short of memory runs on fewer threads.
    int made = 0;
    while (made < threads && MakeThread(work, whenDone))
        ++made;
    m_progress->running.store(made);
    m_progress->counted.count_down();
    if (made == 0)
        m_run.reset();
    return Generation();
}

bool CBackgroundTask::MakeThread(const Work& work, const Work& whenDone)
{
    try {
        m_threads.emplace_back([run = m_run, progress = m_progress, work, whenDone] {
            // Without this wait, a thread that finished before the count was stored would
            // decrement a count still at 0, and no thread would see 1.
            progress->counted.wait();
            work(*run);
            // fetch_sub returns the value before: with three threads they see 3, 2 and 1, and only
            // the one that sees 1 goes on.
            if (progress->running.fetch_sub(1) != 1)
                return;
            if (whenDone)
                whenDone(*run);
            progress->Finished();
        });
        return true;
    } catch (const std::system_error&) {   // no thread left
        return false;
    } catch (const std::bad_alloc&) {   // no memory for the thread's stack or state
        return false;
    }
}

void CBackgroundTask::Progress::Finished()
{
    {
        // finished is set under the mutex, so a waiter between checking it and sleeping cannot
        // miss the notification.
        std::lock_guard lock(mutex);
        finished.store(true);
    }
    finishedChanged.notify_all();
}

void CBackgroundTask::Stop()
{
    if (m_run)
        m_run->Cancel();
    Join();
    m_run.reset();
}

void CBackgroundTask::Release()
{
    if (m_run)
        m_run->Cancel();
    for (std::thread& thread : m_threads)
        thread.detach();
    m_threads.clear();
    m_run.reset();
    m_progress = std::make_shared<Progress>();
}

void CBackgroundTask::Join()
{
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
}

bool CBackgroundTask::WaitFinished(int ms)
{
    const std::shared_ptr<Progress> progress = m_progress;
    std::unique_lock lock(progress->mutex);
    return progress->finishedChanged.wait_for(lock, std::chrono::milliseconds(ms), [&] { return progress->finished.load(); });
}

bool CBackgroundTask::Answer(WPARAM generation, int answer)
{
    // IsCurrent is false when there is no run, so m_run is never dereferenced while null.
    return IsCurrent(generation) && m_run->Answer(answer);
}

int CBackgroundTask::ProcessorCount()
{
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

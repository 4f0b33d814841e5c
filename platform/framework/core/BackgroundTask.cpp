#include "platform/framework/core/BackgroundTask.h"

#include <algorithm>
#include <chrono>

namespace {

unsigned NextGeneration()
{
    static std::atomic<unsigned> next{0};
    unsigned generation = ++next;
    while (generation == 0)   // after a wrap: 0 means "no run"
        generation = ++next;
    return generation;
}

} // namespace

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
    m_run = std::make_unique<CTaskRun>(NextGeneration());
    m_finished.store(false);
    m_running.store(threads);
    for (int i = 0; i < threads; ++i) {
        m_threads.emplace_back([this, run = m_run.get(), work, whenDone] {
            work(*run);
            if (m_running.fetch_sub(1) != 1)
                return;
            if (whenDone)
                whenDone(*run);
            Finished();
        });
    }
    return m_run->Generation();
}

void CBackgroundTask::Finished()
{
    {
        std::lock_guard lock(m_finishMutex);
        m_finished.store(true);
    }
    m_finishedChanged.notify_all();
}

void CBackgroundTask::Stop()
{
    if (m_run)
        m_run->Cancel();
    Join();
    m_run.reset();
}

void CBackgroundTask::Join()
{
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
}

bool CBackgroundTask::WaitFinished(int ms)
{
    std::unique_lock lock(m_finishMutex);
    return m_finishedChanged.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_finished.load(); });
}

bool CBackgroundTask::Answer(WPARAM generation, int answer)
{
    return IsCurrent(generation) && m_run->Answer(answer);
}

int CBackgroundTask::ProcessorCount()
{
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

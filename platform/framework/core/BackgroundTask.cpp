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
    m_run = std::make_shared<CTaskRun>(NextGeneration());
    m_progress = std::make_shared<Progress>();
    m_progress->running.store(threads);
    for (int i = 0; i < threads; ++i) {
        m_threads.emplace_back([run = m_run, progress = m_progress, work, whenDone] {
            work(*run);
            if (progress->running.fetch_sub(1) != 1)
                return;
            if (whenDone)
                whenDone(*run);
            progress->Finished();
        });
    }
    return m_run->Generation();
}

void CBackgroundTask::Progress::Finished()
{
    {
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
    return IsCurrent(generation) && m_run->Answer(answer);
}

int CBackgroundTask::ProcessorCount()
{
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

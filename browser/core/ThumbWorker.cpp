/*
 * Decodes thumbnails for a job list on a pool of threads. Each thread makes two passes, files
 * first and then folders; NextJob claims a job through its own atomic flag, so a job is served
 * once even though both the on-screen order and the plain job order can reach it. The on-screen
 * order is a shared snapshot swapped under a mutex and re-read for every job. Results go to the
 * outbox, and the done message follows only when the pool ends uncancelled.
 */
#include "browser/core/ThumbWorker.h"

#include <algorithm>

CThumbWorker::CThumbWorker(Params params, std::vector<ThumbJob> jobs)
    : m_p(params), m_jobs(std::move(jobs)), m_claimed(new std::atomic<bool>[m_jobs.size() + 1])
{
    for (std::size_t i = 0; i < m_jobs.size(); ++i)
        m_claimed[i].store(false);
}

bool CThumbWorker::Start()
{
    return m_task.StartPool(
        m_p.threads, [this](CTaskRun& run) { Run(run); },
        [this](CTaskRun& run) {
            if (!run.IsCancelled())
                run.Post(m_p.target, m_p.msgDone);
        });
}

void CThumbWorker::Stop()
{
    m_task.Stop();
}

void CThumbWorker::SetVisibleJobs(std::vector<int> jobs)
{
    // Built outside the lock, so the lock covers only the pointer swap; a thread holding the old
    // snapshot keeps it alive until it is done.
    auto visible = std::make_shared<const std::vector<int>>(std::move(jobs));
    std::lock_guard lock(m_visibleMutex);
    m_visible = std::move(visible);
}

std::vector<std::unique_ptr<ThumbResult>> CThumbWorker::TakeResults(WPARAM generation)
{
    return m_results.Take(m_task, generation);
}

int CThumbWorker::NextJob(CTaskRun& run, int pass, RGBQUAD* canvas)
{
    const int n = static_cast<int>(m_jobs.size());
    const auto take = [&](int i) {
        // Pass 0 takes only files and pass 1 only folders; jobs with a null key are never claimed.
        if (i < 0 || i >= n || !m_jobs[i].key || int(m_jobs[i].folder) != pass)
            return false;
        bool expected = false;
        // Only one thread can turn the flag from false to true, so the on-screen path and the
        // in-order path never serve the same job twice.
        return m_claimed[i].compare_exchange_strong(expected, true);
    };
    const bool prepare = m_p.mode == PREPARE;
    if (prepare) {
        // Taken again for each job, so a scroll or a sort counts from the next job on.
        std::shared_ptr<const std::vector<int>> visible;
        {
            std::lock_guard lock(m_visibleMutex);
            visible = m_visible;
        }
        // Every on-screen job is tried on every call; ones already claimed cost one failed
        // exchange each.
        for (int i : *visible) {
            if (run.IsCancelled())
                return -1;
            if (take(i)) {
                *canvas = RGBQUAD{230, 230, 230, 0};
                return i;
            }
        }
    }
    for (;;) {
        // Each pass has its own counter, so folders are walked from index 0 again; an index taken
        // earlier through the on-screen path fails `take` and the loop moves on.
        const int i = m_nextInOrder[pass].fetch_add(1);
        if (i >= n || run.IsCancelled())
            return -1;
        if (take(i)) {
            // Off-screen jobs get grey 200 when preparing and black in REFRESH mode.
            const BYTE grey = prepare ? 200 : 0;
            *canvas = RGBQUAD{grey, grey, grey, 0};
            return i;
        }
    }
}

void CThumbWorker::Run(CTaskRun& run)
{
    // A thread starts folders as soon as its file counter runs out, while other threads may still
    // be decoding files.
    for (int pass = 0; pass < 2 && !run.IsCancelled(); ++pass) {
        RGBQUAD canvas{};
        for (int i = NextJob(run, pass, &canvas); i >= 0; i = NextJob(run, pass, &canvas))
            Serve(run, i, pass, canvas);
    }
}

void CThumbWorker::Serve(CTaskRun& run, int index, int pass, RGBQUAD canvas)
{
    const ThumbJob& job = m_jobs[index];
    auto result = std::make_unique<ThumbResult>();
    result->key = job.key;
    result->index = index;
    // Folders are served in pass 1 only, because `take` matches the pass against the folder flag.
    if (pass == 1) {
        static const CxImage kNoPicture;
        MakeFolderThumbnail(job.path, m_p.folderPicture ? *m_p.folderPicture : kNoPicture, m_p.boxW,
                            m_p.boxH, m_p.folderPictures, result->image, &run.CancelFlag());
    } else {
        CTaskRun::CancelScope scope(run, result->image.bCancel);
        const bool ok = MakeFileThumbnail(job.path, job.width, job.height, m_p.boxW, m_p.boxH,
                                          canvas, result->image);
        // Only a decode cut short by cancel is dropped; any other failure is still delivered with
        // an empty image, so the list learns that no thumbnail came.
        if (!ok && result->image.bCancel.load())
            return;
    }
    if (run.IsCancelled())
        return;
    m_results.Deliver(run, m_p.target, m_p.msgResult, std::move(result));
}

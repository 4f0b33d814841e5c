/*
 * Serves single-file read jobs on one background thread. Read queues a job under the mutex, wakes
 * the run and starts it if it is not running. Run waits on the condition variable, takes jobs one
 * at a time in queue order, reads each and delivers the result to the outbox. Stop clears the
 * queue, wakes and joins the run, then allows a later Read to start again.
 */
#include "browser/core/ItemReader.h"

#include "browser/core/ThumbRules.h"

bool CItemReader::Read(ItemReadJob job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
    // If the thread cannot be made, the queue is cleared, so the job just added is dropped rather
    // than waiting for a run that never comes.
    if (m_task.IsRunning() || m_task.Start([this](CTaskRun& run) { Run(run); }))
        return true;
    std::lock_guard lock(m_mutex);
    m_jobs.clear();
    return false;
}

void CItemReader::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.notify_one();
    m_task.Stop();
    std::lock_guard lock(m_mutex);
    // Cleared only after the join, so the old run has already seen it, and a run started by a
    // later Read does not exit at once.
    m_stopping = false;
}

std::vector<std::unique_ptr<ItemReadResult>> CItemReader::TakeResults(WPARAM generation)
{
    return m_results.Take(m_task, generation);
}

void CItemReader::Run(CTaskRun& run)
{
    for (;;) {
        ItemReadJob job;
        {
            std::unique_lock lock(m_mutex);
            // The predicate also covers spurious wakeups. Stopping is checked before the queue, so
            // jobs still queued are never served after Stop.
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        std::unique_ptr<ItemReadResult> result = ReadOne(run, job);
        // A result made during a stop is dropped, not delivered.
        if (run.IsCancelled())
            return;
        m_results.Deliver(run, m_p.target, m_p.msgResult, std::move(result));
    }
}

std::unique_ptr<ItemReadResult> CItemReader::ReadOne(CTaskRun& run, const ItemReadJob& job) const
{
    auto result = std::make_unique<ItemReadResult>();
    result->id = job.id;
    CFileItem& item = result->item;
    CImageEx& thumb = item.m_thumb;
    if (job.folder) {
        // With no folder picture, the empty image makes MakeFolderThumbnail start from a blank
        // box.
        static const CxImage kNoPicture;
        MakeFolderThumbnail(job.path, m_p.folderPicture ? *m_p.folderPicture : kNoPicture, job.boxW, job.boxH,
                            job.folderPictures, thumb, &run.CancelFlag());
    } else {
        item.m_nFormat = job.format;
        ReadFileItemInfo(job.path, &item);
        // Ties the run's cancel to the thumbnail's cancel flag for the decode, so Stop can cut a
        // large file short.
        CTaskRun::CancelScope scope(run, thumb.bCancel);
        MakeFileThumbnail(job.path, item.m_nWidth, item.m_nHeight, job.boxW, job.boxH, RGBQUAD{200, 200, 200, 0},
                          thumb);
    }
    // A failed thumbnail is empty, so its size reads as 0 x 0.
    item.m_nThumbWidth = static_cast<int>(thumb.GetWidth());
    item.m_nThumbHeight = static_cast<int>(thumb.GetHeight());
    return result;
}

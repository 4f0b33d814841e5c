#pragma once
// Reads single files for a thumbnail list away from the interface thread: a file that was added
// to the shown folder or changed in it gets its header probe, size, dates and thumbnail here (a
// folder its folder picture), one job after another, so that a large file never holds up the
// interface. Each result goes into the outbox, announced by a posted message that carries the
// run's generation; the list applies it to the record the job names, if that is still listed.
//
// The run waits for jobs while the list lives; Stop drops the jobs waiting, cancels the one
// being read (its reads end within a chunk) and joins.

#include "platform/framework/core/TaskOutbox.h"
#include "records/FileItem.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

struct ItemReadJob {
    unsigned id = 0;             // the list's name for the job, handed back with its result
    QString path;
    bool folder = false;
    BYTE format = 0;             // the record's format id, for the header probe
    int boxW = 120;
    int boxH = 90;
    bool folderPictures = true;  // a folder picture shows pictures of the folder
};

struct ItemReadResult {
    unsigned id = 0;
    // A file's picture facts, size and dates as ReadFileItemInfo gives them; for either kind
    // the finished thumbnail with its size (empty and 0 x 0 when none could be made).
    CFileItem item;
};

class CItemReader {
public:
    struct Params {
        HWND target = nullptr;
        UINT msgResult = 0;                        // posted, wParam = generation
        const CxImage* folderPicture = nullptr;    // must outlive the reader, unchanged meanwhile
    };

    explicit CItemReader(Params params) : m_p(params) {}
    ~CItemReader() { Stop(); }
    CItemReader(const CItemReader&) = delete;
    CItemReader& operator=(const CItemReader&) = delete;

    // Queues the job, starting the run when none waits for jobs. False when the reader's
    // thread could not be made: the job is dropped.
    [[nodiscard]] bool Read(ItemReadJob job);
    void Stop();
    // On the result message: the results made since the last call; none for a stopped run.
    std::vector<std::unique_ptr<ItemReadResult>> TakeResults(WPARAM generation);

private:
    void Run(CTaskRun& run);
    std::unique_ptr<ItemReadResult> ReadOne(CTaskRun& run, const ItemReadJob& job) const;

    Params m_p;
    std::mutex m_mutex;   // guards the jobs and the stop request
    std::condition_variable m_wake;
    std::deque<ItemReadJob> m_jobs;
    bool m_stopping = false;
    CTaskOutbox<std::unique_ptr<ItemReadResult>> m_results;
    CBackgroundTask m_task;   // last, so it stops before the rest goes
};

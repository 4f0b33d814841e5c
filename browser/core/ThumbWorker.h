#pragma once
// The background work of a thumbnail list, on a pool task. It gets its job list when it starts
// and never calls into the list: the visible range reaches it through atomics, and each result
// goes into its outbox, announced by a posted message that carries the run's generation. The
// list takes the results on the user-interface thread and keeps those of the current run.
//
// Two passes: pictures first, then folder pictures; before each item in job order the jobs
// on screen are served again. Jobs are named by their index in the job list, which is the
// list's order when the worker started; the list tells which jobs are on screen, so a sort
// meanwhile keeps the priority on the items the user sees. Stopping cancels the run, which raises the cancel byte of the
// images being decoded, then joins; a decode cut short is dropped, not reported.

#include "browser/core/ThumbRules.h"
#include "platform/framework/core/TaskOutbox.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

struct ThumbJob {
    const void* key = nullptr;   // the record, as the list knows it; null: nothing to do
    QString path;
    bool folder = false;
    int width = 0;               // whole-picture size from the header probe
    int height = 0;
};

struct ThumbResult {
    const void* key = nullptr;
    int index = 0;               // the job's index in the job list
    CImageEx image;              // the finished thumbnail; empty when none could be made
};

class CThumbWorker {
public:
    enum Mode {
        PREPARE,   // items not yet ready; visible range first; canvas 230 / 200
        REFRESH,   // every item again after the box grew; canvas black; no priority
    };
    struct Params {
        HWND target = nullptr;
        UINT msgResult = 0;        // posted, wParam = generation, when results are waiting
        UINT msgDone = 0;          // posted, wParam = generation, once at the end
        Mode mode = PREPARE;
        int boxW = 120;
        int boxH = 90;
        bool folderPictures = true;
        const CxImage* folderPicture = nullptr;   // must outlive the worker, unchanged meanwhile
        int threads = 1;                          // decoding threads sharing the job list
    };

    // Destroying the worker stops it.
    CThumbWorker(Params params, std::vector<ThumbJob> jobs);
    CThumbWorker(const CThumbWorker&) = delete;
    CThumbWorker& operator=(const CThumbWorker&) = delete;

    // False when not one thread could be made: nothing runs and no report comes.
    [[nodiscard]] bool Start();
    // Cancel and join; no results are handed out after it returns.
    void Stop();
    bool IsFinished() const { return m_task.IsFinished(); }
    // The run's generation, carried by its messages; 0 once stopped.
    unsigned Generation() const { return m_task.Generation(); }

    // The jobs whose items are on screen, in screen order.
    void SetVisibleJobs(std::vector<int> jobs);
    // On the result message: the results finished since the last call, in the order they were
    // made; none for a message of a stopped run.
    std::vector<std::unique_ptr<ThumbResult>> TakeResults(WPARAM generation);

private:
    void Run(CTaskRun& run);
    // Claims a job for this thread; -1 when none is left in this pass.
    int NextJob(CTaskRun& run, int pass, RGBQUAD* canvas);
    void Serve(CTaskRun& run, int index, int pass, RGBQUAD canvas);

    Params m_p;
    std::vector<ThumbJob> m_jobs;
    std::unique_ptr<std::atomic<bool>[]> m_claimed;   // one per job and pass
    std::mutex m_visibleMutex;   // guards m_visible
    std::shared_ptr<const std::vector<int>> m_visible = std::make_shared<const std::vector<int>>();
    std::atomic<int> m_nextInOrder[2] = {0, 0};
    CTaskOutbox<std::unique_ptr<ThumbResult>> m_results;
    CBackgroundTask m_task;   // last, so it stops before the rest goes
};

#pragma once
// The background worker of a thumbnail list. It gets its job list when it starts and never
// calls into the list: the visible range reaches it through atomics, and each result goes into
// its own queue, announced by a posted message that carries the worker's generation. The list
// takes the results on the user-interface thread and keeps those of its current generation.
//
// Two passes: pictures first, then folder pictures; before each item in list order the
// visible range is served again. Stopping sets the stop flag and the cancel byte of the image
// being decoded, then joins; a decode cut short is dropped, not reported.

#include "browser/core/ThumbRules.h"
#include "platform/framework/core/WindowMessage.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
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
    int index = 0;               // list index of the job at the start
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
        unsigned generation = 0;
        Mode mode = PREPARE;
        int boxW = 120;
        int boxH = 90;
        bool folderPictures = true;
        const CxImage* folderPicture = nullptr;   // must outlive the worker, unchanged meanwhile
        int threads = 1;                          // decoding threads sharing the job list
    };

    CThumbWorker(Params params, std::vector<ThumbJob> jobs);
    ~CThumbWorker();   // stops and joins
    CThumbWorker(const CThumbWorker&) = delete;
    CThumbWorker& operator=(const CThumbWorker&) = delete;

    void Start();
    // Cancel and join; no results are announced after it returns.
    void Stop();
    bool IsFinished() const { return m_finished.load(); }
    unsigned Generation() const { return m_p.generation; }

    // Items first..last (list indexes) are on screen.
    void SetVisibleRange(int first, int last);
    // Results finished since the last call, in the order they were made.
    std::vector<std::unique_ptr<ThumbResult>> TakeResults();

private:
    void Run();
    // Claims a job for this thread; -1 when none is left in this pass.
    int NextJob(int pass, RGBQUAD* canvas);
    void Serve(int index, int pass, RGBQUAD canvas);
    void Publish(std::unique_ptr<ThumbResult> result);

    Params m_p;
    std::vector<ThumbJob> m_jobs;
    std::unique_ptr<std::atomic<bool>[]> m_claimed;   // one per job and pass
    std::vector<std::thread> m_threads;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::atomic<int> m_visibleFirst{0};
    std::atomic<int> m_visibleLast{-1};
    std::atomic<int> m_nextInOrder[2] = {0, 0};
    std::atomic<int> m_running{0};

    std::mutex m_decodingMutex;              // guards m_decoding against stop and teardown
    std::vector<CImageEx*> m_decoding;

    std::mutex m_resultMutex;
    std::vector<std::unique_ptr<ThumbResult>> m_results;
    bool m_announced = false;
};

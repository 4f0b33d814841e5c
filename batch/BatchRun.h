#pragma once
// The frame every batch worker procedure shares: the flag protocol around a run (begin
// callback first; at the end the end callback, then running cleared and finished set), the
// depth fix for the output format, and the run of the job's items on as many workers as the
// machine has processors, reported to the job's callbacks in item order on the calling
// thread.

#include "batch/BatchItem.h"

#include <functional>

class CBatchRun {
public:
    // Starts the run: finished 0, running 1, the job's output folder tidied (the workers only
    // read it), begin callback. An invalid set of options is recorded as a failure and the run
    // stops before its first file.
    explicit CBatchRun(CBatchJob& job);
    // Ends the run: end callback, then running 0 and finished 1, in that order.
    ~CBatchRun();
    CBatchRun(const CBatchRun&) = delete;
    CBatchRun& operator=(const CBatchRun&) = delete;

    bool Running() const { return m_job.m_bRunning != 0; }

    // JPEG output needs 24 bits per pixel; GIF output at most 256 colours.
    bool FixDepth(CImageEx& image) const;

    // Runs `work` once for each of `paths` (item i works on paths[i]), each item on one of the
    // job's workers, and returns when every item taken has ended. Items are taken in list
    // order and none after a cancel; a cancel stops the pictures of every item within a row.
    // The start of each item taken (before its rows), failures, the per-file callback (for
    // each item that loaded, with its number and the total) and row reports (of the first item
    // not yet reported) reach the job here, in item order; the count of items done as soon as
    // each ends, in any order. An item that runs out of memory while others are in hand is
    // worked on again alone before it counts as failed.
    using ItemWork = std::function<void(CBatchItem& item)>;
    void ForEach(const QStringList& paths, BatchNumbering numbering, const ItemWork& work);

    // The job's own count, else LUMRIX_BATCH_WORKERS, else one per processor; at most one per
    // item and at least one.
    static int WorkerCount(const CBatchJob& job, int items);

private:
    // Works on one item; one that ran out of memory beside others is worked on again alone.
    static void WorkOn(CBatchLedger& ledger, CTaskRun& run, int index, const ItemWork& work);
    void Report(CBatchLedger::Report report, int total);

    CBatchJob& m_job;
};

// The per-file loop of the convert, watermark and automatic-levels jobs: load, depth fix,
// output options, the job's own step, then save under the next number. Files that fail to
// load take no number and get no callback. A step says whether it worked; one that did not
// leaves the kit's text as the image's last error, and its file is failed, not saved.
using BatchStep = std::function<bool(CBatchJob& job, CImageEx& image)>;
void RunPerFileLoop(CBatchJob* job, const BatchStep& step);

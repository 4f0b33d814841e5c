/*
 * Drives one run. The constructor and destructor set the job's flags around it. ForEach starts a
 * pool whose threads take items from a CBatchLedger, while the calling thread turns the ledger's
 * reports into the job's callbacks and stops the pool on cancel. RunPerFileLoop is the load,
 * convert and save work shared by the per-file jobs.
 */
#include "batch/BatchRun.h"

#include "imaging/ImageFormats.h"
#include "platform/framework/core/BackgroundTask.h"
#include "platform/kit/Quantizer.h"

#include <algorithm>
#include <cstdlib>

CBatchRun::CBatchRun(CBatchJob& job) : m_job(job)
{
    m_job.m_bFinished = 0;
    m_job.m_bRunning = 1;
    // A cancel made before the run began keeps it stopped, so Take returns -1 at once.
    if (m_job.m_bCancelled)
        m_job.m_bRunning = 0;
    // The folder is tidied before any worker starts.
    m_job.m_strFolder = m_job.OutputFolder();
    m_job.NotifyBegin();
    const QString problem = m_job.ValidateOptions();
    if (!problem.isEmpty()) {
        // The empty path marks a failure of the whole run. Clearing running stops Take, but the
        // destructor still calls the end callback.
        m_job.AddFailure(QString(), problem);
        m_job.m_bRunning = 0;
    }
}

CBatchRun::~CBatchRun()
{
    m_job.NotifyEnd();
    m_job.m_bRunning = 0;
    m_job.m_bFinished = 1;
}

bool CBatchRun::FixDepth(CImageEx& image) const
{
    if (m_job.m_nFormat == CXIMAGE_FORMAT_JPG && image.GetBpp() < 24)
        return image.IncreaseBpp(24);
    // GIF output is quantized to a 256-colour palette before the depth drops to 8 bits. Other
    // formats and depths pass through unchanged.
    if (m_job.m_nFormat == CXIMAGE_FORMAT_GIF && image.GetBpp() > 8) {
        CQuantizer quantizer(256, 7);
        RGBQUAD palette[256] = {};
        if (!quantizer.ProcessImage(image))
            return false;
        quantizer.SetColorTable(palette);
        return image.DecreaseBpp(8, false, palette, 256);
    }
    return true;
}

int CBatchRun::WorkerCount(const CBatchJob& job, int items)
{
    int workers = job.m_nWorkers;
    if (workers <= 0)
        if (const char* setting = std::getenv("LUMRIX_BATCH_WORKERS"))
            workers = std::atoi(setting);
    if (workers <= 0)
        workers = CBackgroundTask::ProcessorCount();
    // With the count unset, the variable unset or not a number, 8 processors and 3 items, the
    // result is clamp(8, 1, 3) = 3; with 0 items it is 1.
    return std::clamp(workers, 1, std::max(1, items));
}

void CBatchRun::ForEach(const QStringList& paths, BatchNumbering numbering, const ItemWork& work)
{
    CBatchLedger ledger(m_job, paths, numbering);
    CBackgroundTask workers;
    // The workers capture the ledger and work by reference, so ForEach must not return before the
    // pool has finished.
    const bool started = workers.StartPool(WorkerCount(m_job, ledger.Count()), [&ledger, &work](CTaskRun& run) {
        for (int index = ledger.Take(); index >= 0; index = ledger.Take())
            WorkOn(ledger, run, index, work);
    });
    if (!started) {
        // No picture can be worked on: each fails with the reason.
        for (const QString& path : paths)
            m_job.AddFailure(path, ThreadStartFailureText());
        return;
    }
    // Reports continue after the workers end, until the last items are handed on. While the run is
    // cancelled, Stop is repeated every poll.
    while (!workers.IsFinished() || !ledger.AllReported()) {
        Report(ledger.TakeReport(CBatchLedger::kCancelPollMs), ledger.Count());
        if (!Running())
            workers.Stop();   // raises the cancel byte of every picture the workers hold
    }
}

void CBatchRun::WorkOn(CBatchLedger& ledger, CTaskRun& run, int index, const ItemWork& work)
{
    {
        CBatchItem item(ledger, run, index);
        work(item);
        if (!item.RetryAlone())
            return;
    }
    // Its pictures are gone; the others in hand end before it starts again.
    const bool alone = ledger.WaitAlone(index);
    {
        CBatchItem item(ledger, run, index, CBatchItem::kAlone);
        if (alone)
            work(item);
    }
    // EndAlone is only due when the turn was granted, since only then was m_alone set.
    if (alone)
        ledger.EndAlone();
}

void CBatchRun::Report(CBatchLedger::Report report, int total)
{
    // The done count goes first. Each item's start goes before its rows, and the file callback
    // comes last.
    if (report.done)
        m_job.NotifyDone(*report.done, total);
    for (const CBatchLedger::Report::Item& item : report.items) {
        if (item.started)
            m_job.NotifyFileStart(item.path);
        if (m_job.m_pfnOnRows)
            for (const auto& [done, rows] : item.rows)
                m_job.m_pfnOnRows(done, rows);
        for (const QString& reason : item.failures)
            m_job.AddFailure(item.path, reason);
        for (const QString& note : item.notes)
            m_job.AddNote(item.path, note);
        if (item.loaded)
            m_job.NotifyFile(item.number, total, item.path);
    }
}

namespace {

// The decode reduction for a JPEG file the job shrinks to less than half, and its full size.
BYTE JpegReduction(const CBatchJob& job, const QString& path, QSize& fullSize)
{
    // Any other case returns 0 and leaves fullSize untouched.
    if (!job.m_bResize || GetImageFormatFromFileName(path) != CXIMAGE_FORMAT_JPG)
        return 0;
    CImageEx probe;
    probe.SetEscape(1);
    if (!probe.LoadByExtension(path) || probe.GetType() != CXIMAGE_FORMAT_JPG)
        return 0;
    fullSize = QSize(int(probe.GetWidth()), int(probe.GetHeight()));
    return job.DecodeReduction(fullSize);
}

} // namespace

void RunPerFileLoop(CBatchJob* job, const BatchStep& step)
{
    if (!job)
        return;
    CBatchRun run(*job);
    run.ForEach(job->m_sources, BatchNumbering::kLoadedCount, [&run, job, &step](CBatchItem& item) {
        QSize fullSize;
        const BYTE reduction = JpegReduction(*job, item.Path(), fullSize);
        CImageEx& image = item.NewImage();
        // The full size is passed only when the picture was decoded reduced, because the loaded
        // picture then is smaller than the file.
        if (!item.Load(image, reduction))
            return;
        // The checks stop at the first one that fails; a null step is skipped, and the picture is
        // saved only after every check passes.
        if (item.Check(run.FixDepth(image), image)
            && item.Check(job->ApplyOutputOptions(image, reduction ? fullSize : QSize()), image)
            && (!step || item.Check(step(*job, image), image)))
            item.SaveOutput(image);
    });
}

#pragma once
// The frame every batch worker shares: the flag protocol around a run (begin callback first;
// at the end the end callback, then running cleared and finished set), loading a picture as
// the job's current image, the depth fix for the output format, and a guarded save that never
// writes over a source or over an output of the same run unless the naming says "overwrite".

#include "batch/BatchJob.h"

#include <QSet>

#include <functional>

class CBatchRun {
public:
    // Starts the run: finished 0, running 1, begin callback. An invalid set of options is
    // recorded as a failure and the run stops before its first file.
    explicit CBatchRun(CBatchJob& job);
    // Ends the run: end callback, then running 0 and finished 1, in that order.
    ~CBatchRun();
    CBatchRun(const CBatchRun&) = delete;
    CBatchRun& operator=(const CBatchRun&) = delete;

    bool Running() const { return m_job.m_bRunning != 0; }

    // Makes `image` the job's current image and loads `path` into it; a failure is recorded.
    bool Load(CImageEx& image, const QString& path);
    // Forgets the current image; call before it is destroyed.
    void Release();
    // JPEG output needs 24 bits per pixel; GIF output at most 256 colours.
    void FixDepth(CImageEx& image) const;
    // Saves the result as output `number` unless the run was cancelled. False when nothing
    // was written (cancelled, refused or failed; the last two are recorded).
    bool SaveOutput(const CImageEx& image, const QString& sourcePath, int number);
    void Fail(const QString& path, const QString& reason) { m_job.AddFailure(path, reason); }

private:
    static QString Key(const QString& path);

    CBatchJob& m_job;
    QSet<QString> m_sourceKeys;
    QSet<QString> m_writtenKeys;
};

// The per-file loop of the convert, watermark and automatic-levels jobs: load, depth fix,
// output options, the job's own step, then save under the next number. Files that fail to
// load take no number and get no callback.
using BatchStep = std::function<void(CBatchJob& job, CImageEx& image)>;
void RunPerFileLoop(CBatchJob* job, const BatchStep& step);

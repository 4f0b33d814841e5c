#pragma once
// One run of the batch processor over a list of pictures: the sources, the output options
// the wizard pages collect, the worker procedure and the plain callbacks through which the
// worker reports to the progress dialog. The concrete jobs derive from it and add their own
// step to the shared per-file loop.
//
// Threads: the procedure runs on its own thread and hands the files to workers of its own
// (CBatchRun); the callbacks are called on the procedure's thread only. The user-interface
// thread may cancel the run at any time (CancelRun). Everything else is written before the
// workers start (the run tidies m_strFolder as it begins) or read after m_bFinished is set.

#include "imaging/ImageEx.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <vector>

class CBatchJob;

using BatchThreadProc = void (*)(CBatchJob* job);
using BatchBeginProc = void (*)();
using BatchFileProc = void (*)(int index, int total, const char* path);
using BatchFileStartProc = void (*)(const char* path);
using BatchDoneProc = void (*)(int done, int total);
using BatchEndProc = void (*)();

// Output naming of BuildOutputName.
enum BatchNaming : int { kNamingTitle = 0, kNamingFileName = 1, kNamingNumbered = 2, kNamingOverwrite = 3 };

// A file the run could not process, and why (shown in the summary after the run).
struct BatchFailure {
    QString path;
    QString reason;
};

// What the user should still know of a file the run did save (listed in the same summary).
struct BatchNote {
    QString path;
    QString note;
};

class CBatchJob {
public:
    CBatchJob();
    virtual ~CBatchJob();
    CBatchJob(const CBatchJob&) = delete;
    CBatchJob& operator=(const CBatchJob&) = delete;

    virtual void ClearSources();

    void NotifyBegin() const;
    void NotifyFile(int index, int total, const QString& path) const;
    // The run moved on to the file at `path`: its rows are reported from now on.
    void NotifyFileStart(const QString& path) const;
    // `done` files of `total` are through, whichever workers did them and in whatever order
    // they ended.
    void NotifyDone(int done, int total) const;
    void NotifyEnd() const;
    // Resizes when asked and hands the save options of every format to the image. A picture
    // decoded reduced gives its full size, from which the resized size is taken. False when
    // the resize failed; the image's last error then holds the kit's text.
    bool ApplyOutputOptions(CImageEx& image, QSize fullSize = QSize());
    // What the plain (unpadded) resize makes of a picture of `size`.
    QSize ResizedSize(QSize size) const;
    // The JPEG decode reduction (8, 4 or 2; 0 for none) whose picture still covers what the
    // resize makes of a picture of `size`: only a plain resize to less than half qualifies.
    BYTE DecodeReduction(QSize size) const;
    // Full output path for a source and its 1-based output number, in OutputFolder().
    QString BuildOutputName(const QString& sourcePath, int number) const;
    // m_strFolder without trailing white space and with a final "/".
    QString OutputFolder() const;

    // Why the options cannot run (an unusable prefix or box size), or empty when they can.
    QString ValidateOptions() const;

    // The output folder as the run uses it: without trailing white space.
    static QString TrimFolder(const QString& folder);
    // Why `prefix` cannot begin numbered names (it would leave the output folder), or empty.
    static QString PrefixProblem(const QString& prefix);

    // Called by the progress dialog's Cancel on the user-interface thread: no further file is
    // started, and the operations running on the files in hand stop at their next row.
    void CancelRun();

    // Failures recorded by the run; read after m_bFinished is set.
    const std::vector<BatchFailure>& Failures() const { return m_failures; }
    // Notes on files saved by the run; read after m_bFinished is set.
    const std::vector<BatchNote>& Notes() const { return m_notes; }

    std::atomic<BYTE> m_bRunning{0};
    std::atomic<BYTE> m_bFinished{0};
    // Set by CancelRun; a run that has not begun yet then never starts.
    std::atomic<bool> m_bCancelled{false};
    QStringList m_sources;
    QString m_strTitle;
    BatchThreadProc m_pfnThreadProc = nullptr;
    BatchBeginProc m_pfnOnBegin = nullptr;
    BatchFileProc m_pfnOnFile = nullptr;
    BatchFileStartProc m_pfnOnFileStart = nullptr;
    BatchDoneProc m_pfnOnDone = nullptr;
    BatchEndProc m_pfnOnEnd = nullptr;
    ImageProgressProc m_pfnOnRows = nullptr;
    BYTE m_bByWidth = 0;
    BYTE m_bResize = 0;
    int m_nResampleMode = kResampleBilinear;
    int m_nFormat = CXIMAGE_FORMAT_BMP;
    int m_nNaming = kNamingTitle;
    int m_nDigits = 4;
    QString m_strExtension;
    int m_nJpegQuality = 90;
    int m_nTiffOption = 0;
    int m_nGifOption = 0;
    int m_nJpegOption = 0;
    int m_nPngOption = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_clrPad = -1;
    // Files processed at once; 0: as CBatchRun::WorkerCount says.
    int m_nWorkers = 0;
    QString m_strFolder;
    QString m_strPrefix;

protected:
    friend class CBatchRun;

    void AddFailure(const QString& path, const QString& reason);
    void AddNote(const QString& path, const QString& note);

    std::vector<BatchFailure> m_failures;
    std::vector<BatchNote> m_notes;
};

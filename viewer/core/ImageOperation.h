#pragma once
// The viewer's image operations and the worker that runs one of them on a background task.
// The worker reads its source picture (which the window may be showing at the same time,
// unchanged) and writes a result of its own; the window takes the result over when the closing
// report arrives. Every run has a generation number, and its reports carry it, so a report of
// an earlier run is recognised and dropped.

#include "imaging/ImageEx.h"
#include "platform/framework/core/BackgroundTask.h"
#include "viewer/core/EffectParams.h"

#include <memory>
#include <mutex>
#include <string>

// Runs the operation of `command` from `src` into `dst` with the values of `params`; `src`
// is only read. False when the command is not an image operation, or it failed or stopped.
bool RunImageOperation(int command, const EffectParamBlock& params, CImageEx& src, CImageEx& dst);
// The rows between two progress reports for `command`, 0 when it reports none until it ends.
int ProgressStepFor(int command);

// The progress procedure put into the pictures of a run; it reports to the view of the run
// whose worker calls it and does nothing on any other thread.
int ImageOperationProgress(int done, int total);

// The percentage a WM_OPERATION_PROGRESS report of `done` rows of `total` shows, rounded to
// nearest. 100 means the run has ended, and only its closing report (done >= total) says so:
// the worker may be writing its last rows when a report near the end arrives, so one that
// rounds up shows 99.
int ProgressPercent(int done, int total);

// Packs a report for WM_OPERATION_PROGRESS and reads it back.
constexpr WPARAM MakeProgressWParam(quint32 run, int done)
{
    return (static_cast<WPARAM>(run) << 32) | static_cast<quint32>(done);
}
constexpr quint32 ProgressRun(WPARAM w) { return static_cast<quint32>(w >> 32); }
constexpr int ProgressDone(WPARAM w) { return static_cast<int>(static_cast<quint32>(w)); }

class CImageOperationWorker {
public:
    // The finished rows of the running result, copied by the worker at each report so that
    // the window can show them without reading the picture the worker writes.
    struct Band {
        std::mutex lock;
        CImageEx rows;      // the result's size and depth; rows [0, rowsDone) are filled
        int rowsDone = 0;   // counted from the bottom row
    };

    CImageOperationWorker() = default;
    CImageOperationWorker(const CImageOperationWorker&) = delete;
    CImageOperationWorker& operator=(const CImageOperationWorker&) = delete;
    // Stops a run that is still going.
    ~CImageOperationWorker();

    // Starts a run of `command` from `source` (its hooks already set by the caller). Reports
    // go to `target`; the last one is (100, 100). A table in the parameters with
    // `ownsTable` set is deleted when the run ends. False when the worker's thread could not
    // be made: nothing runs and LastError says so.
    bool Start(HWND target, int command, const EffectParamBlock& params, bool ownsTable,
               std::shared_ptr<CImageEx> source);
    // True from Start until Stop or TakeResult.
    bool IsRunning() const { return m_task.IsRunning(); }
    // The generation of the run, carried in the high half of its reports' wParam.
    quint32 Run() const { return m_task.Generation(); }
    // Asks the run to stop at its next row and waits for it; the result is thrown away.
    void Stop();
    // After the closing report: waits for the thread (it has nothing left to do) and gives
    // the result, or null when the operation failed or was stopped.
    std::unique_ptr<CImageEx> TakeResult();
    // Why the operation of the last TakeResult that gave no result, or the last Start that
    // made no thread, failed; empty when it succeeded or the kit gave no reason.
    const std::string& LastError() const { return m_strLastError; }
    const std::shared_ptr<Band>& GetBand() const { return m_band; }

    // What a run shares between its worker and the window.
    struct State;

private:
    std::shared_ptr<State> m_state;
    std::shared_ptr<Band> m_band;
    CBackgroundTask m_task;
    std::string m_strLastError;
};

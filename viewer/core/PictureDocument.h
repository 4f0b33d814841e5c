#pragma once
// The editor's document: the file open in the viewer and every picture of it, apart from the
// window that shows them. It holds the picture shown, the source an operation reads, the
// backup an effect dialog returns to and sixteen undo steps with redo; it loads the file on a
// worker (a large JPEG first reduced) and runs one image operation at a time on another.
//
// Pictures are shared, never changed once shown: an operation writes a new picture, so the
// shown picture, the source, the backup and an undo step can all be the same object. Each
// picture state has a number; the modified flag is "the state shown is not the state last
// saved", so undo and redo across a save and a save whose state fell off the undo ring both
// answer right.
//
// The workers post their reports (WM_OPERATION_PROGRESS, WM_PICTURE_REDUCED,
// WM_PICTURE_DECODED) to the report target; its handler hands them back here. Everything
// else is for the interface thread.

#include "imaging/ImageEx.h"
#include "imaging/LevelsTable.h"
#include "platform/gdi/Rect.h"
#include "viewer/core/EffectParams.h"
#include "viewer/core/ImageOperation.h"
#include "viewer/core/PictureDecodeWorker.h"
#include "viewer/core/UndoRing.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// How an operation starts. commit: one undo step and the picture counts as changed;
// otherwise a preview from the backup. sourcePrepared: the picture to start from is already in
// the source. reportProgress: the worker reports rows as it goes, not only its end.
struct OperationStart {
    int command = 0;
    bool commit = false;
    bool sourcePrepared = false;
    bool reportProgress = false;
};

class CPictureDocument {
public:
    CPictureDocument();
    CPictureDocument(const CPictureDocument&) = delete;
    CPictureDocument& operator=(const CPictureDocument&) = delete;
    // Stops the workers.
    ~CPictureDocument();

    // Where the workers post their reports.
    void SetReportTarget(HWND target) { m_target = target; }

    // --- The file and its pictures --------------------------------------------------------
    // Starts loading `path` on the worker and drops every picture and the undo steps at once:
    // until the worker reports there is no picture. Frame -1 loads the first frame and counts
    // the file's frames, a large JPEG shown first reduced as the zoom mode `preset` in
    // `client` wants it; other values are clamped to the frames counted. False when the
    // worker could not start: GetLoadFailure says so at once.
    bool StartLoad(const QString& path, int frame, int preset, QSize client);
    // From StartLoad until the decode's closing report is taken: nothing, or the reduced
    // picture, is shown meanwhile.
    bool IsLoading() const { return m_decode.IsRunning(); }
    // The reduced picture's report; true when it is now shown.
    bool OnPictureReduced(WPARAM generation);
    // The decode's closing report; true when what is shown changed: the picture came in (in
    // place of the reduced one, or of nothing), or the file did not load and GetLoadFailure
    // says why. A full decode that fails behind a reduced picture leaves that one shown. An
    // operation started while the file loaded starts now on the picture, or is dropped when
    // none came.
    bool OnPictureDecoded(WPARAM generation);
    // Waits for the full picture behind a reduced one; true when it took the reduced one's
    // place. An operation waiting for the picture starts on it, or is dropped without one.
    bool WaitForFullPicture();
    const CImageEx* GetImage() const { return m_current.image.get(); }
    bool HasImage() const { return m_current.image && m_current.image->IsValid(); }
    // A picture or its reduced stand-in is shown.
    bool HasPicture() const { return HasImage() || m_reduced.image; }
    const ReducedPicture& GetReduced() const { return m_reduced; }
    // The full picture's size (also while the reduced one stands in), 0 x 0 without one.
    CSize PictureSize() const;
    const QString& GetPath() const { return m_strPath; }
    // Why the file did not load, and its name; empty while a picture is shown or loading.
    const QString& GetLoadFailure() const { return m_strLoadFailure; }
    // Why the full picture behind the reduced one did not come, and the file's name, once
    // after the decode reported; empty otherwise.
    QString TakeFullPictureFailure();
    int GetFrame() const { return m_nFrame; }
    int GetFrameCount() const { return m_nFrameCount; }

    // --- Operations -----------------------------------------------------------------------
    // Starts an operation on the worker with the values of `params`; a levels table the
    // operation takes over is taken out of `params`. A running operation is stopped first.
    // While the file still loads the operation waits for its picture: it starts when the
    // decode reports, so nothing on the interface thread waits for the decode. False when the
    // worker could not start: the run is taken back and LastOperationError says why.
    bool StartOperation(const OperationStart& start, EffectParamBlock& params);
    // An operation runs, or waits for the picture to start on.
    bool IsBusy() const { return m_worker.IsRunning() || m_waiting.has_value(); }
    // An operation waits for the picture being loaded.
    bool IsWaitingForPicture() const { return m_waiting.has_value(); }
    // A report of the running operation, not of one stopped or replaced.
    bool IsCurrentRun(WPARAM wParam) const { return m_worker.IsRunning() && ProgressRun(wParam) == m_worker.Run(); }
    bool IsRunCommitted() const { return m_bRunCommitted; }
    // Stops the running operation and takes a committed one back, or drops the one waiting
    // for the picture; false when there was none.
    bool StopOperation();
    // After the closing report: the result becomes the picture shown (a preview keeps the
    // state it started from), or the run is taken back. False when it yielded nothing.
    bool FinishRun();
    // A run that yields nothing: the picture it started from is shown and the undo steps are
    // as before it.
    void TakeBackRun();
    // Why the last operation that yielded nothing failed, in the kit's words; may be empty.
    const std::string& LastOperationError() const { return m_worker.LastError(); }
    // The rows the running operation has finished.
    const std::shared_ptr<CImageOperationWorker::Band>& RunningBand() const { return m_worker.GetBand(); }

    // --- Backup and undo ------------------------------------------------------------------
    void SaveBackup();
    void RestoreFromBackup(bool alsoCurrent);
    // Makes the source from nothing: the next operation starts from the picture shown.
    void ForgetSource();
    // False when there was no picture to keep.
    bool PushUndo(bool fromSource);
    // Drops the undo steps, the selection and the source.
    void ClearUndo();
    int GetUndoIndex() const { return m_undo.Index(); }
    bool CanUndo() const { return m_undo.CanUndo(); }
    bool CanRedo() const { return m_undo.CanRedo(); }
    void Undo() { m_undo.Undo(m_current); }
    void Redo() { m_undo.Redo(m_current); }

    // --- Selection ------------------------------------------------------------------------
    // The selection outline in picture coordinates: empty, or the five corners of a
    // rectangle. The operations work inside it.
    const std::vector<POINT>& GetSelection() const { return m_selection; }
    void SetSelection(std::vector<POINT> outline) { m_selection = std::move(outline); }

    // --- Saving ---------------------------------------------------------------------------
    void SetModified(bool modified);
    bool IsModified() const { return m_current.state != m_nSavedState; }
    // The changes are given up: the picture counts as saved and the undo steps go.
    void DiscardChanges();
    // The picture cannot go back into its own file: no path, a format the program cannot
    // write, or a GIF or TIFF file of several frames.
    bool NeedsSaveAs() const;
    // The picture shown, for a save on a worker: it stays whole whatever the document shows
    // meanwhile, and the save may set its progress hook.
    std::shared_ptr<CImageEx> PictureToSave() const { return m_current.image; }

private:
    // An operation as it was asked for, with the levels table it owns.
    struct OperationRequest {
        OperationStart start;
        EffectParamBlock params;
        std::unique_ptr<LevelsTable> ownedTable;
    };
    bool RunOperation(OperationRequest request);
    void SetSource(const PictureSnapshot& from);
    std::shared_ptr<CImageEx> SourceWithSelection(const PictureSnapshot& from) const;
    // Takes the decode's result in and starts or drops the operation waiting for it; true
    // when what is shown changed (OnPictureDecoded).
    bool FinishLoad();
    bool TakeDecodedPicture();
    // A decode's error text as the user reads it.
    static QString FailureText(const QString& kitError);

    HWND m_target = nullptr;
    QString m_strPath;
    QString m_strLoadFailure;
    QString m_strFullPictureFailure;
    int m_nFrame = 0;
    int m_nFrameCount = 1;

    PictureSnapshot m_current;
    PictureSnapshot m_source;
    // The picture the source was made from (the source may carry a selection besides): what
    // is shown again when a run yields nothing.
    PictureSnapshot m_sourceOrigin;
    PictureSnapshot m_backup;
    CUndoRing m_undo;
    std::uint64_t m_nNextState = 1;
    std::uint64_t m_nSavedState = 0;
    std::vector<POINT> m_selection;

    CImageOperationWorker m_worker;
    // The operation started while the file loads, which starts once its picture is in.
    std::optional<OperationRequest> m_waiting;
    bool m_bRunCommitted = false;
    // The undo steps before a committed run pushed its own: a run that ends without a result
    // puts them back, redo steps and the oldest step included.
    std::optional<CUndoRing> m_undoBeforeRun;

    // The file's decode, and the reduced picture shown while the full one decodes.
    CPictureDecodeWorker m_decode;
    ReducedPicture m_reduced;
};

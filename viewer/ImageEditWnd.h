#pragma once
// The viewer's client window: shows one frame of the editor's document at a zoom factor,
// centred or scrolled, pans and zooms with the mouse, and runs the document's commands with
// their questions, wait cursor, progress pane and error boxes. The pictures, the undo steps
// and the workers are the document's (CPictureDocument).

#include "imaging/ImageEx.h"
#include "platform/framework/WindowStyles.h"
#include "platform/framework/core/CmdTarget.h"
#include "platform/framework/core/WindowMessage.h"
#include "platform/gdi/Rect.h"
#include "platform/scanner/CloseHold.h"
#include "platform/scanner/TwainHelper.h"
#include "viewer/SelectionTools.h"
#include "viewer/core/PictureDocument.h"
#include "viewer/core/ZoomRatio.h"

#include <QAbstractScrollArea>
#include <QPointF>
#include <QString>

#include <memory>

class IImageViewFrame;
class QScrollBar;
class CEnvManager;

// The view that receives the worker's reports, and the effect dialog opened last.
extern HWND g_hwndImageView;
extern HWND g_hwndEffectDialog;

class CImageEditWnd : public QAbstractScrollArea, public CCmdTarget, public CTwainHelper, public ISelectionToolsView {
    Q_OBJECT

public:
    enum Tool : int { ToolPan = 1000, ToolZoomIn = 1001, ToolZoomOut = 1002, ToolSelect = 1003, ToolCrop = 1004 };

    explicit CImageEditWnd(QWidget* parent = nullptr);
    ~CImageEditWnd() override;

    // Places the view in `parent` (the frame or one of its children) at `rect` and shows it
    // when `style` has WS_VISIBLE. The frame is found among the parents.
    bool Create(DWORD style, const CRect& rect, QWidget* parent, UINT id);
    // The frame around the view, found among its parents; null when there is none.
    IImageViewFrame* Frame() const;
    // The settings the view reads; the application's when never set.
    void SetEnvironment(const CEnvManager* env) { m_pEnv = env; }

    // --- Pictures -------------------------------------------------------------------------
    // Starts loading one frame of `path` on the document's worker; the window goes on
    // painting and taking keys meanwhile, with the wait cursor while nothing is shown, and a
    // newer load drops this one. Frame -1 loads the first frame and counts the file's frames;
    // a JPEG larger than the zoom mode needs is then first shown from a reduced decode. Other
    // values are clamped to the frames counted. Until the full picture is in, HasImage() is
    // false, so no command, undo or save can work on the reduced one; zooming to where it
    // lacks pixels waits for the full picture. A file that does not load is shown by its name
    // and the kit's reason on the background, with no picture. False when the user kept
    // unsaved changes: nothing changes then.
    bool LoadImage(const QString& path, int frame);
    // True from LoadImage until its decode has ended and the picture, or the reason it did
    // not load, is shown.
    bool IsLoading() const { return m_document.IsLoading(); }
    // Waits for the full picture behind a reduced one and shows it.
    void WaitForFullPicture();
    const CImageEx* GetImage() const { return m_document.GetImage(); }
    bool HasImage() const override { return m_document.HasImage(); }
    const QString& GetPath() const { return m_document.GetPath(); }
    // Why the file shown did not load, and its name; empty while a picture is shown.
    const QString& GetLoadFailure() const { return m_document.GetLoadFailure(); }
    int GetFrame() const { return m_document.GetFrame(); }
    int GetFrameCount() const { return m_document.GetFrameCount(); }
    const CPictureDocument& Document() const { return m_document; }

    // --- Geometry (client coordinates are the viewport's) --------------------------------
    CSize GetImageSize() const override;
    CSize GetDisplaySize() const;
    // Inclusive: {left, top, left + width - 1, top + height - 1}.
    CRect GetImageRect() const;
    CPoint ImageToClient(int x, int y) const override;
    CRect ImageToClientRect(const CRect& r) const override;
    CPoint ClientToImage(int x, int y) const override;
    CRect ClientToImageRect(const CRect& r) const override;
    QPointF ClientToImageF(double x, double y) const;
    // The image pixels on screen, right and bottom exclusive.
    CRect GetVisibleImageRect() const override;
    void UpdateScrollBars();
    void ScrollToImagePoint(int x, int y);

    // --- Zoom ------------------------------------------------------------------------------
    ZoomRatio GetZoom() const { return m_zoom; }
    int GetZoomPreset() const { return m_nZoomPreset; }
    void ApplyZoomMode(int preset);
    void SetZoom(int numerator, int denominator);
    // One step of the zoom tools about the image point (x, y), which ends in the centre.
    void StepZoom(bool zoomIn, CPoint imagePoint);
    int GetTool() const { return m_nTool; }

    void UpdateFileStatus();
    void UpdateZoomStatus();
    // The zoom box says what the zoom is: the row of the zoom mode while the zoom is the
    // mode's, else the row of a percentage equal to it, else the percentage as text.
    void UpdateZoomBox();

    // --- Operations and undo --------------------------------------------------------------
    // Starts `command` on the worker with the values in EffectParams. commit: one undo step
    // and the picture counts as changed; otherwise a preview from the backup. sourcePrepared:
    // the caller already put the picture to start from into the source. While the picture
    // still loads, the command starts when it is in; the window paints meanwhile, with the
    // wait cursor and the commands off as while an operation runs.
    void StartOperation(int command, bool commit, bool sourcePrepared);
    // An operation runs or waits for the picture.
    bool IsBusy() const { return m_document.IsBusy(); }
    // Stops a running operation and throws its result away.
    void WaitForOperation();
    // Stops a running operation and takes its change back.
    void CancelOperation();
    void SaveBackup();
    void RestoreFromBackup(bool alsoCurrent) { m_document.RestoreFromBackup(alsoCurrent); }
    // False when there was no picture to keep.
    bool PushUndo(bool fromSource) { return m_document.PushUndo(fromSource); }
    // Drops the undo steps and the selection.
    void ClearUndo();
    int GetUndoIndex() const { return m_document.GetUndoIndex(); }
    bool CanUndo() const { return m_document.CanUndo(); }
    bool CanRedo() const { return m_document.CanRedo(); }
    void OnEditUndo();
    void OnEditRedo();

    void SetModified(bool modified) { m_document.SetModified(modified); }
    bool IsModified() const { return m_document.IsModified(); }
    // Asks whether to save a changed picture. False when the user cancelled or the save
    // failed: whatever asked must not go on.
    bool QuerySaveChanges();
    // Writes the picture over its file. A format the program cannot write, or a file of more
    // than one frame (which one frame would replace), goes to Save As instead. A failure is
    // shown with the kit's text. True when the picture is saved. The write runs on a worker:
    // the window paints and the progress pane follows the rows written, while the commands
    // are off and a close of the window waits for the write's end.
    bool Save();
    // The picture cannot go back into its own file: no path, a format the program cannot
    // write, or a GIF or TIFF file of several frames.
    bool NeedsSaveAs() const { return m_document.NeedsSaveAs(); }
    // Asks for a name and writes the picture there. Under its own name the picture counts as
    // saved; under a name new to the list the file just written is shown as a new entry
    // (unless `showNewEntry` is false, as while a question about unsaved changes is open).
    // False when the user cancelled or the write failed (the kit's reason is shown).
    bool SaveAs(bool showNewEntry);
    // From the start of a save's write to its end.
    bool IsSaving() const { return m_bSaving; }
    // Adds an entry for `path` before the current one of the frame's list and shows it.
    void NewListEntry(const QString& path);
    // Index of `path` in the frame's list, -1 when it is not there.
    int FindInList(const QString& path) const;

    // Busy or saving: every command-state query but Exit, the panes and the key indicators
    // answers "disabled"; while saving, such a command does nothing.
    bool OnCmdMsg(UINT id, CmdCode code, CCmdUI* ui) override;

    // --- Selection and crop ---------------------------------------------------------------
    // The selection outline in picture coordinates: empty, or the five corners of a rectangle.
    const std::vector<POINT>& GetSelection() const override { return m_document.GetSelection(); }
    // Removes the selection and stops its outline; with repaint the view is redrawn.
    void ClearSelection(bool repaint) { m_tools.ClearSelection(repaint); }
    // cancel: drops a pending crop rectangle; otherwise crops the picture to it (one undo step).
    void EndCrop(bool cancel) { m_tools.EndCrop(cancel); }
    void DrawSelectionOutline() { m_tools.DrawSelectionOutline(); }
    // The pending crop rectangle in picture coordinates; empty when none.
    const CRect& GetCropRect() const { return m_tools.GetCropRect(); }
    int GetAntsPhase() const { return m_tools.GetAntsPhase(); }

    // --- Commands --------------------------------------------------------------------------
    void OnActualSize();
    void OnFitWindow();
    void OnFitWidth();
    void OnFitHeight();
    void OnZoomCombo();
    void OnImageCommand(UINT id);
    void OnAutoLevels();
    void OnOldPhoto();
    // A scanned picture: saved where the user says and shown as a new entry of the list.
    void OnImageAcquired(CxImage& picture, const TW_IMAGEINFO& info) override;

protected:
    // What the select and crop tools ask of the view.
    QWidget* Canvas() const override { return viewport(); }
    QObject* TimerTarget() override { return this; }
    void SetSelection(std::vector<POINT> outline) override { m_document.SetSelection(std::move(outline)); }
    bool IsButtonDown() const override { return m_bButtonDown; }
    void SelectPanTool() override;
    void StartCrop() override;

    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

    void OnOperationProgress(WPARAM wParam, LPARAM lParam);
    void OnPictureReduced(WPARAM generation);
    void OnPictureDecoded(WPARAM generation);
    void OnSaveProgress(WPARAM wParam, LPARAM lParam);

private:
    void AddCommands();
    const CEnvManager& Env() const;
    void SetPaneText(int pane, const QString& text);
    void SetZoomPreset(int value);
    // After a run ended or was taken back: the picture shown and the dialog are told.
    void FinishOperation();
    // Writes the picture shown to `path` in the format its name says, as Save says, and tells
    // the user what became of it: the kit's error text, or its notes on a save that succeeded.
    bool WritePicture(const QString& path);
    // The kit's error text in the viewer's error box.
    void ShowKitError(const char* text);
    // What the user should still know of a save that succeeded (the kit's notes on
    // `picture`'s last save), in a warning box; nothing when there is none.
    void ShowSaveNotes(const CxImage& picture);
    // Says why the full picture behind the reduced one shown did not come, once.
    void TellFullPictureFailure();
    void EndBusy();
    // The wait cursor while an operation runs, else the tool's.
    void UpdateToolCursor();
    void KeepImagePointInView(double x, double y);
    // A page step of a scroll bar, which the bar reports before it moves.
    void OnScrollAction(QScrollBar* bar, int action);
    void ClientToAnchor(const QPoint& p, CPoint& anchor) const;
    // The document has a new picture (or a load failure): zoom, panes and title follow it.
    void ShowNewPicture();
    // The client size a picture opens for: the screen's while the view is not yet shown.
    QSize OpeningClientSize() const;
    // The full picture took the reduced one's place.
    void ShowFullPicture();
    // The decode's end was taken in: an operation that waited for a picture that did not come
    // has gone, and the window is no longer busy.
    void EndDroppedOperation(bool operationWaited);
    // A zoom of `z` would enlarge the reduced picture: the full one is needed first.
    void NeedPixelsAt(ZoomRatio z);

    const CEnvManager* m_pEnv = nullptr;
    CPictureDocument m_document;

    CSelectionTools m_tools{*this};

    ZoomRatio m_zoom{80, 80};
    int m_nZoomPreset = ZoomActualSize;
    int m_nTool = ToolPan;
    bool m_bButtonDown = false;
    bool m_bZoomLock = false;
    QPoint m_ptDown;
    QPoint m_ptLast;
    CPoint m_anchor;
    QRect m_rubberBand;
    QSize m_lastSize;
    bool m_bZoomFromMode = true;   // false after a tool or wheel zoom
    bool m_bSaving = false;
    quint32 m_nSaveRun = 0;        // the number of the latest save, carried by its reports
    CCloseHold m_saveCloseHold;
};

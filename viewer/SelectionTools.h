#pragma once
// The image view's select and crop tools. The select tool keeps a rectangular selection that
// the image operations honour and outlines it with a moving dashed line (four white, four
// black pixels, one step every 200 ms on timer 771). The crop tool shows a rectangle with
// resize handles over a tinted picture, labelled with its size in picture pixels; Enter or a
// double click inside crops the picture to it as one undo step, Escape drops it.
//
// Qt draws only in paint events, so a tick invalidates just the outline's pixels and the
// paint handler draws them with the current phase: the picture itself is not redrawn.

#include "platform/framework/RectTracker.h"
#include "platform/gdi/Rect.h"
#include "platform/wintypes/WinTypes.h"

#include <Qt>

#include <vector>

class CDC;
class QObject;
class QPoint;
class QWidget;

// Text colour of the crop label (blue 200) and the veil's colour word (green at alpha 100).
constexpr COLORREF kCropLabelColor = 0xC80000;
constexpr DWORD kCropVeilColor = 0x00FF0064;

// What the tools ask of the view they work on; the image view implements it. Client
// coordinates are the canvas's.
class ISelectionToolsView {
public:
    // The widget the picture is painted on, and the object the outline's timer goes to.
    virtual QWidget* Canvas() const = 0;
    virtual QObject* TimerTarget() = 0;
    virtual bool HasImage() const = 0;
    virtual CSize GetImageSize() const = 0;
    virtual CPoint ClientToImage(int x, int y) const = 0;
    virtual CRect ClientToImageRect(const CRect& r) const = 0;
    virtual CPoint ImageToClient(int x, int y) const = 0;
    virtual CRect ImageToClientRect(const CRect& r) const = 0;
    // The image pixels on the canvas, right and bottom exclusive.
    virtual CRect GetVisibleImageRect() const = 0;
    // The selection outline in picture coordinates, which the operations honour.
    virtual const std::vector<POINT>& GetSelection() const = 0;
    virtual void SetSelection(std::vector<POINT> outline) = 0;
    // The left button went down on the canvas and is still held.
    virtual bool IsButtonDown() const = 0;
    // After a crop by double click the pan tool is chosen again.
    virtual void SelectPanTool() = 0;
    // Crops the picture shown (not a source an earlier run left) to the rectangle in the
    // operation parameters, as one undo step.
    virtual void StartCrop() = 0;

protected:
    ~ISelectionToolsView() = default;
};

class CSelectionTools {
public:
    explicit CSelectionTools(ISelectionToolsView& view);

    // --- Select tool ---------------------------------------------------------------------
    // The button came up at the end of a select-tool drag of `drag` (client coordinates,
    // normalised): at least 2 pixels wide and high sets the selection, less clears it.
    void OnSelectButtonUp(const CRect& drag);
    void ClearSelection(bool repaint);
    // One step of the outline's dashes; nothing while the left button is held.
    void OnTimer();
    // Invalidates the outline's pixels, so the next paint draws them in the current phase.
    void DrawSelectionOutline();
    // Advances the dash counter and gives the next outline pixel's colour.
    COLORREF SelectionOutlinePixel();
    int GetAntsPhase() const { return m_nAntsPhase; }

    // --- Crop tool -----------------------------------------------------------------------
    const CRect& GetCropRect() const { return m_tracker.m_rect; }
    void OnCropButtonDown(const QPoint& point);
    void OnCropMouseMove(const QPoint& point);
    void OnCropButtonUp(const QPoint& point);
    // True when the double click was inside the rectangle and cropped.
    bool OnCropDoubleClick(const QPoint& point);
    // cancel: drops a pending rectangle. Otherwise crops the picture to it through the worker.
    void EndCrop(bool cancel);
    // The cursor over `point`: the size cursor of the handle or inside, else the cross.
    Qt::CursorShape CropCursor(const QPoint& point) const;

    // Outline, crop veil, tracker and size label over the painted picture.
    void Paint(CDC& dc);

private:
    std::vector<POINT> ClientOutline() const;
    // The crop rectangle (or the tracker being dragged) in client coordinates.
    CRectTracker ClientTracker() const;
    void TakeTrackedRect();
    void PaintCrop(CDC& dc);

    ISelectionToolsView& m_view;
    int m_nAntsPhase = 0;
    int m_nAntsStep = 0;
    // The crop rectangle in picture coordinates; empty when no crop is pending.
    CRectTracker m_tracker;
    // The client-coordinate copy that follows the mouse while the button is held.
    CRectTracker m_tracking;
};

/*
 * Implements the image view, a scroll area that draws the document's picture at a zoom ratio, maps
 * between client and image coordinates, drives the mouse tools and hands picture commands to the
 * document's worker. The worker reports back through window messages that event() dispatches. A
 * progress report redraws the finished band, and at 100 percent FinishOperation re-fits the zoom
 * and tells the effect dialog. Zoom state is m_zoom (the ratio), m_nZoomPreset (the chosen mode)
 * and m_bZoomFromMode: ApplyZoomMode derives the ratio from the mode, while SetZoom fixes it
 * directly. Pane texts and the zoom box go to the enclosing IImageViewFrame, and each such call is
 * skipped when there is none.
 */
#include "viewer/ImageEditWnd.h"

#include "appcore/ViewerApp.h"
#include "imaging/ImageFormats.h"
#include "imaging/LevelsTable.h"
#include "platform/framework/PlainMessageBox.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/PaintDC.h"
#include "platform/kit/qt/KitDraw.h"
#include "records/FileItem.h"
#include "res/StringTable.h"
#include "viewer/core/EffectParams.h"
#include "viewer/ImageViewFrame.h"
#include "viewer/ViewerCommands.h"
#include "viewer/ZoomCursors.h"

#include <QFile>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

// Handle of the view; it is taken in the constructor and again in Create after setParent.
HWND g_hwndImageView = nullptr;
// FinishOperation sends WM_OPERATION_DONE here with 100 as wParam.
HWND g_hwndEffectDialog = nullptr;

namespace {

// A COLORREF keeps red, green and blue in separate bytes; the macros take each one out.
QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

}   // namespace

// The handle is given to the document as its report target, so worker messages reach this view.
// Page clicks on either scroll bar are routed to OnScrollAction.
CImageEditWnd::CImageEditWnd(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::OpenHandCursor);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // The crop tool shows which handle lies under the mouse.
    viewport()->setMouseTracking(true);
    g_hwndImageView = GetSafeHwnd(this);
    m_document.SetReportTarget(g_hwndImageView);
    LoadSourceManager(this);
    AddCommands();
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()})
        connect(bar, &QScrollBar::actionTriggered, this, [this, bar](int action) { OnScrollAction(bar, action); });
}

CImageEditWnd::~CImageEditWnd() = default;

// Places the view as a child of parent. The id is ignored, and WS_VISIBLE is the only style bit
// read.
bool CImageEditWnd::Create(DWORD style, const CRect& rect, QWidget* parent, UINT /*id*/)
{
    setParent(parent);
    setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    g_hwndImageView = GetSafeHwnd(this);
    if (style & WS_VISIBLE)
        show();
    return true;
}

// Walks up the parents to the nearest one that implements IImageViewFrame; a view with no such
// ancestor gets null.
IImageViewFrame* CImageEditWnd::Frame() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* frame = dynamic_cast<IImageViewFrame*>(w))
            return frame;
    return nullptr;
}

// Uses the view's own settings when m_pEnv is set, and the application's otherwise.
const CEnvManager& CImageEditWnd::Env() const
{
    return m_pEnv ? *m_pEnv : theApp.m_env;
}

void CImageEditWnd::SetPaneText(int pane, const QString& text)
{
    if (IImageViewFrame* frame = Frame())
        frame->SetPaneText(pane, text);
}

// --- Geometry ----------------------------------------------------------------------------

CSize CImageEditWnd::GetImageSize() const
{
    // Without a picture, a 400x300 area stands in so that geometry and zoom still have a size;
    // each axis falls back on its own.
    const CSize s = m_document.PictureSize();
    return {s.cx ? s.cx : 400, s.cy ? s.cy : 300};
}

CSize CImageEditWnd::GetDisplaySize() const
{
    const CSize s = GetImageSize();
    // The picture size scaled by the ratio: at 3/2, a 400x300 picture displays at 600x450.
    return {MulDiv(s.cx, m_zoom.numerator, m_zoom.denominator), MulDiv(s.cy, m_zoom.numerator, m_zoom.denominator)};
}

CRect CImageEditWnd::GetImageRect() const
{
    const CSize d = GetDisplaySize();
    const QRect c = viewport()->rect();
    const int cl = 0, ct = 0, cr = c.width(), cb = c.height();
    // A picture narrower than the viewport is centred, and a wider one starts at minus the scroll
    // value. With a viewport 800 wide and a display 600 wide, left is 100 and right is 699,
    // inclusive, which is why 1 is subtracted.
    const LONG left = d.cx < cr - cl ? cl + (cr - d.cx - cl) / 2 : cl - horizontalScrollBar()->value();
    const LONG top = d.cy < cb - ct ? ct + (cb - d.cy - ct) / 2 : ct - verticalScrollBar()->value();
    return {left, top, left + d.cx - 1, top + d.cy - 1};
}

CPoint CImageEditWnd::ImageToClient(int x, int y) const
{
    const CRect r = GetImageRect();
    return {MulDiv(x, m_zoom.numerator, m_zoom.denominator) + r.left,
            MulDiv(y, m_zoom.numerator, m_zoom.denominator) + r.top};
}

CRect CImageEditWnd::ImageToClientRect(const CRect& r) const
{
    return {ImageToClient(r.left, r.top), ImageToClient(r.right, r.bottom)};
}

CPoint CImageEditWnd::ClientToImage(int x, int y) const
{
    const CRect r = GetImageRect();
    // This is the inverse of ImageToClient, computed in 64 bits so that denominator times offset
    // cannot overflow; a zero or negative numerator gives the origin. At zoom 1/2 with left 100,
    // client x 300 gives 2*(300-100)/1 = 400.
    if (m_zoom.numerator <= 0)
        return {0, 0};
    return {static_cast<LONG>(std::int64_t(m_zoom.denominator) * (x - r.left) / m_zoom.numerator),
            static_cast<LONG>(std::int64_t(m_zoom.denominator) * (y - r.top) / m_zoom.numerator)};
}

CRect CImageEditWnd::ClientToImageRect(const CRect& r) const
{
    return {ClientToImage(r.left, r.top), ClientToImage(r.right, r.bottom)};
}

QPointF CImageEditWnd::ClientToImageF(double x, double y) const
{
    // This is the fractional counterpart of ClientToImage, used where rounding to whole pixels
    // would lose the edge.
    const CRect r = GetImageRect();
    const double z = m_zoom.Value();
    return {(x - r.left) / z, (y - r.top) / z};
}

CRect CImageEditWnd::GetVisibleImageRect() const
{
    // Half-open on both sides, so the last row and column of the picture are drawn too.
    const CRect image = GetImageRect();
    const QRect c = viewport()->rect();
    // The drawn picture is clipped to the viewport. Right and bottom get +1 so that they become
    // exclusive.
    const double l = std::max<double>(image.left, 0), t = std::max<double>(image.top, 0);
    const double r = std::min<double>(image.right + 1, c.width()), b = std::min<double>(image.bottom + 1, c.height());
    if (r <= l || b <= t)
        return {};
    // floor keeps a partly visible top-left pixel. ceil after a tiny subtraction stops an exact
    // edge such as 200.0 from being pushed one pixel out by rounding noise.
    const QPointF tl = ClientToImageF(l, t), br = ClientToImageF(r, b);
    const CSize size = GetImageSize();
    return {std::max<LONG>(0, static_cast<LONG>(std::floor(tl.x()))), std::max<LONG>(0, static_cast<LONG>(std::floor(tl.y()))),
            std::min<LONG>(size.cx, static_cast<LONG>(std::ceil(br.x() - 1e-9))),
            std::min<LONG>(size.cy, static_cast<LONG>(std::ceil(br.y() - 1e-9)))};
}

void CImageEditWnd::UpdateScrollBars()
{
    const CSize d = GetDisplaySize();
    const bool full = Frame() && Frame()->IsFullScreen();
    // In full screen the bars are hidden, but their ranges are still set below, so scrolling by
    // value keeps working.
    const Qt::ScrollBarPolicy policy = full ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
    const QSize c = viewport()->size();
    verticalScrollBar()->setPageStep(std::max(1, c.height()));
    verticalScrollBar()->setSingleStep(std::max(1, d.cy / 100));
    // The range is the display size minus the viewport, never below 0: a display 1200 tall in a
    // viewport 500 tall scrolls 0..700. The single step is a hundredth of the display.
    verticalScrollBar()->setRange(0, std::max(0, d.cy - c.height()));
    horizontalScrollBar()->setPageStep(std::max(1, c.width()));
    horizontalScrollBar()->setSingleStep(std::max(1, d.cx / 100));
    horizontalScrollBar()->setRange(0, std::max(0, d.cx - c.width()));
}

void CImageEditWnd::OnScrollAction(QScrollBar* bar, int action)
{
    // A click beside the thumb moves a tenth of the displayed picture; the thumb itself keeps
    // the size of the window.
    const bool forward = action == QAbstractSlider::SliderPageStepAdd;
    if (!forward && action != QAbstractSlider::SliderPageStepSub)
        return;
    const CSize display = GetDisplaySize();
    // With a display 2000 wide, a click beside the thumb moves 200 pixels, clamped to the bar's
    // range.
    const int step = (bar == horizontalScrollBar() ? display.cx : display.cy) / 10;
    bar->setSliderPosition(std::clamp(bar->value() + (forward ? step : -step), bar->minimum(), bar->maximum()));
}

void CImageEditWnd::ScrollToImagePoint(int x, int y)
{
    const QSize c = viewport()->size();
    // The scroll value is the point's display coordinate minus half the viewport. The bar clamps
    // values outside its range, so centring near an edge stops at the limit.
    verticalScrollBar()->setValue(MulDiv(y, m_zoom.numerator, m_zoom.denominator) - c.height() / 2);
    horizontalScrollBar()->setValue(MulDiv(x, m_zoom.numerator, m_zoom.denominator) - c.width() / 2);
}

// --- Zoom ----------------------------------------------------------------------------------

void CImageEditWnd::ApplyZoomMode(int preset)
{
    // The lock is set during tool and wheel zooms, so a resize caused by scroll bars appearing
    // does not re-fit over them.
    if (m_bZoomLock)
        return;
    const QSize c = viewport()->size();
    const CSize picture = m_document.PictureSize();
    const ZoomRatio z = ZoomForMode(preset, c.width(), c.height(), picture.cx, picture.cy);
    NeedPixelsAt(z);
    m_zoom = z;
    m_bZoomFromMode = true;
    // The ranges must follow the new ratio before ScrollToImagePoint; otherwise the centring value
    // would be clamped to the old range.
    UpdateScrollBars();
    const CSize s = GetImageSize();
    // Applying a mode always re-centres on the middle of the picture.
    ScrollToImagePoint(s.cx / 2, s.cy / 2);
    viewport()->update();
    UpdateZoomStatus();
}

void CImageEditWnd::SetZoom(int numerator, int denominator)
{
    const QSize c = viewport()->size();
    // The centre is taken before m_zoom changes, so the same image point is still in the middle
    // afterwards.
    const CPoint centre = ClientToImage(c.width() / 2, c.height() / 2);
    m_zoom = ZoomRatio::Raw(numerator, denominator);
    NeedPixelsAt(m_zoom);
    // A direct ratio is not tied to a mode any more, so resizeEvent leaves it alone unless the
    // size really changed.
    m_bZoomFromMode = false;
    UpdateScrollBars();
    ScrollToImagePoint(centre.x, centre.y);
}

void CImageEditWnd::KeepImagePointInView(double x, double y)
{
    const QSize c = viewport()->size();
    const double z = m_zoom.Value();
    // Centres the point as ScrollToImagePoint does, but from fractional coordinates, then
    // refreshes the drawing and the status.
    verticalScrollBar()->setValue(static_cast<int>(z * y) - c.height() / 2);
    horizontalScrollBar()->setValue(static_cast<int>(z * x) - c.width() / 2);
    viewport()->update();
    UpdateZoomStatus();
}

void CImageEditWnd::StepZoom(bool zoomIn, CPoint imagePoint)
{
    // Steps one level in or out; imagePoint ends up at the viewport centre.
    const ZoomRatio z = StepZoomRatio(m_zoom, zoomIn);
    SetZoom(z.numerator, z.denominator);
    KeepImagePointInView(imagePoint.x, imagePoint.y);
}

void CImageEditWnd::SetZoomPreset(int value)
{
    // A value that is not a preset is ignored. Otherwise the frame's box shows the row before the
    // mode is applied.
    const int row = FindZoomPreset(value);
    if (row < 0)
        return;
    m_nZoomPreset = value;
    if (IImageViewFrame* frame = Frame())
        frame->SelectZoomItem(row);
    ApplyZoomMode(value);
}

void CImageEditWnd::OnActualSize() { SetZoomPreset(ZoomActualSize); }
void CImageEditWnd::OnFitWindow() { SetZoomPreset(ZoomFitWindow); }
void CImageEditWnd::OnFitWidth() { SetZoomPreset(ZoomFitWidth); }
void CImageEditWnd::OnFitHeight() { SetZoomPreset(ZoomFitHeight); }

void CImageEditWnd::OnZoomCombo()
{
    // Uses the row the user picked in the frame's box; a row outside g_zoomPresets changes
    // nothing. Focus returns to the view either way, so keys keep reaching it.
    const int row = Frame() ? Frame()->GetZoomComboRow() : -1;
    if (row >= 0 && row < static_cast<int>(g_zoomPresets.size())) {
        m_nZoomPreset = g_zoomPresets[row].value;
        ApplyZoomMode(m_nZoomPreset);
    }
    setFocus();
}

// --- Status panes --------------------------------------------------------------------------

void CImageEditWnd::UpdateFileStatus()
{
    FileStatus status;
    const QString& path = GetPath();
    // Both file panes stay empty without a picture, without a path, or when the file cannot be
    // read. The zoom panes are refreshed between the two.
    const bool known = m_document.HasPicture() && !path.isEmpty() && ReadFileStatus(QFile::encodeName(path), status);
    SetPaneText(kPaneFileSize, known ? FileSizeText(status.size, "MB") : QString());
    UpdateZoomStatus();
    SetPaneText(kPaneFileDate, known ? FormatFileTime(status.created) : QString());
}

void CImageEditWnd::UpdateZoomBox()
{
    IImageViewFrame* frame = Frame();
    if (!frame)
        return;
    // A mode zoom looks for its preset's row, a direct zoom for a row with the same percent. When
    // neither is found, the percent goes into the box as text.
    const int row = m_bZoomFromMode ? FindZoomPreset(m_nZoomPreset) : FindZoomPercent(m_zoom);
    if (row >= 0)
        frame->SelectZoomItem(row);
    else
        frame->ShowZoomText(ZoomPercentText(m_zoom));
}

void CImageEditWnd::UpdateZoomStatus()
{
    UpdateZoomBox();
    if (!m_document.HasPicture()) {
        SetPaneText(kPaneZoom, QString());
        SetPaneText(kPaneImageInfo, QString());
        return;
    }
    // The ratio as a percentage with two decimals: 3/2 shows 150.00%.
    SetPaneText(kPaneZoom, QString::asprintf("%.2f%%", m_zoom.Value() * 100));
    // While only the reduced picture is present, its bit depth is the one reported.
    const CImageEx* shown = HasImage() ? GetImage() : m_document.GetReduced().image.get();
    if (!GetPath().isEmpty()) {
        const CSize size = m_document.PictureSize();
        SetPaneText(kPaneImageInfo, QStringLiteral("%1x%2x%3 %4")
                                        .arg(size.cx)
                                        .arg(size.cy)
                                        .arg(shown->GetBpp())
                                        .arg(GetFileExtension(GetPath())));
    }
}

// --- Operations and undo -----------------------------------------------------------------

void CImageEditWnd::StartOperation(int command, bool commit, bool sourcePrepared)
{
    // Stops any run still going before the next one starts.
    WaitForOperation();
    const bool showProgress = Env().m_bShowProgress != 0;
    if (IImageViewFrame* frame = Frame())
        frame->ShowProgressPane(showProgress);
    viewport()->setCursor(Qt::WaitCursor);
    // The document reads the shared EffectParams. When it refuses to start, busy state ends at
    // once and the document's reason is shown.
    if (m_document.StartOperation({command, commit, sourcePrepared, showProgress}, EffectParams))
        return;
    FinishOperation();
    ShowKitError(m_document.LastOperationError().c_str());
}

void CImageEditWnd::WaitForOperation()
{
    // EndBusy runs only when StopOperation reports that it stopped a run.
    if (m_document.StopOperation())
        EndBusy();
}

void CImageEditWnd::EndBusy()
{
    if (IImageViewFrame* frame = Frame())
        frame->ShowProgressPane(false);
    UpdateToolCursor();
}

void CImageEditWnd::CancelOperation()
{
    // Does nothing when idle. Otherwise it stops the run and re-applies the zoom mode.
    if (!IsBusy())
        return;
    WaitForOperation();
    ApplyZoomMode(m_nZoomPreset);
}

void CImageEditWnd::FinishOperation()
{
    // Common end of a run: the progress pane goes off, the cursor is restored, and the zoom is
    // re-fitted to a picture whose size may have changed. The effect dialog is then told, and the
    // view repaints at once rather than queuing the update.
    EndBusy();
    ApplyZoomMode(m_nZoomPreset);
    SendMessage(g_hwndEffectDialog, WM_OPERATION_DONE, 100, 0);
    viewport()->repaint();
}

void CImageEditWnd::OnOperationProgress(WPARAM wParam, LPARAM lParam)
{
    if (!IsBusy()) {
        // A plain closing report (no run carries number 0) from an effect dialog that has
        // put the saved picture back: end as after an operation, showing that picture.
        if (wParam == 100 && lParam == 100) {
            m_document.TakeBackRun();
            FinishOperation();
        }
        return;
    }
    // Reports from a run other than the current one, still in the queue, are dropped.
    if (!m_document.IsCurrentRun(wParam))
        return;
    const int done = ProgressDone(wParam);
    const int total = static_cast<int>(lParam);
    // wParam carries the run and the rows done; lParam carries the total.
    const int percent = ProgressPercent(done, total);
    if (percent == 100) {
        // At 100 percent the run ends whatever its outcome; FinishRun's result only matters for a
        // committed run.
        const bool failedCommit = !m_document.FinishRun() && m_document.IsRunCommitted();
        FinishOperation();
        // A failed preview shows as the picture it leaves; a failed commit says why.
        if (failedCommit && !m_document.LastOperationError().empty())
            ShowKitError(m_document.LastOperationError().c_str());
        return;
    }
    // A negative percent updates nothing.
    if (percent < 0)
        return;
    if (IImageViewFrame* frame = Frame())
        frame->SetProgressPane(kPaneProgress, percent);
    if (!HasImage())
        return;
    const int h = static_cast<int>(GetImage()->GetHeight());
    // Only the bottom done rows are invalidated, widened by one pixel because the rectangle is
    // inclusive here. With h 300 and done 40, that is image rows 260..300.
    const CRect band = ImageToClientRect(CRect(0, h - done, static_cast<LONG>(GetImage()->GetWidth()), h));
    viewport()->update(QRect(band.left, band.top, band.Width() + 1, band.Height() + 1));
}

void CImageEditWnd::ShowKitError(const char* text)
{
    // Errors appear in a critical box titled with the viewer's string resource, or with a fixed
    // title when that is missing.
    CPlainMessageBox::Show(this, QMessageBox::Critical, LoadStringRes(IDS_VIEWER_TITLE, QStringLiteral("Lumrix Editor")),
                           QString::fromUtf8(text));
}

void CImageEditWnd::ShowSaveNotes(const CxImage& picture)
{
    // A box is shown only when the save left notes; the notes fill the resource string's
    // placeholder.
    if (picture.GetSaveNotes().empty())
        return;
    CPlainMessageBox::Show(this, QMessageBox::Warning, LoadStringRes(IDS_VIEWER_TITLE, QStringLiteral("Lumrix Editor")),
                           LoadStringRes(IDS_SAVED_WITH_NOTES).arg(QString::fromStdString(picture.GetSaveNotes())));
}

void CImageEditWnd::SaveBackup()
{
    // Waits for the full picture before the document writes its backup.
    WaitForFullPicture();
    m_document.SaveBackup();
}

void CImageEditWnd::ClearUndo()
{
    m_document.ClearUndo();
    // Clearing the undo history also stops the selection outline's timer.
    KillTimer(this, SELECTION_OUTLINE_TIMER);
}

void CImageEditWnd::OnEditUndo()
{
    if (!CanUndo())
        return;
    m_document.Undo();
    // An undo step can change the picture's size, so the zoom mode is applied again; redo does the
    // same.
    ApplyZoomMode(m_nZoomPreset);
}

void CImageEditWnd::OnEditRedo()
{
    if (!CanRedo())
        return;
    m_document.Redo();
    ApplyZoomMode(m_nZoomPreset);
}

// --- Commands ----------------------------------------------------------------------------

bool CImageEditWnd::OnCmdMsg(UINT id, CmdCode code, CCmdUI* ui)
{
    // Exit and the indicator panes stay live while busy or saving. Every other item is disabled
    // then, and during a save its command is swallowed.
    const bool live = id == ID_VIEWER_EXIT || (id >= ID_INDICATOR_POSITION && id <= ID_INDICATOR_ZOOM)
                      || (id >= ID_INDICATOR_CAPS && id <= ID_INDICATOR_SCRL);
    if ((IsBusy() || IsSaving()) && !live && code == CmdCode::UpdateUI) {
        ui->Enable(false);
        return true;
    }
    // The save's wait turns the event loop: nothing may change or replace the picture then.
    if (IsSaving() && !live && code == CmdCode::Command)
        return true;
    // Every command passes the view first: choosing crop clears the selection, any other
    // command drops a pending crop rectangle.
    if (code == CmdCode::Command) {
        if (id == ID_TOOL_CROP)
            ClearSelection(true);
        else
            EndCrop(true);
    }
    return CCmdTarget::OnCmdMsg(id, code, ui);
}

void CImageEditWnd::AddCommands()
{
    // Each tool command sets m_nTool, and its update handler checks only the active tool, so the
    // five act like radio items.
    const auto tool = [this](UINT id, int value) {
        AddCommand(id, [this, value] {
            m_nTool = value;
            UpdateToolCursor();
        });
        AddUpdateHandler(id, [this, value](CCmdUI* ui) { ui->SetCheck(m_nTool == value); });
    };
    tool(ID_TOOL_PAN, ToolPan);
    tool(ID_TOOL_ZOOM_IN, ToolZoomIn);
    tool(ID_TOOL_ZOOM_OUT, ToolZoomOut);
    tool(ID_TOOL_SELECT, ToolSelect);
    tool(ID_TOOL_CROP, ToolCrop);

    AddCommand(ID_VIEWER_ZOOM_COMBO, [this] { OnZoomCombo(); });
    const auto zoom = [this](UINT id, int preset, void (CImageEditWnd::*handler)()) {
        AddCommand(id, [this, handler] { (this->*handler)(); });
        // The check follows m_nZoomPreset, which a direct zoom does not change, so the last preset
        // stays checked after one.
        AddUpdateHandler(id, [this, preset](CCmdUI* ui) { ui->SetCheck(m_nZoomPreset == preset); });
    };
    zoom(ID_ZOOM_ACTUAL_SIZE, ZoomActualSize, &CImageEditWnd::OnActualSize);
    zoom(ID_ZOOM_FIT_WINDOW, ZoomFitWindow, &CImageEditWnd::OnFitWindow);
    zoom(ID_ZOOM_FIT_WIDTH, ZoomFitWidth, &CImageEditWnd::OnFitWidth);
    zoom(ID_ZOOM_FIT_HEIGHT, ZoomFitHeight, &CImageEditWnd::OnFitHeight);

    AddCommand(ID_EDIT_UNDO, [this] { OnEditUndo(); });
    AddUpdateHandler(ID_EDIT_UNDO, [this](CCmdUI* ui) { ui->Enable(CanUndo()); });
    AddCommand(ID_EDIT_REDO, [this] { OnEditRedo(); });
    AddUpdateHandler(ID_EDIT_REDO, [this](CCmdUI* ui) { ui->Enable(CanRedo()); });

    // Commands that change the picture straight away; without a picture they are off.
    AddCommandRange(ID_IMAGE_BINARY, ID_IMAGE_ROTATE_LEFT, [this](UINT id) { OnImageCommand(id); });
    AddCommandRange(ID_IMAGE_PINCH, ID_IMAGE_BULGE, [this](UINT id) { OnImageCommand(id); });
    AddCommandRange(ID_IMAGE_CYLINDER, ID_IMAGE_BATHROOM, [this](UINT id) { OnImageCommand(id); });
    AddCommand(ID_IMAGE_AUTO_LEVELS, [this] { OnAutoLevels(); });
    AddCommand(ID_IMAGE_OLD_PHOTO, [this] { OnOldPhoto(); });
    // The four colour-mode items are checked by the current depth: 1 bit, grayscale, 8 bits that
    // are not gray, or 24 bits and more.
    AddUpdateHandler(ID_IMAGE_BINARY, [this](CCmdUI* ui) {
        ui->Enable(HasImage());
        ui->SetCheck(HasImage() && GetImage()->GetBpp() == 1);
    });
    AddUpdateHandler(ID_IMAGE_GRAY, [this](CCmdUI* ui) {
        ui->Enable(HasImage());
        ui->SetCheck(HasImage() && GetImage()->IsGrayScale());
    });
    AddUpdateHandler(ID_IMAGE_INDEXED, [this](CCmdUI* ui) {
        ui->Enable(HasImage());
        ui->SetCheck(HasImage() && GetImage()->GetBpp() == 8 && !GetImage()->IsGrayScale());
    });
    AddUpdateHandler(ID_IMAGE_TRUECOLOR, [this](CCmdUI* ui) {
        ui->Enable(HasImage());
        ui->SetCheck(HasImage() && GetImage()->GetBpp() > 23);
    });
    // The other picture-changing ranges are enabled only while a picture is present.
    for (const auto& [first, last] : {std::pair{ID_IMAGE_MIRROR, ID_IMAGE_ROTATE_LEFT}, std::pair{ID_IMAGE_AUTO_LEVELS, ID_IMAGE_AUTO_LEVELS},
                                      std::pair{ID_IMAGE_PINCH, ID_IMAGE_BULGE}, std::pair{ID_IMAGE_CYLINDER, ID_IMAGE_BATHROOM},
                                      std::pair{ID_IMAGE_OLD_PHOTO, ID_IMAGE_OLD_PHOTO}})
        AddUpdateRange(first, last, [this](CCmdUI* ui) { ui->Enable(HasImage()); });
}

void CImageEditWnd::OnImageCommand(UINT id)
{
    if (!HasImage())
        return;
    // The command id itself names the operation, which runs committed and without a prepared
    // source.
    StartOperation(static_cast<int>(id), true, false);
}

void CImageEditWnd::OnAutoLevels()
{
    if (!HasImage())
        return;
    auto table = std::make_unique<LevelsTable>();
    // The table is built from the picture. When that fails, nothing starts and unique_ptr frees
    // the table; on success release() hands ownership to EffectParams.
    if (!BuildAutoLevelsTable(*GetImage(), *table))
        return;
    EffectParams.table = table.release();
    EffectParams.p[1] = 0;
    EffectParams.p[2] = 1;
    StartOperation(ID_IMAGE_AUTO_LEVELS, true, false);
}

void CImageEditWnd::OnOldPhoto()
{
    if (!HasImage())
        return;
    auto table = std::make_unique<LevelsTable>();
    // Three fixed gammas take the place of the analysis OnAutoLevels does; the rest is the same.
    const float gammas[3] = {0.8f, 1.0f, 1.2f};
    table->Build(0, 0xFFFFFF, gammas, 0, 0xFFFFFF);
    EffectParams.table = table.release();
    EffectParams.p[1] = 0;
    EffectParams.p[2] = 1;
    StartOperation(ID_IMAGE_OLD_PHOTO, true, false);
}

// --- Window events -----------------------------------------------------------------------

bool CImageEditWnd::event(QEvent* e)
{
    // Worker and timer messages arrive as CWndMessageEvent. Each known message is consumed here,
    // and anything else goes to the base class.
    if (e->type() == CWndMessageEvent::Type()) {
        auto* m = static_cast<CWndMessageEvent*>(e);
        if (m->message == WM_OPERATION_PROGRESS) {
            OnOperationProgress(m->wParam, m->lParam);
            return true;
        }
        if (m->message == WM_PICTURE_REDUCED) {
            OnPictureReduced(m->wParam);
            return true;
        }
        if (m->message == WM_PICTURE_DECODED) {
            OnPictureDecoded(m->wParam);
            return true;
        }
        if (m->message == WM_PICTURE_SAVE_PROGRESS) {
            OnSaveProgress(m->wParam, m->lParam);
            return true;
        }
        if (m->message == WM_TIMER && m->wParam == SELECTION_OUTLINE_TIMER) {
            m_tools.OnTimer();
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

bool CImageEditWnd::viewportEvent(QEvent* e)
{
    if (e->type() == QEvent::ContextMenu) {
        auto* c = static_cast<QContextMenuEvent*>(e);
        // A right click opens the frame's context menu at the screen position. The event is
        // consumed even when there is no frame.
        if (IImageViewFrame* frame = Frame())
            frame->ShowContextMenu(kContextMenu, c->globalPos());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

void CImageEditWnd::paintEvent(QPaintEvent* e)
{
    QPainter painter(viewport());
    // The background is filled first: with WA_OpaquePaintEvent, Qt does not clear the viewport
    // itself.
    painter.fillRect(viewport()->rect(), ToQColor(Env().m_crViewerBackground));
    if (!HasImage()) {
        if (!GetLoadFailure().isEmpty()) {
            const QColor background = ToQColor(Env().m_crViewerBackground);
            // The failure text contrasts with the background: white when its gray value is below
            // 128, black otherwise.
            painter.setPen(qGray(background.rgb()) < 128 ? Qt::white : Qt::black);
            painter.drawText(viewport()->rect().adjusted(10, 10, -10, -10), Qt::AlignCenter | Qt::TextWordWrap, GetLoadFailure());
        }
        // The reduced picture stands in for the full one, spread over its place.
        if (const ReducedPicture& reduced = m_document.GetReduced(); reduced.image) {
            const CRect r = GetImageRect();
            Draw(painter, *reduced.image, r.left, r.top, r.Width() + 1, r.Height() + 1);
        }
        return;
    }
    const CImageEx& image = *GetImage();
    const LONG h = static_cast<LONG>(image.GetHeight());
    // Stretches image rectangle v onto its client rectangle. Source rows are counted from the
    // bottom, so the source top is h - v.bottom: with h 300 and v rows 50..200, the source starts
    // at row 100 and is 150 rows tall.
    const auto draw = [&](const CxImage& picture, CRect v) {
        if (v.IsRectEmpty())
            return;
        const CPoint d0 = ImageToClient(v.left, v.top), d1 = ImageToClient(v.right, v.bottom);
        Stretch(painter, picture, d0.x, d0.y, d1.x - d0.x, d1.y - d0.y, v.left, h - v.bottom, v.Width(), v.Height());
    };
    const CRect visible = GetVisibleImageRect();
    draw(image, visible);
    // The rows a running operation has finished, as the worker copied them.
    if (const auto& band = m_document.RunningBand(); band && IsBusy()) {
        // The band's rows are read under its lock. A band of a different size from the picture is
        // not overlaid.
        std::lock_guard lock(band->lock);
        if (band->rowsDone > 0 && band->rows.GetWidth() == image.GetWidth() && band->rows.GetHeight() == image.GetHeight()) {
            // Only rows from h - rowsDone down are finished, so the overlay starts there or at the
            // visible top, whichever is lower.
            CRect rows(visible.left, std::max(visible.top, h - band->rowsDone), visible.right, visible.bottom);
            draw(band->rows, rows);
        }
    }
    if (!m_rubberBand.isNull()) {
        // XOR keeps the dotted rubber band visible over any colour.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
        painter.drawRect(m_rubberBand.normalized().adjusted(0, 0, -1, -1));
    }
    painter.end();
    // The QPainter has ended before the tools paint through this device context on the same
    // region.
    CPaintDC dc(viewport(), e->region());
    m_tools.Paint(dc);
}

void CImageEditWnd::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // Scroll bars coming or going change the viewport too: that re-fits a zoom the mode
    // made, but must not undo a tool or wheel zoom that made them appear.
    if (size() == m_lastSize && !m_bZoomFromMode)
        return;
    // The size is remembered, so a repeated event of the same size only re-fits a zoom that a mode
    // made.
    m_lastSize = size();
    ApplyZoomMode(m_nZoomPreset);
}

void CImageEditWnd::scrollContentsBy(int, int)
{
    // Scrolling only repaints: GetImageRect reads the bar values directly, so no pixels are moved.
    viewport()->update();
}

void CImageEditWnd::ClientToAnchor(const QPoint& p, CPoint& anchor) const
{
    // The anchor is the image point under p in tenths of a pixel. At zoom 2 with scroll 100,
    // client x 50 gives (50+100)/2*10 = 750.
    const double z = m_zoom.Value();
    anchor.x = static_cast<LONG>((p.x() + horizontalScrollBar()->value()) / z * 10);
    anchor.y = static_cast<LONG>((p.y() + verticalScrollBar()->value()) / z * 10);
}

void CImageEditWnd::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(e);
    m_ptDown = m_ptLast = e->position().toPoint();
    m_bButtonDown = true;
    // Pan records the grabbed image point, crop hands the press to the tools, and zoom and select
    // only keep the start point.
    if (m_nTool == ToolPan) {
        ClientToAnchor(m_ptDown, m_anchor);
        UpdateToolCursor();
    } else if (m_nTool == ToolCrop) {
        m_tools.OnCropButtonDown(m_ptDown);
    }
}

void CImageEditWnd::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint point = e->position().toPoint();
    // With no button down, only the crop tool reacts, showing the cursor of the handle under the
    // mouse.
    if (!m_bButtonDown) {
        if (m_nTool == ToolCrop && !IsBusy())
            viewport()->setCursor(m_tools.CropCursor(point));
        return;
    }
    if (m_nTool == ToolPan) {
        const double z = m_zoom.Value();
        // ax and ay are where the anchored image point now lies in the client. Scrolling by their
        // distance from the cursor keeps that point under it: anchor 750 at zoom 2 with scroll 100
        // lies at 50, so with the cursor at 30 the bar moves from 100 to 120.
        const int ax = static_cast<int>(z * m_anchor.x * 0.1 - horizontalScrollBar()->value());
        const int ay = static_cast<int>(z * m_anchor.y * 0.1 - verticalScrollBar()->value());
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + ax - point.x());
        verticalScrollBar()->setValue(verticalScrollBar()->value() + ay - point.y());
        ClientToAnchor(point, m_anchor);
        viewport()->update();
    } else if (m_nTool == ToolZoomIn || m_nTool == ToolZoomOut || m_nTool == ToolSelect) {
        m_rubberBand = QRect(m_ptDown, point);
        m_ptLast = point;
        viewport()->update();
    } else if (m_nTool == ToolCrop) {
        m_tools.OnCropMouseMove(point);
    }
}

void CImageEditWnd::mouseReleaseEvent(QMouseEvent* e)
{
    if (!m_bButtonDown || e->button() != Qt::LeftButton)
        return;
    const QRect r = QRect(m_ptDown, e->position().toPoint()).normalized();
    m_rubberBand = {};
    if (m_nTool == ToolZoomIn || m_nTool == ToolZoomOut) {
        m_bZoomLock = true;
        // The centre of the drag in image coordinates, which stays at the viewport centre after
        // zooming.
        const CPoint centre = ClientToImage(r.left() + r.width() / 2, r.top() + r.height() / 2);
        // QRect counts both edges; the drag's extent is the distance between the two points.
        const int rw = r.width() - 1, rh = r.height() - 1;
        // A drag under 2 pixels each way counts as a click and steps one zoom level.
        if (rw < 2 || rh < 2) {
            StepZoom(m_nTool == ToolZoomIn, centre);
        } else {
            const QSize c = viewport()->size();
            // With a viewport of 800x600 and a drag of 200x100, q = min(4, 6) = 4. Zoom in
            // multiplies the numerator by 4, up to 32 times the denominator; zoom out divides it
            // by 4, down to 1.25% of the denominator and never below 1.
            const float q = std::min(float(c.width()) / float(rw), float(c.height()) / float(rh));
            const int e2 = std::max(1, static_cast<int>(m_zoom.denominator * 0.0125f));
            const int n = m_nTool == ToolZoomOut ? std::max(e2, static_cast<int>(m_zoom.numerator / q))
                                                 : std::min(32 * m_zoom.denominator, static_cast<int>(m_zoom.numerator * q));
            SetZoom(n, m_zoom.denominator);
            KeepImagePointInView(centre.x, centre.y);
        }
        viewport()->update();
    } else if (m_nTool == ToolSelect) {
        // Select uses the raw press and release points, not the shortened zoom extent.
        CRect drag(m_ptDown.x(), m_ptDown.y(), e->position().toPoint().x(), e->position().toPoint().y());
        drag.NormalizeRect();
        m_tools.OnSelectButtonUp(drag);
    } else if (m_nTool == ToolCrop) {
        m_tools.OnCropButtonUp(e->position().toPoint());
    }
    // The button state and the zoom lock are cleared whichever tool was active.
    m_bButtonDown = false;
    m_bZoomLock = false;
    UpdateToolCursor();
}

void CImageEditWnd::SelectPanTool()
{
    m_nTool = ToolPan;
    UpdateToolCursor();
}

void CImageEditWnd::StartCrop()
{
    // The crop starts from the picture shown, not from a source an earlier run left.
    m_document.ForgetSource();
    // The operation runs committed, with the source already prepared.
    StartOperation(ID_TOOL_CROP, true, true);
}

void CImageEditWnd::UpdateToolCursor()
{
    // The wait cursor shows while busy, or while loading before the document has any picture.
    if (IsBusy() || (IsLoading() && !m_document.HasPicture()))
        viewport()->setCursor(Qt::WaitCursor);
    else if (m_nTool == ToolPan)
        viewport()->setCursor(m_bButtonDown ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    else if (m_nTool == ToolZoomIn || m_nTool == ToolZoomOut)
        viewport()->setCursor(MagnifierCursor(m_nTool == ToolZoomIn));
    else if (m_nTool == ToolSelect)
        viewport()->setCursor(Qt::CrossCursor);
    else if (m_nTool == ToolCrop)
        viewport()->setCursor(m_tools.CropCursor(viewport()->mapFromGlobal(QCursor::pos())));
    else
        viewport()->unsetCursor();
}

void CImageEditWnd::mouseDoubleClickEvent(QMouseEvent* e)
{
    // In crop, a double click goes to the tools and ends the press. In pan, it leaves full screen
    // or sends ID_VIEWER_BROWSE. Other tools get the base behaviour.
    if (e->button() == Qt::LeftButton && m_nTool == ToolCrop) {
        m_bButtonDown = false;
        m_tools.OnCropDoubleClick(e->position().toPoint());
        return;
    }
    if (e->button() != Qt::LeftButton || m_nTool != ToolPan)
        return QAbstractScrollArea::mouseDoubleClickEvent(e);
    if (IImageViewFrame* frame = Frame())
        frame->SendFrameCommand(frame->IsFullScreen() ? ID_VIEWER_FULL_SCREEN : ID_VIEWER_BROWSE);
}

void CImageEditWnd::wheelEvent(QWheelEvent* e)
{
    const int delta = e->angleDelta().y();
    // Ctrl zooms around the point under the cursor, and a negative delta (the wheel turned towards
    // the user) steps in. The lock keeps scroll bars that appear from re-fitting the zoom.
    if (e->modifiers() & Qt::ControlModifier) {
        m_bZoomLock = true;
        const QPoint p = e->position().toPoint();
        const CPoint at = ClientToImage(p.x(), p.y());
        ZoomRatio z = m_zoom;
        if (delta != 0)
            z = StepZoomRatio(m_zoom, delta < 0);
        z = ZoomRatio(z.numerator, z.denominator);
        SetZoom(z.numerator, z.denominator);
        KeepImagePointInView(at.x, at.y);
        m_bZoomLock = false;
    } else if (delta != 0) {
        if (IImageViewFrame* frame = Frame())
            frame->SendFrameCommand(delta < 0 ? ID_VIEWER_NEXT_IMAGE : ID_VIEWER_PREV_IMAGE);
    }
    e->accept();
}

void CImageEditWnd::keyPressEvent(QKeyEvent* e)
{
    // A pending crop rectangle takes Enter and Escape. Escape passes true, dropping it as other
    // commands do; Enter passes false.
    const bool cropPending = m_nTool == ToolCrop && !GetCropRect().IsRectEmpty();
    if (cropPending && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape)) {
        EndCrop(e->key() == Qt::Key_Escape);
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        // Escape cancels a running operation first. When idle, with the setting on and outside
        // full screen, it sends ID_VIEWER_BROWSE and consumes the key.
        if (IsBusy()) {
            CancelOperation();
        } else if (IImageViewFrame* frame = Frame(); frame && Env().m_bEscapeClosesViewer && !frame->IsFullScreen()) {
            frame->SendFrameCommand(ID_VIEWER_BROWSE);
            return;
        }
    }
    QAbstractScrollArea::keyPressEvent(e);
}

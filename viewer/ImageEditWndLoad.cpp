// Loading pictures into the image view: the document decodes the file on its worker (a large
// JPEG first reduced) and the view shows what it reports.
#include "viewer/ImageEditWnd.h"

#include "appcore/ViewerApp.h"
#include "res/StringTable.h"
#include "viewer/ImageViewFrame.h"
#include "viewer/ViewerCommands.h"

#include <QScreen>

bool CImageEditWnd::LoadImage(const QString& path, int frame)
{
    if (!QuerySaveChanges())
        return false;
    // Loading replaces every picture of the editor, so nothing may be running on them.
    WaitForOperation();
    ClearUndo();
    if (m_document.StartLoad(path, frame, m_nZoomPreset, OpeningClientSize()))
        UpdateToolCursor();
    else
        ShowNewPicture();   // the reason takes the picture's place
    return true;
}

QSize CImageEditWnd::OpeningClientSize() const
{
    return viewport()->isVisible() || !screen() ? viewport()->size() : screen()->availableSize();
}

void CImageEditWnd::ShowNewPicture()
{
    UpdateToolCursor();
    ApplyZoomMode(m_nZoomPreset);
    UpdateFileStatus();
    const QString& path = GetPath();
    QString title = LoadStringRes(IDS_VIEWER_TITLE, QStringLiteral("Lumrix Editor")) + QStringLiteral(" - ")
                    + (Env().m_bFullPathInTitle ? path : path.mid(path.lastIndexOf(u'/') + 1));
    if (GetFrameCount() > 1)
        title += QStringLiteral(" : %1").arg(GetFrame() + 1);
    if (IImageViewFrame* host = Frame())
        host->SetFrameTitle(title);
}

void CImageEditWnd::WaitForFullPicture()
{
    const bool operationWaited = m_document.IsWaitingForPicture();
    if (m_document.WaitForFullPicture())
        ShowFullPicture();
    TellFullPictureFailure();
    EndDroppedOperation(operationWaited);
}

void CImageEditWnd::TellFullPictureFailure()
{
    if (const QString failure = m_document.TakeFullPictureFailure(); !failure.isEmpty())
        ShowKitError(failure.toUtf8().constData());
}

void CImageEditWnd::EndDroppedOperation(bool operationWaited)
{
    if (!operationWaited || IsBusy())
        return;
    EndBusy();
    // With the picture in, the edit that waited for it ended only because its worker could
    // not start.
    if (m_document.HasImage())
        ShowKitError(m_document.LastOperationError().c_str());
}

void CImageEditWnd::OnPictureReduced(WPARAM generation)
{
    if (m_document.OnPictureReduced(generation))
        ShowNewPicture();
}

void CImageEditWnd::OnPictureDecoded(WPARAM generation)
{
    // Behind a reduced picture the full one takes its place where the user has moved it.
    const bool reducedShown = m_document.HasPicture();
    const bool operationWaited = m_document.IsWaitingForPicture();
    const bool changed = m_document.OnPictureDecoded(generation);
    TellFullPictureFailure();
    EndDroppedOperation(operationWaited);
    if (!changed)
        return;
    if (reducedShown)
        ShowFullPicture();
    else
        ShowNewPicture();
}

void CImageEditWnd::ShowFullPicture()
{
    UpdateZoomStatus();
    viewport()->update();
}

void CImageEditWnd::NeedPixelsAt(ZoomRatio z)
{
    const ReducedPicture& reduced = m_document.GetReduced();
    if (reduced.image && static_cast<long long>(z.numerator) * reduced.reduction > z.denominator)
        WaitForFullPicture();
}

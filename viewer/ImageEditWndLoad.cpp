// Loading pictures into the image view: at once, or a large JPEG first from a reduced decode
// while the full picture decodes on a worker.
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
    viewport()->setCursor(Qt::WaitCursor);
    const bool loaded = m_document.Load(path, frame);
    UpdateToolCursor();
    ShowNewPicture();
    return loaded;
}

bool CImageEditWnd::OpenImage(const QString& path)
{
    if (!QuerySaveChanges())
        return false;
    WaitForOperation();
    ClearUndo();
    const QSize client = OpeningClientSize();
    viewport()->setCursor(Qt::WaitCursor);
    // A prepared decode has its full decode under way already.
    if (m_document.OpenPrepared(path, m_nZoomPreset, client)) {
        UpdateToolCursor();
        ShowNewPicture();
        return true;
    }
    ReducedPicture reduced = DecodeReduced(path, m_nZoomPreset, client);
    UpdateToolCursor();
    if (!reduced.image)
        return LoadImage(path, -1);
    m_document.OpenReduced(path, std::move(reduced));
    ShowNewPicture();
    // The full decode starts once the reduced picture is painted, so that the two do not
    // share the processor on the way to the first paint; a view not painted starts it soon.
    m_document.DecodeFullPictureLater();
    m_fullDecodeTimer.start();
    return true;
}

void CImageEditWnd::PrepareOpen(const QString& path, int preset)
{
    m_document.PrepareOpen(path, preset, OpeningClientSize());
}

QSize CImageEditWnd::OpeningClientSize() const
{
    return viewport()->isVisible() || !screen() ? viewport()->size() : screen()->availableSize();
}

void CImageEditWnd::ShowNewPicture()
{
    m_fullDecodeTimer.stop();
    ApplyZoomMode(m_nZoomPreset);
    UpdateFileStatus();
    const QString& path = GetPath();
    QString title = LoadStringRes(IDS_VIEWER_TITLE, QStringLiteral("Lumrix Editor")) + QStringLiteral(" - ")
                    + (Env().m_bFullPathInTitle ? path : path.mid(path.lastIndexOf(u'/') + 1));
    if (GetFrameCount() > 1)
        title += QStringLiteral(" : %1").arg(GetFrame() + 1);
    if (IImageViewFrame* host = Frame())
        host->SetFrameTitle(title);
    if (!GetLoadFailure().isEmpty())
        viewport()->update();
}

void CImageEditWnd::StartFullDecode()
{
    m_fullDecodeTimer.stop();
    m_document.StartFullDecode();
}

void CImageEditWnd::WaitForFullPicture()
{
    m_fullDecodeTimer.stop();
    if (m_document.WaitForFullPicture())
        ShowFullPicture();
}

void CImageEditWnd::OnPictureDecoded(WPARAM generation)
{
    if (m_document.OnPictureDecoded(generation))
        ShowFullPicture();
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

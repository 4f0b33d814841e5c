// Loading pictures into the image view: at once, or a large JPEG first from a reduced decode
// while the full picture decodes on a worker.
#include "viewer/ImageEditWnd.h"

#include "app/ViewerApp.h"
#include "res/StringTable.h"
#include "viewer/ImageViewFrame.h"
#include "viewer/ViewerCommands.h"

#include <QFileInfo>
#include <QScreen>

bool CImageEditWnd::LoadImage(const QString& path, int frame)
{
    if (!QuerySaveChanges())
        return false;
    // Loading replaces every picture of the editor, so nothing may be running on them.
    WaitForOperation();
    int frameToLoad = 0;
    if (frame == -1) {
        m_nFrameCount = 1;
        m_nFrame = 0;
    } else {
        m_nFrame = std::clamp(frame, 0, std::max(0, m_nFrameCount - 1));
        frameToLoad = m_nFrame;
    }
    ClearUndo();
    auto image = std::make_shared<CImageEx>();
    image->SetFrame(frameToLoad);
    viewport()->setCursor(Qt::WaitCursor);
    const bool loaded = image->LoadByExtension(path);
    UpdateToolCursor();
    if (loaded && frame == -1)
        m_nFrameCount = static_cast<int>(image->GetNumFrames());
    m_nFrameCount = std::max(m_nFrameCount, 1);
    if (loaded)
        ShowNewPicture(path, std::move(image), {});
    else
        ShowLoadFailure(path, *image);
    return loaded;
}

void CImageEditWnd::ShowLoadFailure(const QString& path, const CImageEx& failed)
{
    // The file stays the one shown: its name and the reason it did not load take its place.
    ShowNewPicture(path, std::make_shared<CImageEx>(), {});
    const QString reason = QString::fromUtf8(failed.GetLastError());
    const QString name = QFileInfo(path).fileName();
    m_strLoadFailure = reason.isEmpty() ? name : reason + u'\n' + name;
    viewport()->update();
}

bool CImageEditWnd::OpenImage(const QString& path)
{
    if (!QuerySaveChanges())
        return false;
    WaitForOperation();
    const QSize client = viewport()->isVisible() || !screen() ? viewport()->size() : screen()->availableSize();
    viewport()->setCursor(Qt::WaitCursor);
    ReducedPicture reduced = DecodeReduced(path, m_nZoomPreset, client);
    UpdateToolCursor();
    if (!reduced.image)
        return LoadImage(path, -1);
    ClearUndo();
    m_nFrame = 0;
    m_nFrameCount = 1;
    ShowNewPicture(path, std::make_shared<CImageEx>(), std::move(reduced));
    // The full decode starts once the reduced picture is painted, so that the two do not
    // share the processor on the way to the first paint; a view not painted starts it soon.
    m_strFullDecode = path;
    m_fullDecodeTimer.start();
    return true;
}

void CImageEditWnd::ShowNewPicture(const QString& path, std::shared_ptr<CImageEx> image, ReducedPicture reduced)
{
    // A full decode still going belongs to the picture replaced.
    m_fullDecode.Stop();
    m_strFullDecode.clear();
    m_fullDecodeTimer.stop();
    m_strLoadFailure.clear();
    m_reduced = std::move(reduced);
    m_current = {std::move(image), m_nNextState++};
    m_nSavedState = m_current.state;
    m_backup = {};
    m_strPath = path;
    ApplyZoomMode(m_nZoomPreset);
    UpdateFileStatus();
    QString title = LoadStringRes(IDS_VIEWER_TITLE, QStringLiteral("Lumrix Editor")) + QStringLiteral(" - ")
                    + (Env().m_bFullPathInTitle ? path : path.mid(path.lastIndexOf(u'/') + 1));
    if (m_nFrameCount > 1)
        title += QStringLiteral(" : %1").arg(m_nFrame + 1);
    if (IImageViewFrame* host = Frame())
        host->SetFrameTitle(title);
}

void CImageEditWnd::StartFullDecode()
{
    if (m_strFullDecode.isEmpty())
        return;
    m_fullDecodeTimer.stop();
    m_fullDecode.Start(GetSafeHwnd(this), m_strFullDecode);
    m_strFullDecode.clear();
}

void CImageEditWnd::WaitForFullPicture()
{
    StartFullDecode();
    if (m_fullDecode.IsRunning())
        FinishFullPicture();
}

void CImageEditWnd::OnPictureDecoded(WPARAM generation)
{
    if (m_fullDecode.IsRunning() && generation == m_fullDecode.Generation())
        FinishFullPicture();
}

void CImageEditWnd::FinishFullPicture()
{
    // The same picture as the one loaded: its state stays, so nothing counts as changed. A
    // full decode that fails leaves the reduced picture on screen and the commands off.
    std::unique_ptr<CImageEx> full = m_fullDecode.TakeResult();
    if (!full)
        return;
    m_current.image = std::move(full);
    m_reduced = {};
    UpdateZoomStatus();
    viewport()->update();
}

void CImageEditWnd::NeedPixelsAt(ZoomRatio z)
{
    if (m_reduced.image && static_cast<long long>(z.numerator) * m_reduced.reduction > z.denominator)
        WaitForFullPicture();
}

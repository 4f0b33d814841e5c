// Saving the image view's picture: the question about unsaved changes, Save, Save As and a
// scanned picture, and the entries they add to the frame's list.
#include "viewer/ImageEditWnd.h"

#include "appcore/EnvManager.h"
#include "imaging/ImageFormats.h"
#include "imaging/dialogs/ImageFileDialog.h"
#include "platform/framework/PlainMessageBox.h"
#include "platform/scanner/WorkerCall.h"
#include "records/FileItem.h"
#include "res/StringTable.h"
#include "viewer/ImageViewFrame.h"
#include "viewer/ViewerCommands.h"
#include "viewer/core/ImageCommands.h"
#include "viewer/core/ImageOperation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Where the save running on this thread reports its rows: the view and the save's number.
struct SaveReport {
    HWND view;
    quint32 run;
};
thread_local const SaveReport* t_saveReport = nullptr;

// The progress procedure of a picture being saved; it reports only on the save's worker.
int ReportRowsWritten(int done, int total)
{
    if (t_saveReport)
        PostMessage(t_saveReport->view, WM_PICTURE_SAVE_PROGRESS, MakeProgressWParam(t_saveReport->run, done), total);
    return 0;
}

}   // namespace

bool CImageEditWnd::QuerySaveChanges()
{
    if (IsModified()) {
        CancelOperation();
        const auto answer = CPlainMessageBox::Show(this, QMessageBox::Question, LoadStringRes(IDS_VIEWER_TITLE, QStringLiteral("Lumrix Editor")),
            LoadStringRes(IDS_SAVE_CHANGES), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !Save())) {
            setFocus();
            return false;
        }
        m_document.DiscardChanges();
    }
    setFocus();
    return true;
}

bool CImageEditWnd::Save()
{
    if (!HasImage())
        return false;
    if (NeedsSaveAs()) {
        // Save As clears the modified flag when it wrote the picture. The list is left as
        // it is: a question about changes is open and something is about to replace them.
        return SaveAs(false) && !IsModified();
    }
    if (!WritePicture(GetPath()))
        return false;
    SetModified(false);
    UpdateFileStatus();
    return true;
}

bool CImageEditWnd::SaveAs(bool showNewEntry)
{
    if (!HasImage())
        return false;
    const QString path = GetSaveImagePath(this, GetPath());
    if (path.isEmpty() || !WritePicture(path))
        return false;
    if (QDir::cleanPath(path) == QDir::cleanPath(GetPath())) {
        // The file now holds the picture shown, so nothing is unsaved any more; a file that
        // had several frames has one now, so it is read again.
        SetModified(false);
        if (GetFrameCount() > 1)
            LoadImage(path, -1);
        UpdateFileStatus();
        return true;
    }
    // Written over another entry's file: this picture's own file still lacks the changes.
    if (FindInList(path) >= 0)
        return true;
    SetModified(false);
    if (showNewEntry)
        NewListEntry(path);
    return true;
}

bool CImageEditWnd::WritePicture(const QString& path)
{
    const std::shared_ptr<CImageEx> picture = m_document.PictureToSave();
    const std::string file = QFile::encodeName(path).toStdString();
    const auto format = static_cast<DWORD>(GetSaveFormatFromFileName(path));
    const SaveReport report{GetSafeHwnd(this), ++m_nSaveRun};
    const bool showProgress = Env().m_bShowProgress != 0;
    const ImageProgressProc hook = picture->pfnProgress;
    if (showProgress)
        picture->pfnProgress = ReportRowsWritten;
    const CCloseHold::Scope hold(m_saveCloseHold, this);
    m_bSaving = true;
    if (IImageViewFrame* frame = Frame())
        frame->ShowProgressPane(showProgress);
    bool saved = false;
    CWorkerCall::Run([&] {
        t_saveReport = &report;
        saved = picture->Save(file, format);
        t_saveReport = nullptr;
    });
    m_bSaving = false;
    picture->pfnProgress = hook;
    EndBusy();
    // Told while a close is still held: a close during the save is made after the user has
    // read what became of it, never under the message box.
    if (saved)
        ShowSaveNotes(*picture);
    else
        ShowKitError(picture->GetLastError());
    return saved;
}

void CImageEditWnd::OnSaveProgress(WPARAM wParam, LPARAM lParam)
{
    if (!m_bSaving || ProgressRun(wParam) != m_nSaveRun)
        return;
    if (IImageViewFrame* frame = Frame())
        frame->SetProgressPane(kPaneProgress, ProgressPercent(ProgressDone(wParam), static_cast<int>(lParam)));
}

void CImageEditWnd::OnImageAcquired(CxImage& picture, const TW_IMAGEINFO&)
{
    const QString path = GetSaveImagePath(this, QString());
    if (path.isEmpty())
        return;
    const std::string file = QFile::encodeName(path).toStdString();
    const auto format = static_cast<DWORD>(GetSaveFormatFromFileName(path));
    bool saved = false;
    // A large page takes seconds to write: the window paints meanwhile.
    CWorkerCall::Run([&] { saved = picture.Save(file, format); });
    if (!saved) {
        // The scan exists nowhere else, so a failed write is said.
        ShowKitError(picture.GetLastError());
        return;
    }
    ShowSaveNotes(picture);
    // The view reads the scan back from its file: the scanned picture goes first, so the page
    // is never held twice.
    picture.Destroy();
    if (QDir::cleanPath(path) != QDir::cleanPath(GetPath()))
        NewListEntry(path);
}

void CImageEditWnd::NewListEntry(const QString& path)
{
    IImageViewFrame* frame = Frame();
    if (!frame) {
        LoadImage(path, -1);
        return;
    }
    auto item = std::make_unique<CFileItem>();
    const int format = GetImageFormatFromFileName(path);
    item->m_nFormat = static_cast<BYTE>(format);
    item->m_strPath = path;
    item->m_strName = QFileInfo(path).fileName();
    ReadFileItemInfo(path, item.get());
    int at = frame->GetCurrentIndex();
    if (at < 0 || at >= frame->GetCount())
        at = 0;
    frame->InsertEntry(at, std::move(item));
    frame->ShowImageAt(at);
}

int CImageEditWnd::FindInList(const QString& path) const
{
    const IImageViewFrame* frame = Frame();
    if (!frame || path.isEmpty())
        return -1;
    const QString wanted = QDir::cleanPath(path);
    for (int i = 0; i < frame->GetCount(); ++i)
        if (QDir::cleanPath(frame->PathAt(i)) == wanted)
            return i;
    return -1;
}


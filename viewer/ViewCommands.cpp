/*
 * Wires the image view's file, frame, clipboard, print, mail, scanner, wallpaper and exit commands
 * to handlers, together with the update handlers that enable them. Handlers act on the view passed
 * in, and on its hosting frame for changes to the list and for leaving. Opening, acquiring and
 * closing first ask the view whether unsaved changes may go. Printing, mail, file copy and
 * wallpaper work from the file's path on disk rather than from the pixels in memory.
 */
#include "viewer/ViewCommands.h"

#include "appcore/ViewerApp.h"
#include "imaging/dialogs/ImageFileDialog.h"
#include "mail/wizard/EmailWizard.h"
#include "platform/clipboard/ClipboardFiles.h"
#include "platform/fileops/dialogs/FileOpQuestions.h"
#include "platform/framework/PlainMessageBox.h"
#include "platform/kit/qt/KitClipboard.h"
#include "platform/shell/DesktopWallpaper.h"
#include "print/dialogs/PrintImages.h"
#include "records/FileItem.h"
#include "res/StringTable.h"
#include "viewer/ImageEditWnd.h"
#include "viewer/ImageViewFrame.h"
#include "viewer/ViewerCommands.h"

#include <QApplication>

namespace {

QString Caption()
{
    // Caption for message boxes, taken from the string table with a built-in fallback.
    return LoadStringRes(IDS_VIEWER_TITLE, QStringLiteral("Lumrix Editor"));
}

}   // namespace

CViewCommands::CViewCommands(CImageEditWnd& view) : m_view(view)
{
    AddCommands();
}

void CViewCommands::AddCommands()
{
    CImageEditWnd& v = m_view;
    v.AddCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    v.AddCommand(ID_FILE_SAVE, [this] { OnFileSave(); });
    v.AddCommand(ID_FILE_SAVE_AS, [this] { OnFileSaveAs(); });
    v.AddCommand(ID_FILE_CLOSE, [this] { OnFileClose(); });
    v.AddCommand(ID_VIEWER_BROWSE, [this] { OnBrowse(); });
    v.AddCommand(ID_VIEWER_EXIT, [this] { OnAppExit(); });
    v.AddCommand(ID_VIEWER_FIRST_FRAME, [this] { OnFirstFrame(); });
    v.AddCommand(ID_VIEWER_PREV_FRAME, [this] { OnPrevFrame(); });
    v.AddCommand(ID_VIEWER_NEXT_FRAME, [this] { OnNextFrame(); });
    v.AddCommand(ID_VIEWER_LAST_FRAME, [this] { OnLastFrame(); });
    v.AddCommand(ID_VIEWER_COPY_IMAGE, [this] { OnCopyImage(); });
    v.AddCommand(ID_VIEWER_PRINT, [this] { OnPrint(); });
    v.AddCommand(ID_VIEWER_SEND_MAIL, [this] { OnSendMail(); });
    v.AddCommand(ID_EDIT_COPY, [this] { OnEditCopy(); });
    v.AddCommand(ID_VIEWER_ACQUIRE, [this] { OnAcquire(); });
    v.AddUpdateHandler(ID_VIEWER_ACQUIRE, [this](CCmdUI* ui) { ui->Enable(m_view.CanAcquire()); });
    v.AddCommand(ID_VIEWER_COPY_TO, [this] { TransferToChosenFolder(&m_view, {m_view.GetPath()}, false); });
    v.AddCommand(ID_WALLPAPER_CENTER, [this] { OnWallpaper(WALLPAPER_CENTER, FALSE); });
    v.AddCommand(ID_WALLPAPER_TILE, [this] { OnWallpaper(WALLPAPER_TILE, FALSE); });
    v.AddCommand(ID_WALLPAPER_STRETCH, [this] { OnWallpaper(WALLPAPER_STRETCH, FALSE); });
    // Restoring passes no path, and no update handler below covers it.
    v.AddCommand(ID_WALLPAPER_RESTORE, [this] { OnWallpaper(WALLPAPER_CENTER, TRUE); });

    // Commands on the picture shown are off without one.
    for (UINT id : std::initializer_list<UINT>{ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_CLOSE, ID_VIEWER_COPY_IMAGE})
        v.AddUpdateHandler(id, [this](CCmdUI* ui) { ui->Enable(m_view.HasImage()); });
    // Printing, mail, the file copy and the wallpaper take the file as it is on disk.
    for (UINT id : std::initializer_list<UINT>{ID_VIEWER_PRINT, ID_VIEWER_SEND_MAIL, ID_EDIT_COPY, ID_VIEWER_COPY_TO, ID_WALLPAPER_CENTER,
                                               ID_WALLPAPER_TILE, ID_WALLPAPER_STRETCH})
        v.AddUpdateHandler(id, [this](CCmdUI* ui) { ui->Enable(m_view.HasImage() && !m_view.GetPath().isEmpty()); });
    // Next and last need a frame after the current one: with 3 frames they are on at frames 0 and
    // 1 and off at frame 2.
    const auto later = [this](CCmdUI* ui) {
        ui->Enable(m_view.GetFrameCount() > 1 && m_view.GetFrame() < m_view.GetFrameCount() - 1);
    };
    // First and previous need a frame before the current one, so they are off at frame 0.
    const auto earlier = [this](CCmdUI* ui) { ui->Enable(m_view.GetFrameCount() >= 2 && m_view.GetFrame() > 0); };
    v.AddUpdateHandler(ID_VIEWER_NEXT_FRAME, later);
    v.AddUpdateHandler(ID_VIEWER_LAST_FRAME, later);
    v.AddUpdateHandler(ID_VIEWER_PREV_FRAME, earlier);
    v.AddUpdateHandler(ID_VIEWER_FIRST_FRAME, earlier);
}

void CViewCommands::OnWallpaper(int style, BOOL bRestore)
{
    // Any failure is reported by the application, with the view as parent.
    if (!theApp.SetWallpaper(bRestore ? QString() : m_view.GetPath(), style, bRestore))
        theApp.ShowWallpaperError(&m_view);
}

void CViewCommands::OnEditCopy()
{
    // The file, not its pixels: pasting in a file manager copies the file without unsaved edits.
    PutFilesOnClipboard(QStringList{m_view.GetPath()}, TRUE);
}

IImageViewFrame* CViewCommands::Frame() const
{
    return m_view.Frame();
}

// --- Files ---------------------------------------------------------------------------------

void CViewCommands::OnFileOpen()
{
    if (!m_view.QuerySaveChanges())
        return;
    const QString path = GetOpenImagePath(&m_view);
    if (path.isEmpty())
        return;
    // A file already in the list is shown at its place instead of being added again.
    const int index = m_view.FindInList(path);
    if (index >= 0)
        Frame()->ShowImageAt(index);
    else
        m_view.NewListEntry(path);
}

void CViewCommands::OnFileSave()
{
    // When the view says the file needs a new name, Save goes through Save As.
    if (m_view.NeedsSaveAs())
        m_view.SaveAs(true);
    else
        m_view.Save();
}

void CViewCommands::OnFileSaveAs()
{
    m_view.SaveAs(true);
}

void CViewCommands::OnAcquire()
{
    if (m_view.QuerySaveChanges() && m_view.SelectSource())
        m_view.Acquire(1);
}

void CViewCommands::OnFileClose()
{
    IImageViewFrame* frame = Frame();
    // A path missing from the list gives -1 and, like index 0, closes nothing.
    const int j = m_view.FindInList(m_view.GetPath());
    // The first entry is never closed.
    if (!frame || j <= 0 || j >= frame->GetCount())
        return;
    if (!m_view.QuerySaveChanges())
        return;
    frame->RemoveEntry(j);
    // The next entry moves into the closed place and is shown; if the last entry was closed, the
    // one before it is shown. Closing 2 of 3 shows 1.
    frame->ShowImageAt(j < frame->GetCount() ? j : j - 1);
}

// --- Leaving -------------------------------------------------------------------------------

void CViewCommands::OnBrowse()
{
    if (IImageViewFrame* frame = Frame())
        frame->CloseToBrowser();
}

void CViewCommands::OnAppExit()
{
    if (IImageViewFrame* frame = Frame())
        frame->ExitProgram();
}

// --- Frames of a multi-frame file -------------------------------------------------------------

void CViewCommands::ShowFrame(int frame)
{
    // Each frame step reloads the file from its path at the requested frame index.
    m_view.LoadImage(m_view.GetPath(), frame);
}

void CViewCommands::OnFirstFrame()
{
    ShowFrame(0);
}

void CViewCommands::OnPrevFrame()
{
    ShowFrame(m_view.GetFrame() - 1);
}

void CViewCommands::OnNextFrame()
{
    ShowFrame(m_view.GetFrame() + 1);
}

void CViewCommands::OnLastFrame()
{
    ShowFrame(m_view.GetFrameCount() - 1);
}

// --- Clipboard, print, mail -------------------------------------------------------------------

void CViewCommands::OnCopyImage()
{
    if (!m_view.HasImage())
        return;
    const CImageEx& picture = *m_view.GetImage();
    const std::vector<POINT>& selection = m_view.GetSelection();
    // The wait cursor covers the copy and crop and is restored before any message box.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CImageEx part;
    const CxImage* source = &picture;
    // With a selection only its rectangle goes; one of no pixels puts nothing there. The
    // shown picture is shared and never changed, so the rectangle is cut from a copy.
    if (selection.size() >= 3) {
        part.Copy(picture, true, false, true);
        part.pfnProgress = nullptr;
        // Points 0 and 2 of the selection are used as opposite corners; a failed crop leaves
        // source null.
        source = part.Crop(selection[0].x, selection[0].y, selection[2].x, selection[2].y) ? &part : nullptr;
    }
    // A null source counts as placed, so a crop of no pixels gives no warning.
    const bool placed = !source || SetClipboardDib(*source);
    QApplication::restoreOverrideCursor();
    if (!placed)
        CPlainMessageBox::Show(&m_view, QMessageBox::Warning, Caption(),
                             LoadStringRes(IDS_CLIPBOARD_SET_FAILED, QStringLiteral("Unable to set Clipboard data")));
}

void CViewCommands::OnPrint()
{
    // Only the path is read: the file is printed as it is on disk.
    CFileItem item;
    // A temporary item with only its path set, alive for the call.
    item.m_strPath = m_view.GetPath();
    PrintImages({&item}, &m_view);
}

void CViewCommands::OnSendMail()
{
    OpenEmailWizard({m_view.GetPath()}, &m_view);
}

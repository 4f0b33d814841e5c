/*
 * Binds the file list's command ids to handlers that act on the list's current selection, and to
 * update handlers that decide when each command is enabled; the constructor registers all of them
 * on this command target. Every handler calls m_list anew, so it works on whatever list exists at
 * that moment and does nothing when there is none. The selection is read in list order, and its
 * paths or records go to the file operations, the application's wallpaper, the Browse pane or a
 * launcher in g_launchers, each launcher checked for null before it is called.
 */
#include "browser/FileListCommands.h"

#include "appcore/Launchers.h"
#include "appcore/ViewerApp.h"
#include "browser/BrowserPanes.h"
#include "browser/FileListCtrl.h"
#include "platform/clipboard/ClipboardFiles.h"
#include "platform/framework/PlainMessageBox.h"
#include "records/FileItem.h"
#include "res/StringTable.h"

#include <QApplication>
#include <QFileInfo>

namespace {

// "%1: %2", the name and the reason of a rename that failed.
constexpr UINT IDS_RENAME_FAILED = 61903;

// FileTransformOf indexes this table: entry 0 for a horizontal flip through entry 4 for a
// counter-clockwise rotation, so reordering it changes what each command does.
constexpr FileTransform kTransforms[] = {
    {1, "Flip Horzontally"},
    {-1, "Flip Vertically"},
    {90, "Rotate images 90 degree clockwise"},
    {180, "Rotate images 180 degree"},
    {-90, "Rotate images 90 degree counter-clockwise"},
};

// The text of a box captioned "Error".
void ShowErrorText(QWidget* parent, const QString& text)
{
    CPlainMessageBox box(QMessageBox::Information, LoadStringRes(IDS_ERROR_CAPTION), text, QMessageBox::Ok, parent);
    box.exec();
}

// While a command works, the wait cursor.
struct WaitCursor {
    // Qt stacks override cursors, so each constructor is matched by exactly one restore when the
    // object leaves its scope.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}   // namespace

// For example, ID_FILE_ROTATE_270 gives entry 4, code -90. Any other id gives code 0 and a null
// title, which OnTransform treats as nothing to do.
FileTransform FileTransformOf(UINT id)
{
    switch (id) {
    case ID_FILE_FLIP_HORZ:
        return kTransforms[0];
    case ID_FILE_FLIP_VERT:
        return kTransforms[1];
    case ID_FILE_ROTATE_90:
        return kTransforms[2];
    case ID_FILE_ROTATE_180:
        return kTransforms[3];
    case ID_FILE_ROTATE_270:
        return kTransforms[4];
    default:
        return {};
    }
}

CFileListCommands::CFileListCommands(QWidget* owner, std::function<CFileListCtrl*()> list)
    : m_owner(owner), m_list(std::move(list))
{
    AddHandlers();
}

void CFileListCommands::AddHandlers()
{
    const auto onSelection = [this](CCmdUI* ui) { ui->Enable(HasSelection()); };
    AddCommand(ID_FILE_COPY_TO, [this] { OnCopyMoveTo(false); });
    AddUpdateHandler(ID_FILE_COPY_TO, onSelection);
    AddCommand(ID_FILE_MOVE_TO, [this] { OnCopyMoveTo(true); });
    AddUpdateHandler(ID_FILE_MOVE_TO, onSelection);
    AddCommand(ID_FILE_CLIP_COPY, [this] { OnClipboard(false); });
    AddUpdateHandler(ID_FILE_CLIP_COPY, onSelection);
    AddCommand(ID_FILE_CLIP_CUT, [this] { OnClipboard(true); });
    AddCommand(ID_FILE_DELETE, [this] { OnDelete(); });
    AddUpdateHandler(ID_FILE_DELETE, onSelection);
    AddCommand(ID_FILE_RENAME, [this] { OnRename(); });
    AddUpdateHandler(ID_FILE_RENAME, onSelection);
    AddCommand(ID_FILE_COPY_IMAGE, [this] { OnCopyImage(); });
    // Copy image acts only on the first record, yet it is enabled only when every selected record
    // is a file and the launcher exists; one folder in the selection disables it.
    AddUpdateHandler(ID_FILE_COPY_IMAGE, [this](CCmdUI* ui) {
        const std::vector<CFileItem*> selected = Selected();
        const bool files = !selected.empty()
                           && std::none_of(selected.begin(), selected.end(), [](const CFileItem* r) { return r->m_bFolder; });
        ui->Enable(files && g_launchers.copyPicture);
    });

    AddCommand(ID_FILE_PRINT_SELECTION, [this] { OnPrint(); });
    // Print Selection is enabled whenever the launcher exists, even with nothing selected; OnPrint
    // then returns without printing. Both print ids run the same handler.
    AddUpdateHandler(ID_FILE_PRINT_SELECTION, [](CCmdUI* ui) { ui->Enable(g_launchers.printImages != nullptr); });
    AddCommand(ID_FILE_PRINT, [this] { OnPrint(); });
    AddUpdateHandler(ID_FILE_PRINT, [this](CCmdUI* ui) { ui->Enable(HasSelection() && g_launchers.printImages); });
    AddCommand(ID_SEND_EMAIL, [this] { OnEmail(); });
    AddUpdateHandler(ID_SEND_EMAIL, [this](CCmdUI* ui) { ui->Enable(HasSelection() && g_launchers.openEmailWizard); });

    // The rotate ids 32932..32934 and the flip ids 32936..32937 are each contiguous, so one range
    // handler covers each range and passes the id on; the loop below gives both ranges the same
    // update handler.
    AddCommandRange(ID_FILE_ROTATE_90, ID_FILE_ROTATE_270, [this](UINT id) { OnTransform(id); });
    AddCommandRange(ID_FILE_FLIP_HORZ, ID_FILE_FLIP_VERT, [this](UINT id) { OnTransform(id); });
    for (const auto& [first, last] : {std::pair{ID_FILE_ROTATE_90, ID_FILE_ROTATE_270}, std::pair{ID_FILE_FLIP_HORZ, ID_FILE_FLIP_VERT}})
        AddUpdateRange(first, last, [](CCmdUI* ui) { ui->Enable(g_launchers.transformFiles != nullptr); });

    // The range 32939..32941 takes center, tile and restore; stretch (32943) lies past copy image
    // (32942), so it is added on its own.
    AddCommandRange(ID_WALLPAPER_CENTER, ID_WALLPAPER_RESTORE, [this](UINT id) { OnWallpaper(id); });
    AddCommand(ID_WALLPAPER_STRETCH, [this] { OnWallpaper(ID_WALLPAPER_STRETCH); });
    AddCommand(ID_FOLDER_BROWSE, [this] { OnBrowse(); });

    AddCommand(ID_SLIDE_SHOW, [this] { OnSlideShow(false); });
    AddCommand(ID_SLIDE_SHOW_SETTINGS, [this] { OnSlideShow(true); });
    AddUpdateHandler(ID_SLIDE_SHOW_SETTINGS, [](CCmdUI* ui) {
        ui->Enable(g_launchers.slideShow && g_launchers.slideShowSettings);
    });

    AddCommandRange(ID_SELECT_ALL, ID_SELECT_NONE, [this](UINT id) { OnSelect(id); });

    AddCommand(ID_FILE_PROPERTIES, [this] { OnProperties(); });
    AddUpdateHandler(ID_FILE_PROPERTIES, [](CCmdUI* ui) { ui->Enable(g_launchers.showProperties != nullptr); });
    AddCommand(ID_EXTRACT_FRAMES, [this] { OnExtractFrames(); });
    AddUpdateHandler(ID_EXTRACT_FRAMES, [](CCmdUI* ui) { ui->Enable(g_launchers.extractFrames != nullptr); });
}

// Starting from -1, GetNextItem returns each selected index in turn and -1 after the last; an
// index without a record is skipped, so the vector can be shorter than the selection.
std::vector<CFileItem*> CFileListCommands::Selected() const
{
    std::vector<CFileItem*> records;
    if (CFileListCtrl* list = m_list())
        for (int i = list->GetNextItem(-1, LVNI_SELECTED); i >= 0; i = list->GetNextItem(i, LVNI_SELECTED))
            if (CFileItem* record = list->GetRecord(i))
                records.push_back(record);
    return records;
}

QStringList CFileListCommands::SelectedPaths() const
{
    QStringList paths;
    for (const CFileItem* record : Selected())
        paths << record->m_strPath;
    return paths;
}

bool CFileListCommands::HasSelection() const
{
    CFileListCtrl* list = m_list();
    return list && list->GetNextItem(-1, LVNI_SELECTED) >= 0;
}

void CFileListCommands::OnCopyMoveTo(bool move)
{
    TransferToChosenFolder(m_owner, SelectedPaths(), move);
}

void CFileListCommands::OnDelete()
{
    // Shift held makes toTrash false, so the entries are deleted for good.
    DeleteSelection(!UserFileOpQuestions().shiftHeld());
}

void CFileListCommands::DeleteSelection(bool toTrash)
{
    const QStringList paths = SelectedPaths();
    if (paths.isEmpty())
        return;
    // The question gets the count, e.g. 3 for three selected entries, and whether they go to the
    // Trash; a refusal leaves everything untouched.
    if (!UserFileOpQuestions().confirmDelete(m_owner, int(paths.size()), toTrash))
        return;
    // The lambda holds its own copy of the paths, so the operation deletes what the user confirmed
    // even if the selection changes while it runs.
    RunFileOperation(m_owner, QStringLiteral("Delete files..."), [paths, toTrash](const FileOpHooks& hooks) {
        return DeleteFiles(paths, toTrash, hooks);
    });
}

void CFileListCommands::OnClipboard(bool cut)
{
    CFileListCtrl* list = m_list();
    const std::vector<CFileItem*> selected = Selected();
    if (!list || selected.empty())
        return;
    // Every record's cut mark is cleared first, so only the entries of the latest cut are drawn
    // faded; after a copy none stays marked.
    for (CFileItem* record : list->GetItems())
        record->m_bCut = FALSE;
    QStringList paths;
    for (CFileItem* record : selected) {
        record->m_bCut = cut ? TRUE : FALSE;
        paths << record->m_strPath;
    }
    // The flag is TRUE for a copy and FALSE for a cut.
    PutFilesOnClipboard(paths, cut ? FALSE : TRUE);
    list->viewport()->repaint();
}

void CFileListCommands::OnCopyImage()
{
    const std::vector<CFileItem*> selected = Selected();
    if (selected.empty() || !g_launchers.copyPicture)
        return;
    QString failure;
    {
        // The inner scope drops the wait cursor before any warning box appears.
        WaitCursor wait;
        // Only the first selected record is copied; an empty returned string means success, and
        // any other text is shown as the warning.
        failure = g_launchers.copyPicture(selected.front()->m_strPath);
    }
    if (!failure.isEmpty())
        CPlainMessageBox::Show(m_owner, QMessageBox::Warning, LoadStringRes(IDR_MAINFRAME), failure);
}

void CFileListCommands::OnRename()
{
    CFileListCtrl* list = m_list();
    if (const int item = list ? list->GetNextItem(-1, LVNI_SELECTED) : -1; item >= 0)
        list->EditLabel(item);
}

LRESULT CFileListCommands::OnBeginLabelEdit(const NMLVDISPINFO*)
{
    return 0;
}

LRESULT CFileListCommands::OnEndLabelEdit(const NMLVDISPINFO* info)
{
    CFileListCtrl* list = m_list();
    const CFileItem* record = list && info ? list->GetRecord(info->item.iItem) : nullptr;
    // Nothing happens when the list, the record or the edited text is missing, as when the
    // notification carries no LVIF_TEXT.
    if (!record || !(info->item.mask & LVIF_TEXT))
        return 0;
    const QString oldName = QFileInfo(record->m_strPath).fileName();
    // Keeping the old name skips the rename and its error box.
    if (info->item.pszText == oldName)
        return 0;
    QString error;
    // A failed rename shows the typed name, a colon and the reason; the record itself is not
    // touched here.
    if (!RenameEntry(record->m_strPath, info->item.pszText, &error))
        ShowErrorText(m_owner, LoadStringRes(IDS_RENAME_FAILED, QStringLiteral("%1: %2")).arg(info->item.pszText, error));
    return 0;
}

void CFileListCommands::OnPrint()
{
    std::vector<CFileItem*> selected = Selected();
    if (!selected.empty() && g_launchers.printImages)
        g_launchers.printImages(selected, m_owner);
}

void CFileListCommands::OnTransform(UINT id)
{
    const FileTransform transform = FileTransformOf(id);
    QStringList files;
    // Folders are left out; a selection of folders only leaves files empty, and the command does
    // nothing.
    for (const CFileItem* record : Selected())
        if (!record->m_bFolder)
            files << record->m_strPath;
    if (transform.code == 0 || files.isEmpty() || !g_launchers.transformFiles)
        return;
    g_launchers.transformFiles(transform.code, QString::fromLatin1(transform.title), files, m_owner);
}

void CFileListCommands::OnWallpaper(UINT id)
{
    BOOL done = FALSE;
    // Restore passes an empty path, style 1 and TRUE instead of a selected file.
    if (id == ID_WALLPAPER_RESTORE) {
        done = theApp.SetWallpaper(QString(), 1, TRUE);
    } else {
        const std::vector<CFileItem*> selected = Selected();
        // Only the first selected record is used; if it is a folder, or nothing is selected, the
        // command returns without an error.
        if (selected.empty() || selected.front()->m_bFolder)
            return;
        // Center passes 1, tile 0, and any other id, stretch, 2.
        const int style = id == ID_WALLPAPER_CENTER ? 1 : id == ID_WALLPAPER_TILE ? 0 : 2;
        done = theApp.SetWallpaper(selected.front()->m_strPath, style, FALSE);
    }
    if (!done)
        theApp.ShowWallpaperError(m_owner);
}

void CFileListCommands::OnBrowse()
{
    // Browses into the first folder of the selection in list order, pushing the folder left onto
    // the back history, and stops there even when no Browse pane exists.
    for (const CFileItem* record : Selected())
        if (record->m_bFolder) {
            if (g_pBrowseBar)
                g_pBrowseBar->SelectFolder(record->m_strPath, true);
            return;
        }
}

void CFileListCommands::OnSlideShow(bool settingsFirst)
{
    CFileListCtrl* list = m_list();
    if (!list || !g_launchers.slideShow)
        return;
    // With settingsFirst the settings launcher must exist and return true; otherwise the show
    // never starts.
    if (settingsFirst && !(g_launchers.slideShowSettings && g_launchers.slideShowSettings(m_owner)))
        return;
    // The show gets every record of the list, not just the selection.
    g_launchers.slideShow(&list->GetItems());
}

void CFileListCommands::OnSelect(UINT id)
{
    CFileListCtrl* list = m_list();
    if (!list)
        return;
    for (int i = 0; i < list->GetItemCount(); ++i) {
        const bool selected = list->GetItemState(i, LVIS_SELECTED) != 0;
        // Example: with invert, a selected item gets false and an unselected one true; with none,
        // every item gets false.
        const bool want = id == ID_SELECT_ALL || (id == ID_SELECT_INVERT && !selected);
        list->SetItemState(i, want ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
}

void CFileListCommands::OnEmail()
{
    const QStringList paths = SelectedPaths();
    if (!paths.isEmpty() && g_launchers.openEmailWizard)
        g_launchers.openEmailWizard(paths, m_owner);
}

void CFileListCommands::OnProperties()
{
    const std::vector<CFileItem*> selected = Selected();
    // Properties shows only the first selected record, with null as the second argument.
    if (!selected.empty() && g_launchers.showProperties)
        g_launchers.showProperties(selected.front(), nullptr);
}

void CFileListCommands::OnExtractFrames()
{
    const std::vector<CFileItem*> selected = Selected();
    if (!selected.empty() && g_launchers.extractFrames)
        g_launchers.extractFrames(selected.front()->m_strPath, m_owner);
}

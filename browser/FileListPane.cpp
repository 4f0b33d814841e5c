/*
 * Stacks a path bar, a toolbar and the file list, and keeps the list in step with its folder on
 * disk. Window messages arrive as CWndMessageEvent in event(): a shown folder starts a directory
 * watch, and file changes reported by the watch go to FollowFolderChange. Changes that arrive
 * while the list is still listing are held in m_held and replayed only once listing completes.
 * Selection changes feed the preview bar and status panes, and files queued in m_modified are
 * reread when the main window becomes active. Commands are routed to the pane and then to
 * CFileListCommands, which reaches the list through a getter because the list exists only after
 * Create.
 */
#include "browser/FileListPane.h"

#include "appcore/Launchers.h"
#include "browser/BrowserPanes.h"
#include "browser/FileListCommands.h"
#include "browser/FileListCtrl.h"
#include "browser/FileListToolBar.h"
#include "browser/PathBar.h"
#include "browser/core/ThumbRules.h"
#include "controls/FlatSliderCtrl.h"
#include "imaging/ImageFormats.h"
#include "platform/docking/Workspace.h"
#include "platform/framework/CommandActions.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/WindowStyles.h"
#include "platform/shell/ShellInfo.h"
#include "res/StringTable.h"

#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QResizeEvent>

namespace {

// The virtual-key code the list reports for the Delete key.
constexpr WORD kVkDelete = 0x2E;

// One view command and the list mode it selects; no row gives VIEW_SMALL_ICONS, so no command here
// selects that mode.
struct ViewStyle {
    UINT command;
    int mode;
};
constexpr ViewStyle kViewStyles[] = {
    {ID_VIEW_DETAILS, VIEW_DETAILS},        {ID_VIEW_DETAILS_THUMBS, VIEW_DETAILS_THUMBNAILS},
    {ID_VIEW_ICONS, VIEW_ICONS},            {ID_VIEW_LIST, VIEW_LIST},
    {ID_VIEW_THUMBNAILS, VIEW_THUMBNAILS},
};

struct Column {
    const char* header;
    int width;
};
// Create inserts these by index, so their order must match FileListColumn; widths go straight to
// InsertColumn.
constexpr Column kColumns[COL_COUNT] = {{"FileName", 200}, {"Size", 100},  {"Type", 150},
                                        {"Resolution", 120}, {"Frames", 50}, {"Creation Date", 120}};

// The folder part of a path: everything before its last "/" ("/" for an entry of the root).
QString ParentFolder(const QString& path)
{
    // Example: "/a/b.jpg" gives "/a"; "/b" has its slash at 0 and "c" has none, and both give "/".
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

// Returns -1 for a command not in kViewStyles, which OnViewStyle then ignores.
int ViewModeOfCommand(UINT id)
{
    for (const ViewStyle& style : kViewStyles)
        if (style.command == id)
            return style.mode;
    return -1;
}

// Success gives an empty text, so an earlier notice in pane 0 is cleared once a folder is watched
// again; any error other than the two listed reads as a lost watch.
QString WatchNoticeText(DWORD error)
{
    switch (error) {
    case ERROR_SUCCESS: return QString();
    case ERROR_TOO_MANY_OPEN_FILES: return LoadStringRes(IDS_WATCH_LIMIT_REACHED);
    case ERROR_NOT_READY: return LoadStringRes(IDS_WATCH_UNMOUNTED);
    default: return LoadStringRes(IDS_WATCH_LOST);
    }
}

// Example: "/p/x.y/photo.JPG" at 640x480 with 24 bits per pixel gives the type "640x480x24 jpg"; a
// name without a dot gives an empty extension, and an unreadable header leaves only the extension.
FileStatusTexts StatusTextsOf(const CFileItem& item)
{
    // The extension of the file's own name: a dot in a folder name above it does not count.
    const QString name = item.m_strPath.mid(item.m_strPath.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    const QString type = HasPictureSize(item)
        ? QStringLiteral("%1x%2x%3 %4").arg(item.m_nWidth).arg(item.m_nHeight).arg(item.m_nBpp).arg(ext)
        : ext;
    return {FileSizeText(item.m_nSize, "MB"), type, item.m_strCreated};
}

// The lambda reads m_wndList when called, because the list is only created later, in Create.
CFileListPane::CFileListPane(QWidget* parent, CCommandActions* actions)
    : QWidget(parent), m_actions(actions), m_monitor(TRUE, FOLDER_FILTER_NAME_ONLY)
{
    setObjectName(QStringLiteral("file-list-pane"));
    // Without shared actions the pane makes its own, parented to the pane.
    if (!m_actions)
        m_actions = new CCommandActions(this, this);
    m_commands = std::make_unique<CFileListCommands>(this, [this] { return m_wndList; });
    AddHandlers();
}

// The watches are dropped before the notifier loses its window, so no change is reported to a
// window that is being torn down.
CFileListPane::~CFileListPane()
{
    m_monitor.UnwatchAllDirectories();
    m_notifier.SetWindow(nullptr);
}

// Returns false when the toolbar or path bar fails; the list's image lists are built before its
// view mode is set, and it starts in thumbnail view.
bool CFileListPane::Create()
{
    m_wndToolBar = new CFileListToolBar(IDC_FILELIST_TOOLBAR, this);
    if (!m_wndToolBar->Create(m_actions))
        return false;
    auto* pathBar = new CPathBar;
    m_wndPathBar = pathBar;
    if (!pathBar->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, kAddressBarHeight}, this, IDC_ADDRESS_BAR))
        return false;

    m_wndList = new CFileListCtrl;
    m_wndList->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_AUTOARRANGE | LVS_EDITLABELS,
                      RECT{0, 0, 100, 100}, this, IDC_FILE_LIST);
    m_wndList->setObjectName(DlgItemName(IDC_FILE_LIST));
    m_wndList->InitImageLists();
    m_wndList->SetViewMode(VIEW_THUMBNAILS);
    for (int c = 0; c < COL_COUNT; ++c)
        m_wndList->InsertColumn(c, QString::fromLatin1(kColumns[c].header), LVCFMT_LEFT, kColumns[c].width);

    // Watch notifications reach this pane's event() through this window handle.
    m_notifier.SetWindow(GetSafeHwnd(this));
    // The filter on the top-level window drives the reread of modified files on activation; a pane
    // that is itself the top-level window installs none.
    if (window() != this)
        window()->installEventFilter(this);
    Layout();
    return true;
}

void CFileListPane::AddHandlers()
{
    AddCommand(ID_VIEW_EDIT, [this] { OnViewEdit(); });
    AddUpdateHandler(ID_VIEW_EDIT, [](CCmdUI* ui) { ui->Enable(g_launchers.createViewer != nullptr); });
    // Ids in this range without a row in kViewStyles map to -1 and are ignored.
    AddCommandRange(ID_VIEW_DETAILS_THUMBS, ID_VIEW_DETAILS, [this](UINT id) { OnViewStyle(id); });
    AddUpdateRange(ID_VIEW_DETAILS_THUMBS, ID_VIEW_DETAILS, [this](CCmdUI* ui) {
        ui->SetCheck(m_wndList && m_wndList->GetViewMode() == ViewModeOfCommand(ui->m_nID) ? 1 : 0);
    });
    AddCommandRange(ID_SORT_BY_NAME, ID_SORT_BY_CREATED, [this](UINT id) { OnSort(id); });
    AddUpdateRange(ID_SORT_BY_NAME, ID_SORT_BY_CREATED, [this](CCmdUI* ui) {
        // The column is the command's offset from ID_SORT_BY_NAME, so the sort command ids must be
        // consecutive in column order.
        ui->SetCheck(m_wndList && m_wndList->GetSortColumn() == int(ui->m_nID - ID_SORT_BY_NAME) ? 1 : 0);
    });
    AddCommandRange(ID_SORT_ASCENDING, ID_SORT_DESCENDING, [this](UINT id) { OnSort(id); });
    AddUpdateRange(ID_SORT_ASCENDING, ID_SORT_DESCENDING, [this](CCmdUI* ui) {
        const bool ascending = m_wndList && m_wndList->IsSortAscending();
        // Without a list, ascending counts as false, so the descending item shows as checked.
        ui->SetCheck((ui->m_nID == ID_SORT_ASCENDING) == ascending ? 1 : 0);
    });
    AddCommand(ID_ADD_TO_BASKET, [this] {
        if (m_wndList)
            m_wndList->AddSelectionToTray();
    });
    AddCommand(ID_VIEW_REFRESH, [this] { OnRefresh(); });
    // The drop-down buttons only open their menus; they stay enabled.
    AddCommand(ID_VIEW_STYLE_BUTTON, [] {});
    AddCommand(ID_SORT_BUTTON, [] {});
}

std::vector<CCmdTarget*> CFileListPane::CommandRoute()
{
    // The pane handles a command first; CFileListCommands gets what it leaves.
    return {this, m_commands.get()};
}

CCmdTarget* CFileListPane::CommandRoot()
{
    // Commands start at the main window when it is a command target, otherwise at the pane.
    if (auto* frame = dynamic_cast<CCmdTarget*>(window()))
        return frame;
    return this;
}

void CFileListPane::EnableThumbSizeSlider(bool enable)
{
    if (m_wndToolBar && m_wndToolBar->Slider())
        m_wndToolBar->Slider()->setEnabled(enable);
}

// The path bar takes the top kAddressBarHeight pixels, the toolbar its hinted height below it, and
// the list the rest, never a negative height.
void CFileListPane::Layout()
{
    const int cx = width(), cy = height();
    if (m_wndPathBar)
        m_wndPathBar->setGeometry(0, 0, cx, kAddressBarHeight);
    int h = 0;
    if (m_wndToolBar) {
        h = m_wndToolBar->sizeHint().height();
        m_wndToolBar->setGeometry(0, kAddressBarHeight, cx, h);
    }
    if (m_wndList)
        m_wndList->setGeometry(0, kAddressBarHeight + h, cx, std::max(cy - kAddressBarHeight - h, 0));
}

void CFileListPane::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    Layout();
}

void CFileListPane::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    // Focus given to the pane passes on to the list, so keys reach the list.
    if (m_wndList)
        m_wndList->setFocus();
}

QSize CFileListPane::minimumSizeHint() const
{
    return {300, 100};
}

void CFileListPane::OnViewStyle(UINT id)
{
    const int mode = ViewModeOfCommand(id);
    if (!m_wndList || mode < 0)
        return;
    m_wndList->SetViewMode(mode);
    // The thumbnail-size slider is shown only in the two thumbnail modes.
    if (m_wndToolBar && m_wndToolBar->Slider())
        m_wndToolBar->Slider()->setVisible(mode == VIEW_THUMBNAILS || mode == VIEW_DETAILS_THUMBNAILS);
}

void CFileListPane::OnSort(UINT id)
{
    if (!m_wndList)
        return;
    // The direction commands keep the column; the column commands pass an index counted from
    // ID_SORT_BY_NAME.
    if (id == ID_SORT_ASCENDING || id == ID_SORT_DESCENDING)
        m_wndList->SetSortDirection(id == ID_SORT_ASCENDING);
    else
        m_wndList->SortByColumn(int(id - ID_SORT_BY_NAME));
}

void CFileListPane::OnViewEdit()
{
    const auto create = g_launchers.createViewer;
    if (!create || !m_wndList)
        return;
    // The window layout is saved before the viewer opens.
    if (auto* frame = qobject_cast<QMainWindow*>(window()))
        CWorkspace::Instance().SaveState(*frame);

    // Every file of the list in list order; the first selected file is the current one.
    QStringList paths;
    int current = 0;
    // Example: folder A (selected), file b, file c (selected): A is a folder, so selected moves on
    // to 2; b becomes paths[0]; c matches and current becomes 1. With no file selected, current
    // stays 0.
    int selected = m_wndList->GetNextItem(-1, LVNI_SELECTED);
    for (int i = 0; i < m_wndList->GetItemCount(); ++i) {
        const CFileItem* item = m_wndList->GetRecord(i);
        if (!item)
            continue;
        if (item->m_bFolder) {
            if (i == selected)
                selected = m_wndList->GetNextItem(i, LVNI_SELECTED);
            continue;
        }
        if (i == selected)
            current = int(paths.size());
        paths.append(item->m_strPath);
    }
    create(paths, current);
}

void CFileListPane::OnSelChanged()
{
    IPicturePreview* preview = g_pPreviewBar.get();
    // With several items selected the preview and status texts are left as they were.
    if (!m_wndList || m_wndList->GetSelectedCount() > 1 || !preview)
        return;
    const CFileItem* item = m_wndList->GetRecord(m_wndList->GetNextItem(-1, LVNI_SELECTED));
    // Nothing selected or a folder selected: the preview is emptied.
    if (!item || item->m_bFolder)
        preview->ShowImage(QString());
    if (!item)
        return;
    if (item->m_bFolder) {
        // For a folder only the type pane shows text; the size and date panes are cleared.
        emit StatusTextChanged(3, item->m_strType);
        emit StatusTextChanged(2, QString());
        emit StatusTextChanged(4, QString());
        return;
    }
    // The preview decodes from the whole file in memory: a file whose header gave no picture,
    // or one past the decode limits, is not handed to it.
    const bool decodable = IsWithinDecodeBudget(item->m_nWidth, item->m_nHeight, std::uint64_t(item->m_nSize));
    preview->ShowImage(decodable ? item->m_strPath : QString());
    const FileStatusTexts texts = StatusTextsOf(*item);
    emit StatusTextChanged(2, texts.size);
    emit StatusTextChanged(3, texts.type);
    emit StatusTextChanged(4, texts.date);
}

// A selected file read again shows what it now holds in the preview and the status bar.
void CFileListPane::OnItemRead(int item)
{
    if (m_wndList && m_wndList->GetItemState(item, LVIS_SELECTED))
        OnSelChanged();
}

// With nothing selected, OnSelChanged empties the preview.
void CFileListPane::ClearPreviewWithoutSelection()
{
    if (m_wndList && m_wndList->GetSelectedCount() == 0)
        OnSelChanged();
}

LRESULT CFileListPane::OnDblClk(const NMLISTVIEW* nm)
{
    // Returns 1 when a record was hit, 0 otherwise; a folder is opened by the navigator, a file in
    // the viewer.
    const CFileItem* item = m_wndList ? m_wndList->GetRecord(nm->iItem) : nullptr;
    if (!item)
        return 0;
    if (item->m_bFolder) {
        if (m_navigator)
            m_navigator->SelectFolder(item->m_strPath, true);
    } else {
        OnViewEdit();
    }
    return 1;
}

// Delete deletes the selection as the menu's delete does, asking first; with Shift it skips the
// Trash. Shift counts as it was when the key was pressed: the modifiers Qt keeps in step with the
// events it delivers, not the keyboard's state by the time the question is asked.
void CFileListPane::OnListKeyDown(WORD key)
{
    if (key == kVkDelete)
        m_commands->DeleteSelection(!QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier));
}

void CFileListPane::OnFolderShown(const QString& folder)
{
    // Held changes belong to the folder left behind and are dropped; the old watch is removed
    // before the new one starts.
    m_held.clear();
    if (!m_strWatched.isEmpty())
        m_monitor.UnwatchDirectory(m_strWatched);
    m_strWatched = folder;
    ShowWatchNotice(m_monitor.WatchDirectory(folder, kFileListWatchFilter, &m_notifier));
    ClearPreviewWithoutSelection();
}

// A list that does not follow its folder says so where the user looks, until a folder is
// watched again.
void CFileListPane::ShowWatchNotice(DWORD error)
{
    emit StatusTextChanged(0, WatchNoticeText(error));
}

void CFileListPane::OnRefresh()
{
    // Lists the same folder again; without a folder nothing happens.
    if (m_wndList && !m_wndList->GetFolder().isEmpty())
        m_wndList->FillFolder(m_wndList->GetFolder());
}

void CFileListPane::SelectParentOf(const QString& folder)
{
    if (m_navigator)
        m_navigator->SelectFolder(ParentFolder(folder), false);
}

void CFileListPane::OnFolderChange(UINT message, const QString& path, const QString& newPath)
{
    // While the list is listing, a change is held and replayed by OnFolderListed after a complete
    // listing.
    if (m_wndList && m_wndList->IsListing()) {
        m_held.push_back({message, path, newPath});
        return;
    }
    const bool added = message == WM_FOLDER_FILE_ADDED;
    // Adding a file reads it, so the wait cursor is shown until FollowFolderChange returns.
    if (added)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    const int item = FollowFolderChange(*this, message, path, newPath);
    if (added)
        QApplication::restoreOverrideCursor();
    const CFileItem* record = m_wndList ? m_wndList->GetRecord(item) : nullptr;
    // When the item is an added or renamed folder, the navigator is asked for the parent of that
    // folder's path, without the true flag that a double click passes.
    if (record && record->m_bFolder && (added || message == WM_FOLDER_FILE_RENAMED))
        SelectParentOf(record->m_strPath);
}

void CFileListPane::OnFolderListed(bool complete)
{
    // std::exchange empties m_held first, so a change held again during replay is not added to the
    // vector being walked; an incomplete listing drops all held changes.
    for (const HeldChange& change : std::exchange(m_held, {}))
        if (complete)
            OnFolderChange(change.message, change.path, change.newPath);
}

QString CFileListPane::ListedFolder() const
{
    return m_wndList ? m_wndList->GetFolder() : QString();
}

int CFileListPane::FindFile(const QString& path) const
{
    // Linear search by full path; -1 when absent or when there is no list.
    for (int i = 0; m_wndList && i < m_wndList->GetItemCount(); ++i)
        if (const CFileItem* item = m_wndList->GetRecord(i); item && item->m_strPath == path)
            return i;
    return -1;
}

int CFileListPane::AddFile(const QString& path)
{
    // The count status is updated only when the list took the file, that is for an index of 0 or
    // more.
    const int item = m_wndList->AddFile(path);
    if (item >= 0)
        m_wndList->UpdateCountStatus();
    return item;
}

void CFileListPane::RereadFile(const QString& path)
{
    m_wndList->RereadFile(path);
}

void CFileListPane::RemoveItem(int item)
{
    // The selection is read before removal, while the index still names the item.
    const bool selected = m_wndList->GetItemState(item, LVIS_SELECTED) != 0;
    m_wndList->RemoveFileAt(item);
    m_wndList->UpdateCountStatus();
    if (selected)
        ClearPreviewWithoutSelection();
}

void CFileListPane::RenameItem(int item, const QString& newPath)
{
    CFileItem* record = m_wndList->GetRecord(item);
    if (!record)
        return;
    // The old path is kept so that the pending list can rename its entry afterwards.
    const QString oldPath = record->m_strPath;
    record->m_strName = GetShellDisplayName(newPath);
    record->m_strPath = newPath;
    m_wndList->SetItemText(item, 0, record->m_strName);
    m_wndList->RedrawItems(item, item);
    if (g_pPendingList)
        g_pPendingList->RenamePath(oldPath, newPath, record->m_strName);
}

void CFileListPane::QueueModified(const QString& path)
{
    // Only paths with a known image format are queued, each at most once.
    if (GetImageFormatFromFileName(path) != -1 && !m_modified.contains(path))
        m_modified.append(path);
}

void CFileListPane::RenameQueued(const QString& oldPath, const QString& newPath)
{
    // A renamed file stays queued under its new path only if its old path was queued.
    if (m_modified.removeAll(oldPath) > 0)
        QueueModified(newPath);
}

QStringList CFileListPane::TakeModifiedFiles()
{
    // Hands back the queue and leaves it empty.
    return std::exchange(m_modified, QStringList());
}

void CFileListPane::RefreshModifiedFiles()
{
    for (const QString& path : TakeModifiedFiles())
        if (m_wndList)
            m_wndList->RereadFile(path);
}

bool CFileListPane::eventFilter(QObject* watched, QEvent* e)
{
    // Files changed while the application was in the background are reread when its window becomes
    // active.
    if (watched == window() && e->type() == QEvent::ActivationChange && window()->isActiveWindow())
        RefreshModifiedFiles();
    return QWidget::eventFilter(watched, e);
}

bool CFileListPane::event(QEvent* e)
{
    if (e->type() != CWndMessageEvent::Type())
        return QWidget::event(e);
    auto* m = static_cast<CWndMessageEvent*>(e);
    // Unless a handler sets it, every message handled here answers 0.
    m->result = 0;
    switch (m->message) {
    case WM_FOLDER_SHOWN:
        // The message carries a pointer to the folder's path in lParam; with none, nothing
        // happens.
        if (m->lParam)
            OnFolderShown(*reinterpret_cast<const QString*>(m->lParam));
        return true;
    case WM_FOLDER_LISTED:
        OnFolderListed(m->wParam != 0);
        return true;
    case WM_FOLDER_ITEM_READ:
        OnItemRead(int(m->wParam));
        return true;
    case WM_FOLDER_FILE_ADDED:
    case WM_FOLDER_FILE_MODIFIED:
    case WM_FOLDER_FILE_REMOVED:
    case WM_FOLDER_FILE_RENAMED:
        OnFolderChange(m->message, FolderMessageText(m->wParam), FolderMessageText(m->lParam));
        return true;
    case WM_FOLDER_WATCH_LOST:
        // A lost watch for a folder other than the one watched now is ignored.
        if (FolderMessageText(m->wParam) == m_strWatched)
            ShowWatchNotice(static_cast<DWORD>(m->lParam));
        return true;
    case WM_COMMAND:
        ExecuteCommand(CommandRoot(), UINT(m->wParam));
        return true;
    case WM_NOTIFY: {
        const auto* hdr = reinterpret_cast<const NMHDR*>(m->lParam);
        // Only notifications from the file list are handled; the double-click and label-edit
        // handlers set the result.
        if (hdr && hdr->idFrom == IDC_FILE_LIST && hdr->code == NM_DBLCLK)
            m->result = OnDblClk(reinterpret_cast<const NMLISTVIEW*>(hdr));
        else if (hdr && hdr->idFrom == IDC_FILE_LIST && hdr->code == LVN_BEGINLABELEDIT)
            m->result = m_commands->OnBeginLabelEdit(reinterpret_cast<const NMLVDISPINFO*>(hdr));
        else if (hdr && hdr->idFrom == IDC_FILE_LIST && hdr->code == LVN_ENDLABELEDIT)
            m->result = m_commands->OnEndLabelEdit(reinterpret_cast<const NMLVDISPINFO*>(hdr));
        else if (hdr && hdr->idFrom == IDC_FILE_LIST && hdr->code == LVN_KEYDOWN)
            OnListKeyDown(reinterpret_cast<const NMLVKEYDOWN*>(hdr)->wVKey);
        return true;
    }
    default:
        // The selection-change message id is obtained from CThumbListCtrl at run time, so it is
        // matched here rather than as a case.
        if (m->message == CThumbListCtrl::MsgSelChanged()) {
            OnSelChanged();
            return true;
        }
        return QWidget::event(e);
    }
}

#pragma once
// The browser main window's client: the address bar at the top, the thumbnail-size toolbar
// below it and the browser's file list filling the rest. The panel watches the folder its list
// shows and applies the changes to the list, turns the list's selection into the status-bar
// texts and the preview, hands the folder's files to the viewer, and takes the view-style and
// sort commands.

#include "platform/dirwatch/FileListNotifier.h"
#include "platform/dirwatch/FolderMonitor.h"
#include "platform/framework/core/CmdTarget.h"

#include <QStringList>
#include <memory>
#include <vector>
#include <QWidget>

class CCommandActions;
class CFileListCommands;
class CFileListCtrl;
class CFileListToolBar;
class IFolderNavigator;
struct NMLISTVIEW;

enum FileListPaneId {
    IDC_ADDRESS_BAR = 125,
    IDC_FILELIST_TOOLBAR = 131,
    IDC_FILE_LIST = 108,
    ID_VIEW_EDIT = 32843,
    ID_VIEW_DETAILS_THUMBS = 32919,
    ID_VIEW_THUMBNAILS = 32920,
    ID_VIEW_ICONS = 32921,
    ID_VIEW_LIST = 32922,
    ID_VIEW_DETAILS = 32923,
    ID_SORT_BY_NAME = 33000,
    ID_SORT_BY_CREATED = 33005,
    ID_SORT_ASCENDING = 33007,
    ID_SORT_DESCENDING = 33008,
    ID_VIEW_REFRESH = 33040,
    IDS_WATCH_LIMIT_REACHED = 22420,
    IDS_WATCH_UNMOUNTED = 22421,
    IDS_WATCH_LOST = 22422,
};
// Height of the address bar's strip.
constexpr int kAddressBarHeight = 30;
// Changes the panel watches for: names of files and folders, and writes.
constexpr DWORD kFileListWatchFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME
                                     | FILE_NOTIFY_CHANGE_LAST_WRITE;

// The view mode each view-style command sets, -1 for other ids.
int ViewModeOfCommand(UINT id);
// The status text that says why the list no longer follows its folder; empty for no error.
QString WatchNoticeText(DWORD error);
// The status-bar texts of a selected file: size, "widthxheightxbits ext", creation date.
struct FileStatusTexts {
    QString size, type, date;
};
FileStatusTexts StatusTextsOf(const class CFileItem& item);

// The panel tells the status-bar texts by a signal, which the main window wires; folders it
// opens go through the navigator the main window gives it.
class CFileListPane : public QWidget, public CCmdTarget, public FolderFileList {
    Q_OBJECT
public:
    // `actions`: the frame's command actions the toolbar's buttons use; null makes the panel
    // its own.
    explicit CFileListPane(QWidget* parent, CCommandActions* actions = nullptr);
    ~CFileListPane() override;

    // Makes the children; false when the address bar or the toolbar cannot be made.
    bool Create();

    CFileListCtrl* FileList() const { return m_wndList; }
    CFileListToolBar* ToolBar() const { return m_wndToolBar; }
    QWidget* AddressBar() const { return m_wndPathBar; }
    const QString& WatchedFolder() const { return m_strWatched; }
    // Where command states are asked: the frame when the panel is its client, else the panel.
    CCmdTarget* CommandRoot();
    // The panel's own commands, then the commands on the list's selection.
    std::vector<CCmdTarget*> CommandRoute() override;
    void EnableThumbSizeSlider(bool enable);
    void SetFolderNavigator(IFolderNavigator* navigator) { m_navigator = navigator; }

    // Modified pictures waiting to be read again; the frame takes them when it regains the
    // focus and reads them again in the list, whatever they now hold.
    QStringList TakeModifiedFiles();
    void RefreshModifiedFiles();

    QSize minimumSizeHint() const override;

    void OnViewEdit();
    void OnViewStyle(UINT id);
    void OnSort(UINT id);
    // Lists the folder again and watches it anew.
    void OnRefresh();

    // How the list follows folder changes (see FolderListFollower.h).
    QString ListedFolder() const override;
    int FindFile(const QString& path) const override;
    int AddFile(const QString& path) override;
    void RereadFile(const QString& path) override;
    void RemoveItem(int item) override;
    void RenameItem(int item, const QString& newPath) override;
    void QueueModified(const QString& path) override;
    void RenameQueued(const QString& oldPath, const QString& newPath) override;

signals:
    void StatusTextChanged(int pane, const QString& text);

protected:
    bool event(QEvent* e) override;
    // Refreshes the modified pictures when the frame becomes active again.
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    void AddHandlers();
    void Layout();
    void OnSelChanged();
    // After items went without a selection change being reported (another folder entered, a
    // selected file removed): a list left with nothing selected shows nothing in the preview.
    void ClearPreviewWithoutSelection();
    void OnItemRead(int item);
    LRESULT OnDblClk(const NMLISTVIEW* nm);
    void OnListKeyDown(WORD key);
    void OnFolderShown(const QString& folder);
    void ShowWatchNotice(DWORD error);
    void OnFolderChange(UINT message, const QString& path, const QString& newPath);
    void OnFolderListed(bool complete);
    void SelectParentOf(const QString& folder);

    CCommandActions* m_actions;
    IFolderNavigator* m_navigator = nullptr;
    QWidget* m_wndPathBar = nullptr;
    CFileListToolBar* m_wndToolBar = nullptr;
    QString m_strWatched;
    CFileListNotifier m_notifier;
    CFolderMonitor m_monitor;
    QStringList m_modified;
    // Changes that came while the list was still reading its folder, for the list it is
    // building: applied in order once its items are in, dropped when it was cut short.
    struct HeldChange {
        UINT message;
        QString path, newPath;
    };
    std::vector<HeldChange> m_held;
    CFileListCtrl* m_wndList = nullptr;
    std::unique_ptr<CFileListCommands> m_commands;
};

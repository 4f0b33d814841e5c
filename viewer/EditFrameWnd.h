#pragma once

#include "platform/docking/DockFrame.h"
#include "platform/framework/core/CmdTarget.h"
#include "viewer/ImageViewFrame.h"
#include "viewer/ViewerCommands.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

class CCommandActions;
class CFileItem;
class CImageEditWnd;
class CViewCommands;
class CKitToolBar;
class QComboBox;

// Commands of the viewer frame beyond those the view shares (ViewerCommands.h).
enum EditFrameCommandId : UINT {
    ID_VIEWER_OPTIONS = 32980,
    ID_AUTO_PLAY_SETTINGS = 33010,
    ID_VIEWER_PROPERTIES = 33025,
    ID_VIEWER_FILE_ASSOCIATIONS = 33028,
    ID_VIEWER_TOOLBAR = 33029,
};

// Resources, bars, strings and the timer of the viewer frame.
enum EditFrameResourceId {
    IDR_EDITFRAME = 156,
    IDR_AUTO_PLAY_MENU = 218,
    IDW_EDIT_TOOLBAR = 115,
    IDW_EDIT_MENUBAR = 116,
    IDS_AUTO_PLAY_BUTTON = 61228,
    AUTO_PLAY_TIMER = 101,
};

// The pictures the viewer steps through, in display order; the frame owns every entry.
using CFileItemList = std::vector<std::unique_ptr<CFileItem>>;

// The viewer's top-level window: the image view as client, the menu bar, one toolbar with the
// zoom box and the auto-play button, and ten status panes. It steps through its private list of
// pictures, browses automatically, goes full screen and back, takes a file handed over by a
// second process, and on closing gives the program back to the browser (or ends it when the
// viewer was the first window). At most one exists; while it is open it is the application's
// main window and its m_pViewerFrame.
class CEditFrameWnd : public CDockFrame, public CCmdTarget, public IImageViewFrame {
    Q_OBJECT
public:
    CEditFrameWnd();
    ~CEditFrameWnd() override;

    // Creators fill the list first (entries holding only a path), then load the frame. An
    // index outside the list shows nothing.
    void SetFileList(const QStringList& paths, int current);
    // Builds the bars, the view and the status bar, shows the current entry and takes the
    // viewer's shared slot; false when a required part fails.
    bool LoadFrame();

    // Shows entry n: the view loads it on its worker, and shows one that does not load by
    // its name and the reason. False when the user keeps unsaved changes, which leaves the
    // index and the picture as they were.
    bool ShowImageAt(int n) override;
    // Puts an entry before entry n (at the end when n is past it); the index keeps naming
    // the entry shown.
    void InsertEntry(int n, std::unique_ptr<CFileItem> item) override;
    // Removes entry n; the index is kept inside the list.
    void RemoveEntry(int n) override;
    int GetCount() const override { return static_cast<int>(m_pFileList->size()); }
    // The full path of entry n; empty outside the list.
    QString PathAt(int n) const override;
    void CloseToBrowser() override;
    // A viewer that was the program's first window ends the program; otherwise the viewer
    // closes and then the browser.
    void ExitProgram() override;
    bool IsAutoPlaying() const { return m_bAutoPlay; }

    // What the view asks of its frame.
    void SetPaneText(int pane, const QString& text) override;
    // Moves the progress bar of `pane`, enabling it first when it is off.
    void SetProgressPane(int pane, int percent) override;
    void ShowProgressPane(bool on) override;
    bool IsFullScreen() const override { return m_bFullScreen; }
    // Selects a row of the zoom presets in the toolbar's zoom box without running the command.
    void SelectZoomItem(int row) override;
    void ShowZoomText(const QString& text) override;
    int GetZoomComboRow() const override;
    int GetCurrentIndex() const override { return m_nCurrent; }
    void SetFrameTitle(const QString& title) override { setWindowTitle(title); }
    void SendFrameCommand(UINT id) override;
    void ShowContextMenu(int menuId, const QPoint& screenPos) override;

    QComboBox* ZoomCombo() const;
    void ClearFileList();

    CImageEditWnd* View() const { return m_wndView; }
    CCommandActions* Commands() const { return m_commands; }

    // The view first, then this frame, then the application.
    std::vector<CCmdTarget*> CommandRoute() override;

    void OnFirstImage();
    void OnPrevImage();
    void OnNextImage();
    void OnLastImage();
    void OnAutoPlay();
    void OnFullScreen();
    void OnViewToolbar();
    // The file properties of the current entry.
    void OnProperties();
    // A path handed over by a second process: the picture and its folder's list replace what
    // is shown. While a dialog is open or the view is busy the newest path waits and is
    // applied when they end.
    long OnUpdateImageFile();
    // True while a handed-over path waits to be applied.
    bool HasPendingHandOver() const { return !m_pendingHandOver.isEmpty(); }

    // Replaces the list with `paths` and shows entry `current` as ShowImageAt does, unless the
    // user keeps unsaved changes: then the list and the picture shown stay as they were.
    bool ReplaceFileList(const QStringList& paths, int current);

    std::unique_ptr<CFileItemList> m_pFileList;
    // Closing a first-window viewer ends the program while this is set, else opens the browser.
    bool m_bCloseQuits = true;
    // The main window when the frame was created; the frame itself when it is the first window.
    QPointer<QWidget> m_pPrevMainWnd;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void OnToolbarReset(int toolbarId) override;

private:
    void AddHandlers();
    void AddAccelerators();
    bool CreateBars();
    void OnTimer(UINT id);
    void ArmAutoPlayTimer();
    void StopAutoPlay();
    void UpdatePositionPane();
    bool StepTo(int target);
    // A modal dialog is open, the view's worker runs or a save writes: nothing may change the
    // picture now.
    bool IsPictureLocked() const;
    void ApplyPendingHandOver();

    CImageEditWnd* m_wndView = nullptr;
    // The file and program commands and the effect dialogs on the view's command table.
    std::unique_ptr<CViewCommands> m_viewCommands;
    CKitToolBar* m_wndToolBar = nullptr;
    CCommandActions* m_commands = nullptr;
    int m_nCurrent = 0;
    bool m_bProgressPane = false;
    bool m_bAutoPlay = false;
    bool m_bFullScreen = false;
    // Placement and bars before full screen.
    struct Placement {
        QRect geometry;
        Qt::WindowStates state;
        bool toolBar = true, statusBar = true, menuBar = true;
    } m_wpNormal;
    QRect m_rcFullScreen;
    QString m_pendingHandOver;
    // Looks again, while a path waits, whether the dialog or operation in its way has ended.
    QTimer m_handOverRetry;
};

// The one creation of the viewer frame, plugged in as the createViewer launcher (Launchers.h
// gives what it does), through which start-up and the browser's View/Edit both open the viewer.
QWidget* CreateViewerFrame(const QStringList& paths, int current);

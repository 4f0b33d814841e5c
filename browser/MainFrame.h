#pragma once

#include "browser/BrowserPanes.h"
#include "browser/ImageBasketBar.h"
#include "browser/PreviewBar.h"
#include "platform/docking/DockFrame.h"
#include "platform/docking/VisualLook.h"
#include "platform/framework/core/CmdTarget.h"
#include "platform/scanner/TwainHelper.h"

class CBrowseBar;
class CCommandActions;
class CDockPane;
class CxImage;
class CEnvManager;
class CFileListPane;

// Command ids of the browser main window.
enum MainFrameCommandId {
    ID_VIEW_PREVIEW = 120,
    ID_INDICATOR_ITEMS = 128,
    ID_VIEW_CUSTOMIZE = 32770,
    ID_VIEW_TOOLBARS_PLACEHOLDER = 32771,
    ID_VIEW_BROWSE = 32803,
    ID_VIEW_BASKET = 32804,
    ID_VIEW_APPLOOK_2000 = 32833,
    ID_VIEW_APPLOOK_XP = 32834,
    ID_VIEW_APPLOOK_2003 = 32835,
    ID_VIEW_APPLOOK_WINXP = 32836,
    ID_VIEW_APPLOOK_VS2005 = 32837,
    ID_GO_BACK = 32905,
    ID_GO_FORWARD = 32906,
    ID_GO_UP = 32907,
    ID_ACQUIRE = 32908,
    ID_BROWSER_32909 = 32909,
    ID_OPTIONS = 32979,
    ID_FILE_ASSOCIATIONS = 33027,
    ID_VIEW_TOOLBAR = 59392,
    ID_INDICATOR_SIZE = 61207,
    ID_INDICATOR_TYPE = 61208,
    ID_INDICATOR_DATE = 61209,
};

// Resource and child ids.
enum MainFrameResourceId {
    IDR_TOOLBAR_MENU = 131,
    IDR_SLIDESHOW_MENU = 216,
    AFX_IDW_TOOLBAR = 0xE800,
    AFX_IDW_PANE_FIRST = 0xE900,
    IDS_BROWSE_TITLE = 61220,
    IDS_PREVIEW_TITLE = 61221,
    IDS_BASKET_TITLE = 61222,
    IDS_TOOLBAR_TITLE = 61223,
    IDS_TOOLBAR_FIRST_TITLE = 61224,
    IDS_SLIDE_SHOW_BUTTON = 61227,
    IDS_SCAN_SAVE_FAILED = 22400,
    IDS_SCAN_SAVED_WITH_NOTES = 22401,
    IDS_NO_HANDOVER_FOLDER = 22424,
};

// The look id stored as "ApplicationLook" when none is stored yet.
inline constexpr int kDefaultApplicationLook = ID_VIEW_APPLOOK_2003;
VisualLook LookOfCommand(int id);

// The browser's top-level window: menu bar, one toolbar, eight status panes, the file-list
// panel as its client and the "Browse", "Image Basket" and "Preview" panes. It picks the start
// folder, keeps the back, forward and up commands, switches the visual look, and answers the
// "Update image file" message with a folder handed over through a file. As a scanner helper it
// saves each picture acquired where the user says.
class CMainFrame : public CDockFrame, public CCmdTarget, public CTwainHelper {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    // Builds the bars, panes and client; false when a required part fails.
    bool LoadFrame();

    void SetStatusPaneText(int pane, const QString& text);
    // Selects `folder` without a history entry, or with a null folder the start-folder rule's
    // choice; the home folder when that cannot be shown.
    void OpenStartFolder(const QString& folder);

    // The Browse pane (CBrowseBar) is the navigator of the frame and of its file-list panel
    // unless another is set.
    void SetFolderNavigator(IFolderNavigator* navigator);
    IFolderNavigator* FolderNavigator() const { return m_navigator; }
    CCommandActions* Commands() const { return m_commands; }

    CBrowseBar* BrowsePane() const { return m_wndBrowseBar; }
    CPreviewBar* PreviewPane() const { return m_wndPreviewBar; }
    CImageBasketBar* BasketPane() const { return m_wndBasketBar; }
    int CurrentLook() const { return m_nLook; }

    // Commands go to the client panel first, then to this frame, then to the application.
    std::vector<CCmdTarget*> CommandRoute() override;

    void OnApplicationLook(int id);
    void OnBack();
    void OnForward();
    void OnUp();
    void OnCustomize();
    // A folder handed over by another program through the hand-over file.
    long OnUpdateImageFile();
    // Chooses a scanner and acquires every picture it has.
    void OnAcquire();
    // A scanned picture (packed device-independent bitmap) to be saved where the user says.
    void OnImageAcquired(CxImage& picture, const TW_IMAGEINFO& info) override;

protected:
    QMenu* OnToolbarContextMenu() override;
    bool OnShowPopupMenu(QMenu* popup) override;
    void OnToolbarReset(int toolbarId) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void AddHandlers();
    bool CreatePanes();
    void WireFileList();
    void TogglePane(int id);

    CKitToolBar* m_wndToolBar = nullptr;
    CBrowseBar* m_wndBrowseBar = nullptr;
    CImageBasketBar* m_wndBasketBar = nullptr;
    CPreviewBar* m_wndPreviewBar = nullptr;
    QSize m_buttonSize;
    QSize m_imageSize;
    int m_nLook = kDefaultApplicationLook;
    IFolderNavigator* m_navigator = nullptr;
    CFileListPane* m_wndClient = nullptr;
    CCommandActions* m_commands = nullptr;
};

// The start-folder rule. With start-in-last-folder on: the last folder when it exists, else My
// Pictures; otherwise the fixed start folder when it exists, else the last folder.
QString ChooseStartFolder(const CEnvManager& env, const QString& lastFolder, const QString& myPictures);

// Reads the first line of the browser's hand-over file in the private runtime folder and
// deletes the file. The file is opened without following links and must be a regular file.
// False, with the reason, when it cannot be opened or there is no private folder for it.
bool ReadHandOverFile(const QString& path, QString& firstLine, QString& failure);
QString HandOverFilePath();

// Saves a scanned picture in the format its name gives; false with the reason.
bool SaveScannedImage(const CxImage& image, const QString& path, QString& reason);

// Creates, loads and opens a browser main window (the application's browser factory).
QWidget* CreateBrowserFrame(const QString& startFolder);

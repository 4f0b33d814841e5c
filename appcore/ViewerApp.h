#pragma once

#include "appcore/EnvManager.h"
#include "appcore/HandOverChannel.h"
#include "platform/framework/core/CmdTarget.h"
#include "platform/registry/RegistryStore.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class CBatchJob;

// Application command ids.
enum AppCommandId {
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP_PAGE = 33030,
    ID_SUPPORT = 33032,
    ID_WEB_SITE = 33033,
    ID_DONATE = 33034,
};

// String ids the application object uses.
enum AppStringId {
    IDS_APP_TITLE = 57344,
    IDS_URL_WEB_SITE = 61238,
    IDS_URL_DONATE = 61239,
    IDS_URL_HELP = 61240,
    IDS_URL_SUPPORT = 61241,
    IDS_ERROR_CAPTION = 22300,
    IDS_VIEWER_OPEN_FAILED = 22301,
};

// The registered message a second process sends with a path, and a frame answers.
inline const QString kUpdateImageFileMessage = QStringLiteral("Update image file");
UINT UpdateImageFileMessageId();

// The application object: owns the settings record, the batch job being prepared and the
// open viewer frame; decides at start-up which frame opens; hands a file over to a viewer of
// another process; runs the application-wide commands.
class CViewerApp : public QObject, public CCmdTarget {
    Q_OBJECT
public:
    CViewerApp();
    ~CViewerApp() override;

    // Start-up with the arguments after the program's name. False ends the program (after
    // ExitInstance), as when a file was handed over or the file types were removed.
    bool InitInstance(const QStringList& args);
    int ExitInstance();
    // InitInstance, the event loop while it succeeded, then ExitInstance.
    int Run(const QStringList& args);

    // The top-level window whose closing ends the program.
    QWidget* MainWindow() const { return m_pMainWnd; }
    void SetMainWindow(QWidget* frame);

    // 0 selects the workspace section "Browser_chs", 1 "Editor_chs"; other values nothing.
    void SetWorkspaceMode(int mode);

    // A frame takes a shared slot, so that other processes can hand it messages: each
    // "Update image file" that arrives is sent to the frame as that registered message, with
    // the path kept for GetHandedOverPath while the frame handles it. The slot is given up
    // when the frame goes.
    bool PublishFrame(int slot, QWidget* frame);
    void WithdrawFrame(int slot);
    bool IsFramePublished(int slot) const;

    // Sender's side of the hand-over: gives the path to the viewer of another process and
    // waits for it to be taken. False when no viewer answered in time.
    bool HandOverPath(const QString& path);
    // Receiver's side: the path the last "Update image file" brought; false when none.
    bool GetHandedOverPath(QString& path) const;
    void ClearHandOver();

    // Destroys the viewer frame when it still exists.
    void DestroyViewerFrame();

    // Opens a web address in the desktop's browser; false when it could not be started.
    bool OpenURL(const QString& address);

    // --- Shell integration (ShellIntegration.cpp) ---------------------------------------
    // File types by extension with its dot (".jpg"). Registering makes the program the
    // type's handler and keeps the former one to go back to on unregistering; both also
    // update the desktop's associations. Registry failures pass silently.
    BOOL RegisterFileType(const QString& extension, const QString& description, int iconIndex);
    BOOL UnregisterFileType(const QString& extension, const QString& description, BOOL bDeleteProgId);
    BOOL IsFileTypeRegistered(const QString& extension);
    // The browse-with verb on folders (bFolder 1) or drives (0).
    BOOL SetBrowseWithVerb(BOOL bFolder, BOOL bOn);
    BOOL HasBrowseWithVerb(BOOL bFolder);
    // Writes a string value with its NUL; a null name writes the key's default value.
    BOOL SetRegValue(RegHive root, const QString& key, const QString& text, const QString& valueName = QString());
    // Makes the picture the desktop wallpaper (style 0 tile, 1 centre, 2 stretch) through the
    // stored copy "lx_paper.bmp"; bRestore (or no path) goes back to the desktop's own
    // picture. FALSE when the picture could not be stored, the desktop refused it or cannot
    // be told; the desktop is then left as it was.
    BOOL SetWallpaper(const QString& path, int style, BOOL bRestore);
    // Installs Qt's Simplified Chinese translations, so that Qt's own dialogs and standard
    // buttons speak Chinese; false when they are not installed.
    static bool LoadQtTranslations();
    // A message box with the reason the last SetWallpaper returned FALSE.
    void ShowWallpaperError(QWidget* owner) const;

    // Application commands, the last stop of every frame's command route.
    void OnAppAbout();
    void OnAppExit();
    void OnHelp();
    void OnSupport();
    void OnWebSite();
    void OnDonate();

    CEnvManager m_env;
    CBatchJob* m_pCurrentJob = nullptr;
    QPointer<QWidget> m_pViewerFrame;
    // A viewer of another process answered when this process started.
    BOOL m_bViewerRunning = 0;

private:
    void LoadSettings();
    void SaveSettings();
    bool OpenViewer(const QString& path);
    bool OpenBrowser(const QString& folder);
    void OpenWebCommand(int stringId, const char* fallback);
    // Context menus the kit shows by name.
    void PreLoadState();

    QPointer<QWidget> m_pMainWnd;
    CHandOverServer m_slots[2];
    QObject* m_published[2] = {nullptr, nullptr};
    QByteArray m_settingsAsRead;   // the settings record as this program read it at its start
    bool m_bSettingsLoaded = false;   // read at start, so kept at exit
    QString m_handOverPath;
    QString m_strWallpaperError;
    bool m_hasHandOver = false;
};

extern CViewerApp theApp;

// Shows the text of the calling thread's last system error (errno) in a box captioned
// "Error" with the information icon.
void ShowLastError();

#include "appcore/ViewerApp.h"

#include "appcore/CommandLine.h"
#include "appcore/Launchers.h"
#include "appcore/TerminationHandler.h"
#include "appcore/ViewerFileList.h"
#include "platform/docking/ContextMenuManager.h"
#include "platform/docking/Workspace.h"
#include "platform/framework/PlainMessageBox.h"
#include "platform/framework/core/Profile.h"
#include "platform/framework/core/WindowMessage.h"
#include "res/StringTable.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QUrl>

#include <cerrno>
#include <cstring>

CViewerApp theApp;

namespace {

const QString kSettingsSection = QStringLiteral("App Settings");
const QString kSettingsValue = QStringLiteral("Settings");
// How long a second process waits for a running viewer to take a path.
constexpr int kHandOverTimeoutMs = 5000;
// How long start-up waits to learn whether a viewer listens.
constexpr int kProbeTimeoutMs = 1000;
constexpr int kMenuContextId = 130;

// The dialogs ask for "宋体"; the interface font is a sans face with the Chinese glyphs.
void SetUpInterfaceFonts()
{
    for (const QString& name : {QStringLiteral("宋体"), QStringLiteral("SimSun")})
        QFont::insertSubstitution(name, QStringLiteral("Noto Serif CJK SC"));
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), font.family()});
    QApplication::setFont(font);
}

} // namespace

bool CViewerApp::LoadQtTranslations()
{
    // Qt's own dialogs and buttons speak the interface's language, whatever the session's
    // locale: the program's texts are all Simplified Chinese.
    static QTranslator translator;
    if (!translator.isEmpty())
        return true;
    return translator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath))
           && QCoreApplication::installTranslator(&translator);
}

CViewerApp::CViewerApp()
{
    AddCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    AddCommand(ID_APP_EXIT, [this] { OnAppExit(); });
    AddCommand(ID_HELP_PAGE, [this] { OnHelp(); });
    AddCommand(ID_SUPPORT, [this] { OnSupport(); });
    AddCommand(ID_WEB_SITE, [this] { OnWebSite(); });
    AddCommand(ID_DONATE, [this] { OnDonate(); });
}

CViewerApp::~CViewerApp() = default;

void CViewerApp::LoadSettings()
{
    const std::optional<QByteArray> stored = GetProfileBinary(kSettingsSection, kSettingsValue);
    // A value cut short keeps what was read before the cut; start-up goes on either way.
    if (stored)
        LoadSettingsRecord(m_env, *stored);
    m_settingsAsRead = StoreSettingsRecord(m_env);
    m_bSettingsLoaded = true;
}

// Several programs may run on one store, each with the record it read at its start. At exit a
// program writes only the fields it changed since, over the record as stored now, so that
// another program's changes to other fields, saved meanwhile, stay; where both changed the
// same field, the later exit's value stays. A stored record that does not read whole at this
// version (another version's, or one cut short) says nothing of the fields it lacks: the
// program's own record, as read and changed, goes in its place rather than the defaults. A
// program that changed nothing writes nothing.
void CViewerApp::SaveSettings()
{
    CEnvManager asRead;
    LoadSettingsRecord(asRead, m_settingsAsRead);
    const QString key = GetProfileSectionKey(kSettingsSection);
    RegistryStore::Edit(RegHive::CurrentUser, [&](RegistryTree& hive) {
        CEnvManager merged;
        const RegValue* value = hive.Value(key, kSettingsValue);
        if (!value || value->type != REG_BINARY || !LoadSettingsRecord(merged, value->data))
            merged = m_env;
        if (!merged.TakeChanges(asRead, m_env))
            return false;
        hive.SetValue(key, kSettingsValue, RegValue::FromBinary(StoreSettingsRecord(merged)));
        return true;
    });
}

bool CViewerApp::InitInstance(const QStringList& args)
{
    QApplication::setQuitOnLastWindowClosed(false);
    SetUpInterfaceFonts();
    LoadQtTranslations();

    m_bSettingsLoaded = false;
    m_bViewerRunning = IsSharedSlotOccupied(SLOT_VIEWER, kProbeTimeoutMs);
    PreLoadState();

    const StartDecision decision = DecideStart(ParseCommandLine(args, QDir::currentPath()));
    // Only a process that hands its file to the running viewer and ends leaves the settings
    // alone; every other one reads them now and keeps its changes at exit, whatever else runs.
    if (decision.action == StartAction::Viewer && m_bViewerRunning && HandOverPath(decision.path))
        return false;
    LoadSettings();

    switch (decision.action) {
    case StartAction::UnregisterFileTypes:
        if (g_launchers.unregisterFileTypes)
            g_launchers.unregisterFileTypes();
        return false;
    case StartAction::Viewer:
        if (!OpenViewer(decision.path))
            return false;
        break;
    case StartAction::Browser:
        if (!OpenBrowser(decision.path))
            return false;
        break;
    }

    if (m_pMainWnd) {
        m_pMainWnd->show();
        m_pMainWnd->raise();
    }
    if (g_launchers.donationAtStartup && g_launchers.donationAtStartup() && g_launchers.showDonation)
        g_launchers.showDonation(nullptr);
    return true;
}

bool CViewerApp::OpenViewer(const QString& path)
{
    if (!g_launchers.createViewer) {
        CPlainMessageBox::Show(nullptr, QMessageBox::Critical, LoadStringRes(IDS_APP_TITLE), LoadStringRes(IDS_VIEWER_OPEN_FAILED));
        return false;
    }
    SetWorkspaceMode(1);
    const ViewerFileList list = BuildViewerFileList(path);
    return g_launchers.createViewer(list.paths, list.current) != nullptr;
}

bool CViewerApp::OpenBrowser(const QString& folder)
{
    if (!g_launchers.createBrowser)
        return false;
    SetWorkspaceMode(0);
    QWidget* frame = g_launchers.createBrowser(folder);
    if (!frame)
        return false;
    SetMainWindow(frame);
    return true;
}

int CViewerApp::ExitInstance()
{
    if (m_bSettingsLoaded)
        SaveSettings();
    DestroyViewerFrame();
    WithdrawFrame(SLOT_BROWSER);
    WithdrawFrame(SLOT_VIEWER);
    return 0;
}

int CViewerApp::Run(const QStringList& args)
{
    InstallTerminationHandler();
    int code = 0;
    if (InitInstance(args) && !TerminationRequested())
        code = QApplication::exec();
    ExitInstance();
    return code;
}

void CViewerApp::SetMainWindow(QWidget* frame)
{
    m_pMainWnd = frame;
    if (!frame)
        return;
    // The program ends when its main window goes, not when its last visible window closes:
    // hiding the browser behind the viewer must not end it.
    connect(frame, &QObject::destroyed, this, [this, frame] {
        if (m_pMainWnd == frame || m_pMainWnd.isNull())
            QApplication::quit();
    });
}

void CViewerApp::SetWorkspaceMode(int mode)
{
    if (mode == 0)
        CWorkspace::Instance().SetRegistryBase(QStringLiteral("Browser_chs"));
    else if (mode == 1)
        CWorkspace::Instance().SetRegistryBase(QStringLiteral("Editor_chs"));
}

void CViewerApp::PreLoadState()
{
    CContextMenuManager::Instance().AddMenu(QStringLiteral("My menu"), kMenuContextId);
}

UINT UpdateImageFileMessageId()
{
    static const UINT id = RegisterWindowMessage(kUpdateImageFileMessage);
    return id;
}

bool CViewerApp::PublishFrame(int slot, QWidget* frame)
{
    if (slot != SLOT_BROWSER && slot != SLOT_VIEWER)
        return false;
    QPointer<QWidget> target(frame);
    const bool listening = m_slots[slot].Listen(slot, [this, target](const QString& message, const QString& path) {
        if (message != kUpdateImageFileMessage || !target)
            return;
        m_handOverPath = path;
        m_hasHandOver = !path.isEmpty();
        SendMessage(target, UpdateImageFileMessageId());
        ClearHandOver();
    });
    m_published[slot] = frame;
    connect(frame, &QObject::destroyed, this, [this, slot, frame] {
        if (m_published[slot] == frame)
            WithdrawFrame(slot);
    });
    return listening;
}

void CViewerApp::WithdrawFrame(int slot)
{
    if (slot != SLOT_BROWSER && slot != SLOT_VIEWER)
        return;
    m_slots[slot].Close();
    m_published[slot] = nullptr;
}

bool CViewerApp::IsFramePublished(int slot) const
{
    return (slot == SLOT_BROWSER || slot == SLOT_VIEWER) && m_slots[slot].IsListening();
}

bool CViewerApp::HandOverPath(const QString& path)
{
    return SendToSharedSlot(SLOT_VIEWER, kUpdateImageFileMessage, path, kHandOverTimeoutMs);
}

bool CViewerApp::GetHandedOverPath(QString& path) const
{
    if (!m_hasHandOver)
        return false;
    path = m_handOverPath;
    return true;
}

void CViewerApp::ClearHandOver()
{
    m_handOverPath.clear();
    m_hasHandOver = false;
}

void CViewerApp::DestroyViewerFrame()
{
    if (m_pViewerFrame)
        delete m_pViewerFrame.data();
    m_pViewerFrame = nullptr;
}

bool CViewerApp::OpenURL(const QString& address)
{
    // Only web and mail addresses are opened: an address never makes the desktop run a file.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https" && scheme != u"mailto"))
        return false;
    return QDesktopServices::openUrl(url);
}

void CViewerApp::OpenWebCommand(int stringId, const char* fallback)
{
    QString address = LoadStringRes(stringId);
    if (address.isEmpty())
        address = QString::fromLatin1(fallback);
    OpenURL(address);
}

void CViewerApp::OnAppAbout()
{
    if (g_launchers.showAbout)
        g_launchers.showAbout(m_pMainWnd);
}

void CViewerApp::OnAppExit()
{
    if (m_pMainWnd)
        m_pMainWnd->close();
}

void CViewerApp::OnHelp()
{
    OpenWebCommand(IDS_URL_HELP, "https://lumrix-viewer.example.org/help");
}

void CViewerApp::OnSupport()
{
    OpenWebCommand(IDS_URL_SUPPORT, "https://lumrix-viewer.example.org/support");
}

void CViewerApp::OnWebSite()
{
    OpenWebCommand(IDS_URL_WEB_SITE, "https://lumrix-viewer.example.org/");
}

void CViewerApp::OnDonate()
{
    if (g_launchers.showDonation)
        g_launchers.showDonation(nullptr);
}

void ShowLastError()
{
    const int error = errno;
    CPlainMessageBox box(QMessageBox::Information, LoadStringRes(IDS_ERROR_CAPTION),
                    QString::fromLocal8Bit(std::strerror(error)), QMessageBox::Ok);
    box.exec();
}

/*
 * Builds and runs the browser's main window. The constructor registers the command handlers and
 * reads the stored look. LoadFrame then applies the look and builds the file-list client, menu
 * bar, toolbar, status bar and three panes, in that order; only after that does it publish the
 * frame and load the saved workspace. Navigation commands go to the folder navigator, which is the
 * Browse pane unless one was set earlier. A folder sent by another program arrives as a window
 * message, whose handler reads and deletes a hand-over file. Scanned pictures are saved through a
 * worker call to a path the user picks.
 */
#include "browser/MainFrame.h"

#include "appcore/EnvManager.h"
#include "appcore/HandOverChannel.h"
#include "appcore/Launchers.h"
#include "appcore/ViewerApp.h"
#include "browser/BrowseBar.h"
#include "browser/FileListCommands.h"
#include "browser/FileListCtrl.h"
#include "browser/FileListPane.h"
#include "browser/ImageBasketBar.h"
#include "browser/PreviewBar.h"
#include "browser/ShellTree.h"
#include "imaging/ImageFormats.h"
#include "imaging/dialogs/ImageFileDialog.h"
#include "platform/docking/DockPane.h"
#include "platform/docking/KitStatusBar.h"
#include "platform/docking/KitToolBar.h"
#include "platform/docking/Workspace.h"
#include "platform/framework/CommandActions.h"
#include "platform/framework/PlainMessageBox.h"
#include "platform/framework/core/Profile.h"
#include "platform/framework/core/WindowMessage.h"
#include "platform/kit/CxImage.h"
#include "platform/scanner/WorkerCall.h"
#include "platform/framework/PropertySheet.h"
#include "res/StringTable.h"

#include <QActionGroup>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMenu>
#include <QToolButton>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Key in the workspace store that holds the chosen look id between runs; the constructor reads it
// and OnApplicationLook writes it.
const QString kLookValue = QStringLiteral("ApplicationLook");
const QString kHandOverFileName = QStringLiteral("qvxtemp.dat");
// Most bytes kept of the hand-over file's first line; reading also stops once at least this many
// bytes are in.
constexpr qsizetype kHandOverLineLimit = 4096;

// Status-bar panes in order. Pane 0 gets no width here; panes 1 to 4 (items, size, type, date)
// take the widths of kPaneWidths in the same order.
const QList<int> kIndicators{0, ID_INDICATOR_ITEMS, ID_INDICATOR_SIZE, ID_INDICATOR_TYPE,
                             ID_INDICATOR_DATE, ID_INDICATOR_CAPS, ID_INDICATOR_NUM,
                             ID_INDICATOR_SCRL};
constexpr int kPaneWidths[] = {100, 100, 150, 180};

// True for all five look commands, the 2003 look included, since their ids run without a gap from
// 32833 to 32837.
bool IsLookCommand(int id)
{
    return id >= ID_VIEW_APPLOOK_2000 && id <= ID_VIEW_APPLOOK_VS2005;
}

} // namespace

VisualLook LookOfCommand(int id)
{
    // ID_VIEW_APPLOOK_2003 has no case of its own: it falls to the default Office 2003, as does
    // any id outside the range.
    switch (id) {
    case ID_VIEW_APPLOOK_2000: return VisualLook::Office2000;
    case ID_VIEW_APPLOOK_XP: return VisualLook::OfficeXP;
    case ID_VIEW_APPLOOK_WINXP: return VisualLook::WindowsXP;
    case ID_VIEW_APPLOOK_VS2005: return VisualLook::VisualStudio2005;
    default: return VisualLook::Office2003;
    }
}

CMainFrame::CMainFrame() : m_commands(new CCommandActions(this, this))
{
    setObjectName(QStringLiteral("frame-%1").arg(IDR_MAINFRAME));
    // The frame deletes itself when closed; CreateBrowserFrame returns the raw pointer without
    // keeping it.
    setAttribute(Qt::WA_DeleteOnClose);
    AddHandlers();
    // A stored value outside the look commands, such as 0, becomes the default 32835
    // (ID_VIEW_APPLOOK_2003), so exactly one look item is checked by the radio update handler.
    m_nLook = CWorkspace::Instance().GetInt(kLookValue, kDefaultApplicationLook);
    if (!IsLookCommand(m_nLook))
        m_nLook = kDefaultApplicationLook;
}

CMainFrame::~CMainFrame() = default;

bool CMainFrame::LoadFrame()
{
    setWindowTitle(LoadStringRes(IDR_MAINFRAME));
    setWindowIcon(QIcon(QStringLiteral(":/res/icons/app-48.png")));
    // The look is applied before any bar or pane is built; this also writes the id back to the
    // workspace.
    OnApplicationLook(m_nLook);

    // The client is made before the menu bar and panes: WireFileList needs it, and
    // SetFolderNavigator in CreatePanes passes the Browse pane on to it.
    auto* client = new CFileListPane(this, m_commands);
    if (!client->Create())
        return false;
    setCentralWidget(client);
    m_wndClient = client;
    WireFileList();

    m_commands->AddAccelerator(QKeySequence(Qt::Key_F5), ID_VIEW_REFRESH);
    if (!CreateMenuBar(IDR_MAINFRAME, m_commands))
        return false;
    // Grouping the five look actions makes them exclusive, matching the radio state the update
    // handler sets.
    auto* looks = new QActionGroup(this);
    for (int id = ID_VIEW_APPLOOK_2000; id <= ID_VIEW_APPLOOK_VS2005; ++id)
        looks->addAction(m_commands->Action(UINT(id)));
    m_wndToolBar = CreateToolBar(AFX_IDW_TOOLBAR, LoadStringRes(IDS_TOOLBAR_FIRST_TITLE),
                                 IDR_MAINFRAME, m_commands, true);
    if (!m_wndToolBar)
        return false;
    // The sizes the toolbar has when built are kept so that changeEvent can restore them each time
    // the window is activated.
    m_buttonSize = m_wndToolBar->ButtonSize();
    m_imageSize = m_wndToolBar->ImageSize();

    CKitStatusBar* status = CreateStatusBar(kIndicators);
    // Pane p gets kPaneWidths[p - 1], so items 100, size 100, type 150 and date 180 pixels; pane 0
    // and the last three panes keep their default widths.
    for (int pane = 1; pane <= 4; ++pane)
        status->SetPaneWidth(pane, kPaneWidths[pane - 1]);

    if (!CreatePanes())
        return false;
    m_wndToolBar->setWindowTitle(LoadStringRes(IDS_TOOLBAR_TITLE));

    // The basket pointer and the frame's publication come only after every pane exists. The
    // workspace is loaded last, so the layout it restores finds all panes.
    g_pImageBasketBar = m_wndBasketBar;
    LoadSourceManager(this);
    theApp.PublishFrame(SLOT_BROWSER, this);
    LoadWorkspace();
    return true;
}

bool CMainFrame::CreatePanes()
{
    // Panes are parented to the frame, so if a later pane fails, the ones already made are removed
    // along with the frame.
    m_wndPreviewBar = new CPreviewBar(ID_VIEW_PREVIEW, LoadStringRes(IDS_PREVIEW_TITLE), this);
    m_wndPreviewBar->SetInitialSize({150, 150});
    if (!m_wndPreviewBar->Create())
        return false;
    m_wndPreviewBar->setWindowIcon(QIcon(QStringLiteral(":/res/icons/pane-preview-16.png")));

    m_wndBrowseBar = new CBrowseBar(ID_VIEW_BROWSE, LoadStringRes(IDS_BROWSE_TITLE), this);
    m_wndBrowseBar->SetInitialSize({200, 200});
    m_wndBrowseBar->setWindowIcon(QIcon(QStringLiteral(":/res/icons/pane-browse-16.png")));
    // The Browse pane becomes the navigator only when none was set before; because the client
    // already exists, SetFolderNavigator hands it to the client too.
    if (!m_navigator)
        SetFolderNavigator(m_wndBrowseBar);

    m_wndBasketBar = new CImageBasketBar(ID_VIEW_BASKET, LoadStringRes(IDS_BASKET_TITLE), this);
    m_wndBasketBar->SetInitialSize({150, 150});
    if (!m_wndBasketBar->Create())
        return false;
    m_wndBasketBar->setWindowIcon(QIcon(QStringLiteral(":/res/icons/pane-basket-16.png")));

    // Browse is docked on the left and the other two at the bottom; DockPaneBelow then moves
    // Preview under Browse.
    AddPane(m_wndBrowseBar, Qt::LeftDockWidgetArea);
    AddPane(m_wndBasketBar, Qt::BottomDockWidgetArea);
    AddPane(m_wndPreviewBar, Qt::BottomDockWidgetArea);
    DockPaneBelow(m_wndPreviewBar, m_wndBrowseBar);
    return true;
}

// The panel and its list tell their status texts, the title and the slider's state by signals.
void CMainFrame::WireFileList()
{
    CFileListCtrl* list = m_wndClient->FileList();
    connect(m_wndClient, &CFileListPane::StatusTextChanged, this, &CMainFrame::SetStatusPaneText);
    connect(list, &CFileListCtrl::StatusTextChanged, this, &CMainFrame::SetStatusPaneText);
    connect(list, &CFileListCtrl::TitleChanged, this, &QWidget::setWindowTitle);
    connect(list, &CFileListCtrl::ThumbSizeSliderEnabled, m_wndClient, &CFileListPane::EnableThumbSizeSlider);
}

void CMainFrame::SetFolderNavigator(IFolderNavigator* navigator)
{
    m_navigator = navigator;
    if (m_wndClient)
        m_wndClient->SetFolderNavigator(navigator);
}

void CMainFrame::SetStatusPaneText(int pane, const QString& text)
{
    // WireFileList runs before LoadFrame makes the status bar, so the list can report texts early;
    // those texts are dropped.
    if (StatusBar())
        StatusBar()->SetPaneText(pane, text);
}

QString ChooseStartFolder(const CEnvManager& env, const QString& lastFolder, const QString& myPictures)
{
    // Example: with start-in-last on and a last folder that no longer exists, My Pictures is
    // returned. With it off, a missing fixed folder gives the last folder unchecked, and
    // OpenStartFolder falls back to the home folder if that cannot be selected.
    if (env.m_bStartInLastFolder)
        return IsExistingFolder(lastFolder) ? lastFolder : myPictures;
    return IsExistingFolder(env.m_strStartFolder) ? env.m_strStartFolder : lastFolder;
}

void CMainFrame::OpenStartFolder(const QString& folder)
{
    if (!m_navigator)
        return;
    // Only a null string takes the start-folder rule; CreateBrowserFrame turns an empty one into
    // null.
    if (!folder.isNull()) {
        m_navigator->SelectFolder(folder, false);
    } else {
        const QString myPictures = GetMyPicturesFolder();
        // The last directory comes from the profile, with My Pictures when none is stored.
        const QString last = GetProfileString(QStringLiteral("Directory"), QStringLiteral("Last Directory"), myPictures);
        m_navigator->SelectFolder(ChooseStartFolder(theApp.m_env, last, myPictures), false);
    }
    // The pictures folder need not exist here: rather than a window showing no folder, the
    // home folder.
    if (m_navigator->GetSelectedPath().isEmpty())
        m_navigator->SelectFolder(QDir::homePath(), false);
}

std::vector<CCmdTarget*> CMainFrame::CommandRoute()
{
    return {m_wndClient, this, &theApp};
}

void CMainFrame::AddHandlers()
{
    AddCommandRange(ID_VIEW_APPLOOK_2000, ID_VIEW_APPLOOK_VS2005, [this](UINT id) { OnApplicationLook(int(id)); });
    // Only the command equal to the current look is checked.
    AddUpdateRange(ID_VIEW_APPLOOK_2000, ID_VIEW_APPLOOK_VS2005,
                   [this](CCmdUI* ui) { ui->SetRadio(int(ui->m_nID) == m_nLook); });
    AddCommand(ID_GO_BACK, [this] { OnBack(); });
    // Each navigation command is enabled only when there is a navigator that can move that way.
    AddUpdateHandler(ID_GO_BACK, [this](CCmdUI* ui) { ui->Enable(m_navigator && m_navigator->CanGoBack()); });
    AddCommand(ID_GO_FORWARD, [this] { OnForward(); });
    AddUpdateHandler(ID_GO_FORWARD, [this](CCmdUI* ui) { ui->Enable(m_navigator && m_navigator->CanGoForward()); });
    AddCommand(ID_GO_UP, [this] { OnUp(); });
    AddUpdateHandler(ID_GO_UP, [this](CCmdUI* ui) { ui->Enable(m_navigator && m_navigator->CanGoUp()); });
    AddCommand(ID_VIEW_CUSTOMIZE, [this] { OnCustomize(); });
    AddCommand(ID_ACQUIRE, [this] { OnAcquire(); });
    AddUpdateHandler(ID_ACQUIRE, [this](CCmdUI* ui) { ui->Enable(CanAcquire()); });
    AddCommand(ID_OPTIONS, [this] {
        // Any answer but OK leaves the view as it was.
        if (ShowOptions(this, OPTIONS_GENERAL) != IDOK)
            return;
        // The thumbnails are made again with the look the options now ask for.
        m_commands->SendCommand(ID_VIEW_REFRESH);
        update();
    });
    AddCommand(ID_FILE_ASSOCIATIONS, [this] { ShowOptions(this, OPTIONS_FILE_TYPES); });
    for (int pane : {ID_VIEW_BROWSE, ID_VIEW_PREVIEW, ID_VIEW_BASKET, ID_VIEW_TOOLBAR}) {
        // Each pane command toggles its pane's visibility and shows a check mark while the pane is
        // visible; the toolbar id goes through the same ShowBar and IsBarVisible pair.
        AddCommand(pane, [this, pane] { TogglePane(pane); });
        AddUpdateHandler(pane, [this, pane](CCmdUI* ui) { ui->SetCheck(IsBarVisible(pane) ? 1 : 0); });
    }
    // Work of the client panel: when it does not take them they do nothing, and they stay
    // enabled.
    for (int id : std::initializer_list<int>{ID_BROWSER_32909, ID_SLIDE_SHOW, ID_INDICATOR_ITEMS, ID_INDICATOR_SIZE,
                                             ID_INDICATOR_TYPE, ID_INDICATOR_DATE})
        AddCommand(id, [] {});
}

void CMainFrame::TogglePane(int id)
{
    ShowBar(id, !IsBarVisible(id));
}

void CMainFrame::OnApplicationLook(int id)
{
    // Ids outside the five look commands are ignored, leaving both the look and the stored value
    // untouched.
    if (!IsLookCommand(id))
        return;
    m_nLook = id;
    ApplyVisualLook(LookOfCommand(id));
    update();
    // Written on every change, so the next constructor starts with this look.
    CWorkspace::Instance().WriteInt(kLookValue, id);
}

void CMainFrame::OnBack()
{
    // Tested again here, so a command sent while disabled does nothing; the same holds for
    // OnForward and OnUp.
    if (m_navigator && m_navigator->CanGoBack())
        m_navigator->GoBack();
}

void CMainFrame::OnForward()
{
    if (m_navigator && m_navigator->CanGoForward())
        m_navigator->GoForward();
}

void CMainFrame::OnUp()
{
    if (m_navigator && m_navigator->CanGoUp())
        m_navigator->GoUp();
}

void CMainFrame::OnCustomize()
{
    ShowCustomizeDialog();
}

QMenu* CMainFrame::OnToolbarContextMenu()
{
    // The first submenu of the toolbar menu resource. When the resource has none, no context menu
    // is given. The menu built from it is parented to the frame.
    const std::optional<MenuItem> popup = SubMenu(LoadMenuResource(IDR_TOOLBAR_MENU), 0);
    if (!popup)
        return nullptr;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("toolbar-context-menu"));
    FillMenu(menu, popup->items, m_commands);
    return menu;
}

bool CMainFrame::OnShowPopupMenu(QMenu* popup)
{
    const QList<QAction*> items = popup->actions();
    // Only a menu carrying the toolbars placeholder item is changed; every other menu is shown as
    // it is.
    const bool placeholder = std::any_of(items.begin(), items.end(), [](const QAction* action) {
        return CommandIdOf(action) == ID_VIEW_TOOLBARS_PLACEHOLDER;
    });
    if (!placeholder)
        return true;
    // In customize mode the placeholder menu is not shown at all.
    if (IsCustomizeMode())
        return false;
    const std::optional<MenuItem> toggles = SubMenu(LoadMenuResource(IDR_TOOLBAR_MENU), 0);
    // The menu's items are replaced by the toolbar toggles; if the resource lacks them, the menu
    // is shown empty.
    popup->clear();
    if (toggles)
        AddMenuItems(popup, toggles->items, m_commands);
    return true;
}

void CMainFrame::OnToolbarReset(int toolbarId)
{
    // Only the main toolbar gets the slide-show drop-down; a reset of any other bar is left alone.
    if (toolbarId != AFX_IDW_TOOLBAR)
        return;
    CKitToolBar* bar = ToolBar(toolbarId);
    const std::optional<MenuItem> popup = SubMenu(LoadMenuResource(IDR_SLIDESHOW_MENU), 0);
    if (!bar || !popup)
        return;
    // The slide-show button is replaced by a button whose menu lists the slide-show resource's
    // items, with the literal as the label passed along with the string id.
    QToolButton* button = bar->ReplaceWithMenuButton(ID_SLIDE_SHOW, popup->items,
                                                     LoadStringRes(IDS_SLIDE_SHOW_BUTTON, QStringLiteral("Slider Show")));
    button->setObjectName(QStringLiteral("button-%1").arg(ID_SLIDE_SHOW));
}

bool CMainFrame::event(QEvent* event)
{
    // Window messages arrive as CWndMessageEvent. Only the update-image-file message is answered
    // here, with its result set on the event; all other events go to the base class.
    if (event->type() == CWndMessageEvent::Type()) {
        auto* message = static_cast<CWndMessageEvent*>(event);
        if (message->message == UpdateImageFileMessageId()) {
            message->result = OnUpdateImageFile();
            return true;
        }
    }
    return CDockFrame::event(event);
}

void CMainFrame::changeEvent(QEvent* event)
{
    // Each activation puts back the button and image sizes saved in LoadFrame.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_wndToolBar)
        m_wndToolBar->SetSizes(m_buttonSize, m_imageSize);
    CDockFrame::changeEvent(event);
}

void CMainFrame::focusInEvent(QFocusEvent* event)
{
    CDockFrame::focusInEvent(event);
    // Focus given to the frame moves on to the client, so keys reach the file-list panel at once.
    if (QWidget* client = centralWidget())
        client->setFocus();
}

QString HandOverFilePath()
{
    const QString folder = PrivateRuntimeFolder();
    // Empty when there is no private runtime folder; ReadHandOverFile then fails with
    // IDS_NO_HANDOVER_FOLDER.
    return folder.isEmpty() ? QString() : folder + u'/' + kHandOverFileName;
}

bool ReadHandOverFile(const QString& path, QString& firstLine, QString& failure)
{
    if (path.isEmpty()) {
        failure = LoadStringRes(IDS_NO_HANDOVER_FOLDER);
        return false;
    }
    const QByteArray encoded = QFile::encodeName(path);
    // O_NOFOLLOW makes open fail when the name is a symbolic link, and O_NONBLOCK keeps open from
    // waiting when it names a FIFO. On failure the reason is the strerror text of errno.
    const int fd = open(encoded.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        failure = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    struct stat st {};
    QByteArray bytes;
    // Only a regular file is read. Anything else leaves bytes empty, and the call still succeeds
    // with an empty line.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buffer[1024];
        ssize_t got = 0;
        // Reads 1024-byte chunks until a newline has been seen, at least 4096 bytes are in, or
        // read returns 0 or an error.
        while (bytes.size() < kHandOverLineLimit && !bytes.contains('\n') &&
               (got = read(fd, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, got);
    }
    close(fd);
    // The file is removed once it could be opened, whatever it held.
    unlink(encoded.constData());
    // Example: bytes "/data/photos\r\nrest" have the newline at 13, so the line is
    // "/data/photos\r" and the CR is cut. Without any newline, the first 4096 bytes are kept.
    const qsizetype end = bytes.indexOf('\n');
    QByteArray line = end < 0 ? bytes.left(kHandOverLineLimit) : bytes.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    firstLine = QString::fromUtf8(line);
    return true;
}

long CMainFrame::OnUpdateImageFile()
{
    QString folder;
    QString failure;
    if (!ReadHandOverFile(HandOverFilePath(), folder, failure)) {
        // Not modal: the sender is waiting for the answer.
        auto* box = new CPlainMessageBox(QMessageBox::Warning, windowTitle(), failure, QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return 0;
    }
    // An empty line or a missing navigator leaves the folder as it is; the window is still
    // restored, raised and activated.
    if (!folder.isEmpty() && m_navigator)
        m_navigator->SelectFolder(folder, true);
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    return 0;
}

void CMainFrame::OnAcquire()
{
    // Acquiring starts only once a scanner source was selected.
    if (SelectSource())
        Acquire(-1);
}

void CMainFrame::OnImageAcquired(CxImage& picture, const TW_IMAGEINFO&)
{
    const QString path = GetSaveImagePath(this, QString());
    // An empty path means no place was chosen, and the scan is dropped unsaved.
    if (path.isEmpty())
        return;
    QString reason;
    bool saved = false;
    // A large page takes seconds to write: the window paints meanwhile.
    CWorkerCall::Run([&] { saved = SaveScannedImage(picture, path, reason); });
    // A scan that cannot be written is said so: it exists nowhere else; so is what the user
    // should still know of one that was.
    if (!saved)
        CPlainMessageBox::Show(this, QMessageBox::Warning, windowTitle(), LoadStringRes(IDS_SCAN_SAVE_FAILED).arg(path + u'\n' + reason));
    else if (!picture.GetSaveNotes().empty())
        CPlainMessageBox::Show(this, QMessageBox::Warning, windowTitle(),
                               LoadStringRes(IDS_SCAN_SAVED_WITH_NOTES).arg(QString::fromStdString(picture.GetSaveNotes())));
}

bool SaveScannedImage(const CxImage& image, const QString& path, QString& reason)
{
    const int format = GetSaveFormatFromFileName(path);
    // A name whose extension gives no save format (0 or less) fails before anything is written.
    if (format <= 0) {
        reason = QStringLiteral("Unknown file type");
        return false;
    }
    // The path is encoded for the file system; on failure the image's own error text becomes the
    // reason.
    if (!image.Save(QFile::encodeName(path).toStdString(), static_cast<DWORD>(format))) {
        reason = QString::fromUtf8(image.GetLastError());
        return false;
    }
    return true;
}

QWidget* CreateBrowserFrame(const QString& startFolder)
{
    auto* frame = new CMainFrame;
    // A frame that fails to load is deleted and null is returned.
    if (!frame->LoadFrame()) {
        delete frame;
        return nullptr;
    }
    // An empty start folder is passed on as a null string, so OpenStartFolder applies the
    // start-folder rule.
    frame->OpenStartFolder(startFolder.isEmpty() ? QString() : startFolder);
    return frame;
}

/*
 * Runs the viewer's main window: it owns an ordered list of file entries and the index of the one
 * shown, and it drives a central image view. The list must be set before LoadFrame, which loads
 * the current entry and builds the menu, toolbar, status bar and keys. Commands go first to the
 * view, then to the frame, then to the application. Entries change by key steps, an auto-play
 * timer, or a handed-over path, and any of these waits while a modal dialog or a busy view holds
 * the picture. Closing either hands the program back to a browser or to the window that was main
 * before, depending on m_pPrevMainWnd and m_bCloseQuits.
 */
#include "viewer/EditFrameWnd.h"

#include "appcore/EnvManager.h"
#include "appcore/FilePropertiesDlg.h"
#include "appcore/HandOverChannel.h"
#include "appcore/Launchers.h"
#include "appcore/ViewerApp.h"
#include "appcore/ViewerFileList.h"
#include "imaging/ImageFormats.h"
#include "platform/docking/ContextMenuManager.h"
#include "platform/docking/KitStatusBar.h"
#include "platform/docking/KitToolBar.h"
#include "platform/docking/VisualLook.h"
#include "platform/framework/CommandActions.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/PropertySheet.h"
#include "platform/framework/core/WindowMessage.h"
#include "platform/shell/ShellInfo.h"
#include "records/FileItem.h"
#include "res/StringTable.h"
#include "viewer/effects/EffectCommands.h"
#include "viewer/ImageEditWnd.h"
#include "viewer/ViewCommands.h"
#include "viewer/core/ZoomRatio.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenuBar>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

namespace {

// One pane per value, starting with pane 0. CreateBars refuses a status bar whose pane count
// differs from this list's size.
const QList<int> kIndicators{0, 61206, 61207, 61208, 61209, 61210, 61211,
                             ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
// Widths of panes 1 to 6.
constexpr int kPaneWidths[] = {80, 100, 140, 180, 100, 80};
// Width and drop-down height, in pixels, of the zoom combo that OnToolbarReset puts on the
// toolbar.
constexpr int kZoomComboWidth = 100;
constexpr int kZoomComboDropDownHeight = 200;
// How often a waiting hand-over looks whether the dialog in its way has closed.
constexpr int kHandOverRetryMs = 100;

// keys is in QKeySequence's text form, read as Latin-1.
struct Accelerator {
    const char* keys;
    UINT id;
};

// The viewer's accelerator table: the frame's own keys and those of the view's commands.
constexpr Accelerator kAccelerators[] = {
    {"Home", ID_VIEWER_FIRST_IMAGE},
    {"Left", ID_VIEWER_PREV_IMAGE},
    {"Right", ID_VIEWER_NEXT_IMAGE},
    {"End", ID_VIEWER_LAST_IMAGE},
    {"Ctrl+F", ID_VIEWER_FULL_SCREEN},
    {"Ctrl+O", 57601},
    {"Ctrl+S", 57603},
    {"Ctrl+Z", 57643},
    {"Ctrl+Y", 57644},
    {"Ctrl+Home", 33026},
    {"Ctrl+Left", 33022},
    {"Ctrl+Right", 33023},
    {"Ctrl+End", 33024},
    {"Shift+C", 32888},
    {"Ctrl+C", 57634},
    {"Ctrl+Shift+C", 32889},
};

} // namespace

// The frame deletes itself once a close is accepted. The hand-over retry is single-shot and is
// restarted by ApplyPendingHandOver for as long as the picture stays locked. Command handlers are
// registered here, before LoadFrame builds the bars that use them.
CEditFrameWnd::CEditFrameWnd()
    : m_pFileList(std::make_unique<CFileItemList>()), m_commands(new CCommandActions(this, this))
{
    setObjectName(QStringLiteral("frame-%1").arg(IDR_EDITFRAME));
    setAttribute(Qt::WA_DeleteOnClose);
    m_handOverRetry.setSingleShot(true);
    connect(&m_handOverRetry, &QTimer::timeout, this, &CEditFrameWnd::ApplyPendingHandOver);
    AddHandlers();
}

// The application's viewer pointer is cleared only if it still points at this frame.
CEditFrameWnd::~CEditFrameWnd()
{
    StopAutoPlay();
    theApp.SetWorkspaceMode(0);
    if (theApp.m_pViewerFrame == this)
        theApp.m_pViewerFrame = nullptr;
    if (QWidget* main = theApp.MainWindow(); main && main != this)
        main->show();
    // The view goes before the list, so nothing it does while it ends can reach a freed entry.
    delete m_wndView;
    m_wndView = nullptr;
}

// current is not checked here. LoadFrame and ShowImageAt load an entry only when the index is in
// range.
void CEditFrameWnd::SetFileList(const QStringList& paths, int current)
{
    ClearFileList();
    for (const QString& path : paths) {
        auto item = std::make_unique<CFileItem>();
        item->m_strPath = path;
        m_pFileList->push_back(std::move(item));
    }
    m_nCurrent = current;
}

void CEditFrameWnd::ClearFileList()
{
    m_pFileList->clear();
    m_nCurrent = 0;
}

// A false m_bCloseQuits makes closeEvent open a browser when this viewer was the program's first
// window.
void CEditFrameWnd::CloseToBrowser()
{
    m_bCloseQuits = false;
    close();
}

void CEditFrameWnd::ExitProgram()
{
    // Closing the main window ends the program whether that window is this frame or a browser.
    if (m_pPrevMainWnd == this) {
        // The viewer was the program's first window: closing it ends the program.
        m_bCloseQuits = true;
        if (QWidget* main = theApp.MainWindow())
            main->close();
        return;
    }
    m_bCloseQuits = false;
    // Closing may end this frame once the event loop runs again.
    if (!close())
        return;
    QPointer<QWidget> main = theApp.MainWindow();
    if (main && !qobject_cast<CEditFrameWnd*>(main.data()))
        main->close();
}

// Returns an empty string for any index out of range, including every index when the list is
// empty.
QString CEditFrameWnd::PathAt(int n) const
{
    if (n < 0 || n >= GetCount())
        return QString();
    return (*m_pFileList)[static_cast<std::size_t>(n)]->m_strPath;
}

// Must follow SetFileList, because it loads m_nCurrent. m_pPrevMainWnd is fixed here and later
// decides in closeEvent and ExitProgram whether closing ends the program.
bool CEditFrameWnd::LoadFrame()
{
    // The main window at creation; a viewer opened before any other window is its own.
    m_pPrevMainWnd = theApp.MainWindow() ? theApp.MainWindow() : this;
    theApp.SetWorkspaceMode(1);
    setWindowTitle(LoadStringRes(IDS_VIEWER_TITLE, QStringLiteral("Lumrix Editor")));
    setWindowIcon(QIcon(QStringLiteral(":/res/icons/app-48.png")));
    // The viewer keeps this look whatever the browser's look is.
    ApplyVisualLook(VisualLook::Office2003);

    m_wndView = new CImageEditWnd(this);
    m_viewCommands = std::make_unique<CViewCommands>(*m_wndView);
    AddEffectDialogCommands(*m_wndView);
    m_wndView->setObjectName(DlgItemName(0xE900));
    setCentralWidget(m_wndView);
    // The first picture decodes while the bars are built. The zoom mode is in place before
    // it starts, so that a large picture is first shown from a decode reduced to the window.
    const bool showsEntry = m_nCurrent >= 0 && m_nCurrent < GetCount();
    m_wndView->OnFitWindow();
    if (showsEntry)
        m_wndView->LoadImage(PathAt(m_nCurrent), -1);
    // On failure the caller deletes the frame; CreateViewerFrame does so.
    if (!CreateBars())
        return false;
    AddAccelerators();

    // The combo is set without a signal, and then the zoom-combo command is sent once through the
    // command route.
    SelectZoomItem(FindZoomPreset(ZoomFitWindow));
    m_commands->SendCommand(ID_VIEWER_ZOOM_COMBO);
    if (showsEntry)
        UpdatePositionPane();
    // The workspace is loaded only after the bars exist.
    theApp.PublishFrame(SLOT_VIEWER, this);
    LoadWorkspace();
    return true;
}

bool CEditFrameWnd::CreateBars()
{
    if (!CreateMenuBar(IDR_EDITFRAME, m_commands))
        return false;
    menuBar()->setObjectName(QStringLiteral("menubar-%1").arg(IDW_EDIT_MENUBAR));
    m_wndToolBar = CreateToolBar(IDW_EDIT_TOOLBAR, QStringLiteral("Edit"), IDR_EDITFRAME, m_commands, true);
    if (!m_wndToolBar)
        return false;
    m_wndToolBar->SetSizes({22, 22}, {16, 16});

    CKitStatusBar* status = CreateStatusBar(kIndicators);
    if (!status || status->PaneCount() != kIndicators.size())
        return false;
    // Widths are read at pane - 1, so the first pane in this range takes the first of the six
    // widths; the range must not run past the table.
    for (int pane = kPanePosition; pane <= kPaneZoom; ++pane)
        status->SetPaneWidth(pane, kPaneWidths[pane - 1]);
    for (int pane = kPanePosition; pane <= kPaneProgress; ++pane)
        status->SetPaneStyle(pane, true);
    // A range of -1, as in ShowProgressPane(false), starts the progress pane switched off.
    status->EnablePaneProgressBar(kPaneProgress, -1, false);
    // The sizing texts only set the widths: the view's panes are empty until it has a picture.
    for (int pane : {kPaneFileSize, kPaneImageInfo, kPaneFileDate, kPaneZoom})
        status->SetPaneText(pane, QString());
    return true;
}

// Every navigation command is disabled while auto play runs. On an empty list, "next" is disabled
// because 0 < -1 is false.
void CEditFrameWnd::AddHandlers()
{
    AddCommand(ID_VIEWER_FIRST_IMAGE, [this] { OnFirstImage(); });
    AddUpdateHandler(ID_VIEWER_FIRST_IMAGE, [this](CCmdUI* ui) { ui->Enable(!m_bAutoPlay && GetCount() > 0 && m_nCurrent != 0); });
    AddCommand(ID_VIEWER_PREV_IMAGE, [this] { OnPrevImage(); });
    AddUpdateHandler(ID_VIEWER_PREV_IMAGE, [this](CCmdUI* ui) { ui->Enable(!m_bAutoPlay && GetCount() > 0 && m_nCurrent > 0); });
    AddCommand(ID_VIEWER_NEXT_IMAGE, [this] { OnNextImage(); });
    AddUpdateHandler(ID_VIEWER_NEXT_IMAGE, [this](CCmdUI* ui) { ui->Enable(!m_bAutoPlay && m_nCurrent < GetCount() - 1); });
    AddCommand(ID_VIEWER_LAST_IMAGE, [this] { OnLastImage(); });
    AddUpdateHandler(ID_VIEWER_LAST_IMAGE, [this](CCmdUI* ui) { ui->Enable(!m_bAutoPlay && GetCount() > 0 && m_nCurrent != GetCount() - 1); });
    AddCommand(ID_VIEWER_AUTO_PLAY, [this] { OnAutoPlay(); });
    AddUpdateHandler(ID_VIEWER_AUTO_PLAY, [this](CCmdUI* ui) { ui->SetCheck(m_bAutoPlay ? 1 : 0); });
    AddCommand(ID_VIEWER_FULL_SCREEN, [this] { OnFullScreen(); });
    AddUpdateHandler(ID_VIEWER_FULL_SCREEN, [this](CCmdUI* ui) { ui->SetCheck(m_bFullScreen ? 1 : 0); });
    AddCommand(ID_VIEWER_TOOLBAR, [this] { OnViewToolbar(); });
    AddUpdateHandler(ID_VIEWER_TOOLBAR, [this](CCmdUI* ui) { ui->SetCheck(IsBarVisible(IDW_EDIT_TOOLBAR) ? 1 : 0); });
    // The view's automatic-browsing settings open the same page; the view, first on the route,
    // still turns them off while its worker runs.
    for (UINT id : {ID_VIEWER_OPTIONS, ID_AUTO_PLAY_SETTINGS}) {
        // Only an accepted options page triggers a repaint of the view's viewport.
        AddCommand(id, [this] {
            if (ShowOptions(this, OPTIONS_VIEWER) == IDOK && m_wndView)
                m_wndView->viewport()->update();
        });
    }
    AddCommand(ID_VIEWER_FILE_ASSOCIATIONS, [this] { ShowOptions(this, OPTIONS_FILE_TYPES); });
    AddCommand(ID_VIEWER_PROPERTIES, [this] { OnProperties(); });
    AddUpdateHandler(ID_VIEWER_PROPERTIES, [this](CCmdUI* ui) { ui->Enable(m_nCurrent >= 0 && m_nCurrent < GetCount()); });
}

// The properties are filled into a copy, so the list's entry is left unchanged. A format value of
// 0 or below is stored as 0.
void CEditFrameWnd::OnProperties()
{
    if (m_nCurrent < 0 || m_nCurrent >= GetCount())
        return;
    // The viewer's entries carry their paths; the dialog shows the file as it is now.
    CFileItem item;
    item.CopyFrom(*(*m_pFileList)[static_cast<std::size_t>(m_nCurrent)]);
    item.m_strName = QFileInfo(item.m_strPath).fileName();
    item.m_strType = GetShellTypeName(item.m_strPath);
    item.m_nIcon = GetShellIconIndex(item.m_strPath);
    const int format = GetImageFormatFromFileName(item.m_strPath);
    item.m_nFormat = format > 0 ? static_cast<BYTE>(format) : 0;
    ReadFileItemInfo(item.m_strPath, &item);
    CFilePropertiesDlg dialog(&item, this);
    dialog.exec();
}

void CEditFrameWnd::AddAccelerators()
{
    for (const Accelerator& accelerator : kAccelerators)
        m_commands->AddAccelerator(QKeySequence(QString::fromLatin1(accelerator.keys)), accelerator.id);
}

// The view comes first, so it can handle or disable a command before the frame or the application
// sees it.
std::vector<CCmdTarget*> CEditFrameWnd::CommandRoute()
{
    return {m_wndView, this, &theApp};
}

// Only the edit toolbar is rebuilt. The auto-play button gets a drop-down only when that menu
// resource has a first submenu. Each combo row stores its preset's value as item data, and the
// combo starts on the actual-size row.
void CEditFrameWnd::OnToolbarReset(int toolbarId)
{
    if (toolbarId != IDW_EDIT_TOOLBAR)
        return;
    CKitToolBar* bar = ToolBar(toolbarId);
    if (!bar)
        return;
    if (const std::optional<MenuItem> popup = SubMenu(LoadMenuResource(IDR_AUTO_PLAY_MENU), 0)) {
        QToolButton* button = bar->ReplaceWithMenuButton(
            ID_VIEWER_AUTO_PLAY, popup->items, LoadStringRes(IDS_AUTO_PLAY_BUTTON, QStringLiteral("&Auto Play")));
        button->setObjectName(QStringLiteral("button-%1").arg(ID_VIEWER_AUTO_PLAY));
    }
    QComboBox* combo = bar->ReplaceWithComboButton(ID_VIEWER_ZOOM_COMBO, kZoomComboWidth, kZoomComboDropDownHeight);
    combo->setObjectName(QStringLiteral("button-%1").arg(ID_VIEWER_ZOOM_COMBO));
    for (int row = 0; row < static_cast<int>(g_zoomPresets.size()); ++row)
        combo->addItem(ZoomPresetText(row), g_zoomPresets[row].value);
    // A zoom no row holds is shown as the placeholder: in the rows' colour, not as a hint.
    QPalette palette = combo->palette();
    // When no row holds the current zoom, ShowZoomText shows it as placeholder text; this keeps
    // that text in the same colour as a real row.
    palette.setColor(QPalette::PlaceholderText, palette.color(QPalette::ButtonText));
    combo->setPalette(palette);
    combo->setCurrentIndex(FindZoomPreset(ZoomActualSize));
}

QComboBox* CEditFrameWnd::ZoomCombo() const
{
    return m_wndToolBar ? m_wndToolBar->ComboButton(ID_VIEWER_ZOOM_COMBO) : nullptr;
}

// The signal blocker stops this programmatic change from emitting the combo's change signals. Rows
// out of range, or a missing combo, are ignored.
void CEditFrameWnd::SelectZoomItem(int row)
{
    QComboBox* combo = ZoomCombo();
    if (!combo || row < 0 || row >= combo->count())
        return;
    const QSignalBlocker quiet(combo);
    combo->setCurrentIndex(row);
}

void CEditFrameWnd::ShowZoomText(const QString& text)
{
    QComboBox* combo = ZoomCombo();
    if (!combo)
        return;
    const QSignalBlocker quiet(combo);
    combo->setPlaceholderText(text);
    // Index -1 clears the selection so the placeholder text is shown.
    combo->setCurrentIndex(-1);
}

int CEditFrameWnd::GetZoomComboRow() const
{
    const QComboBox* combo = ZoomCombo();
    return combo ? combo->currentIndex() : -1;
}

void CEditFrameWnd::SendFrameCommand(UINT id)
{
    m_commands->SendCommand(id);
}

// The name is registered on first use, and registered again if it is mapped to a different id.
void CEditFrameWnd::ShowContextMenu(int menuId, const QPoint& screenPos)
{
    const QString name = QStringLiteral("menu-%1").arg(menuId);
    CContextMenuManager& menus = CContextMenuManager::Instance();
    if (menus.MenuId(name) != menuId)
        menus.AddMenu(name, menuId);
    menus.ShowPopupMenu(name, 0, screenPos, m_commands);
}

void CEditFrameWnd::SetPaneText(int pane, const QString& text)
{
    if (StatusBar())
        StatusBar()->SetPaneText(pane, text);
}

// The first call switches the pane's bar on with a range of 100, and m_bProgressPane stops later
// calls from doing it again. ShowProgressPane resets that flag.
void CEditFrameWnd::SetProgressPane(int pane, int percent)
{
    CKitStatusBar* status = StatusBar();
    if (!status)
        return;
    if (!m_bProgressPane) {
        status->EnablePaneProgressBar(pane, 100, false);
        m_bProgressPane = true;
    }
    status->SetPaneProgress(pane, percent);
}

void CEditFrameWnd::ShowProgressPane(bool on)
{
    m_bProgressPane = on;
    if (StatusBar())
        StatusBar()->EnablePaneProgressBar(kPaneProgress, on ? 100 : -1, false);
}

void CEditFrameWnd::UpdatePositionPane()
{
    // Shown 1-based: with m_nCurrent 2 of 5 entries, the text is "3/5".
    SetPaneText(kPanePosition, QStringLiteral("%1/%2").arg(m_nCurrent + 1).arg(GetCount()));
}

// Returns false on an index out of range or a refused save. It returns the load's result
// otherwise, after the index has already moved.
bool CEditFrameWnd::ShowImageAt(int n)
{
    if (!m_wndView || n < 0 || n >= GetCount())
        return false;
    // The user keeps unsaved changes: the picture and the index stay.
    if (!m_wndView->QuerySaveChanges())
        return false;
    // An entry that does not load is shown by its name and the reason, and the index stays on
    // it, so that the keys step on past it.
    m_nCurrent = n;
    const bool started = m_wndView->LoadImage(PathAt(n), -1);
    UpdatePositionPane();
    return started;
}

// An insert at or before the current entry shifts the index so the same entry stays current. For
// example, with current 2, an insert at 2 makes it 3. Positions past the end are clamped to an
// append.
void CEditFrameWnd::InsertEntry(int n, std::unique_ptr<CFileItem> item)
{
    n = std::clamp(n, 0, GetCount());
    m_pFileList->insert(m_pFileList->begin() + n, std::move(item));
    if (n <= m_nCurrent)
        ++m_nCurrent;
    UpdatePositionPane();
}

// Removing an entry before the current one shifts the index down. Removing the current last entry
// moves to the new last one. Otherwise the next entry slides into the current place. For example,
// with 5 entries and current 4, removing 4 gives current 3; removing the only entry gives -1,
// which is raised to 0.
void CEditFrameWnd::RemoveEntry(int n)
{
    if (n < 0 || n >= GetCount())
        return;
    m_pFileList->erase(m_pFileList->begin() + n);
    if (n < m_nCurrent || m_nCurrent >= GetCount())
        --m_nCurrent;
    m_nCurrent = std::max(m_nCurrent, 0);
    UpdatePositionPane();
}

// Stepping to the entry already shown returns false without reloading it.
bool CEditFrameWnd::StepTo(int target)
{
    if (GetCount() == 0 || target < 0 || target >= GetCount() || target == m_nCurrent)
        return false;
    return ShowImageAt(target);
}

void CEditFrameWnd::OnFirstImage()
{
    StepTo(0);
}

void CEditFrameWnd::OnPrevImage()
{
    if (m_nCurrent > 0)
        StepTo(m_nCurrent - 1);
}

void CEditFrameWnd::OnNextImage()
{
    if (m_nCurrent < GetCount() - 1)
        StepTo(m_nCurrent + 1);
}

void CEditFrameWnd::OnLastImage()
{
    StepTo(GetCount() - 1);
}

void CEditFrameWnd::OnAutoPlay()
{
    if (m_bAutoPlay) {
        StopAutoPlay();
        return;
    }
    m_bAutoPlay = true;
    ArmAutoPlayTimer();
}

// 0 seconds becomes a 1 ms interval; any other value is converted to milliseconds, so 3 gives
// 3000.
void CEditFrameWnd::ArmAutoPlayTimer()
{
    const DWORD seconds = theApp.m_env.m_nAutoBrowseSeconds;
    SetTimer(this, AUTO_PLAY_TIMER, seconds == 0 ? 1 : seconds * 1000);
}

void CEditFrameWnd::StopAutoPlay()
{
    KillTimer(this, AUTO_PLAY_TIMER);
    m_bAutoPlay = false;
}

// Play stops on reaching the last entry. While the picture is locked, the timer keeps running, so
// the next tick tries again.
void CEditFrameWnd::OnTimer(UINT id)
{
    if (id != AUTO_PLAY_TIMER)
        return;
    if (m_nCurrent >= GetCount() - 1) {
        StopAutoPlay();
        return;
    }
    // A dialog previewing on the view or a running operation owns the picture: the tick waits.
    if (IsPictureLocked())
        return;
    // The timer is stopped during the step so no tick arrives while the picture loads or the save
    // question is open.
    KillTimer(this, AUTO_PLAY_TIMER);
    // A picture that does not load is passed over as the keys pass it. Cancel on the question
    // about unsaved changes keeps the picture, and ends the play there.
    const int next = m_nCurrent + 1;
    ShowImageAt(next);
    // The index stays put only when ShowImageAt refused before moving it. A failed load still
    // moves the index, so play goes on.
    if (m_nCurrent != next) {
        StopAutoPlay();
        return;
    }
    // The timer is re-armed only while play is still on.
    if (m_bAutoPlay)
        ArmAutoPlayTimer();
}

// Entering full screen saves the normal geometry, the window state without full screen, and each
// bar's own visibility flag; all of these are restored on leaving. The geometry is set back only
// when the saved state was neither maximized nor minimized.
void CEditFrameWnd::OnFullScreen()
{
    if (!m_bFullScreen) {
        m_wpNormal.geometry = normalGeometry().isValid() ? normalGeometry() : geometry();
        m_wpNormal.state = windowState() & ~Qt::WindowFullScreen;
        m_wpNormal.menuBar = menuBar()->isVisibleTo(this);
        m_wpNormal.toolBar = m_wndToolBar && m_wndToolBar->isVisibleTo(this);
        m_wpNormal.statusBar = StatusBar() && StatusBar()->isVisibleTo(this);
        if (StatusBar())
            StatusBar()->hide();
        if (m_wndToolBar)
            m_wndToolBar->hide();
        menuBar()->hide();
        if (const QScreen* screen = this->screen())
            m_rcFullScreen = screen->geometry();
        m_bFullScreen = true;
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowFullScreen);
        return;
    }
    m_bFullScreen = false;
    if (StatusBar())
        StatusBar()->setVisible(m_wpNormal.statusBar);
    if (m_wndToolBar)
        m_wndToolBar->setVisible(m_wpNormal.toolBar);
    menuBar()->setVisible(m_wpNormal.menuBar);
    setWindowState(m_wpNormal.state);
    if (!(m_wpNormal.state & (Qt::WindowMaximized | Qt::WindowMinimized)))
        setGeometry(m_wpNormal.geometry);
}

void CEditFrameWnd::OnViewToolbar()
{
    if (m_wndToolBar)
        m_wndToolBar->setVisible(!m_wndToolBar->isVisibleTo(this));
}

// Any application-modal widget counts, not only dialogs belonging to this frame.
bool CEditFrameWnd::IsPictureLocked() const
{
    return QApplication::activeModalWidget() || (m_wndView && (m_wndView->IsBusy() || m_wndView->IsSaving()));
}

// Returns 1 once a path is accepted, even if applying it has to wait, and 0 when there is no path
// to take.
long CEditFrameWnd::OnUpdateImageFile()
{
    QString path;
    if (!theApp.GetHandedOverPath(path) || path.isEmpty())
        return 0;
    // The newest path wins; it is applied as soon as nothing holds the picture.
    m_pendingHandOver = path;
    ApplyPendingHandOver();
    return 1;
}

// While the picture is locked, the single-shot timer polls every 100 ms. The pending path is
// cleared before it is applied, so a later call does not apply it again.
void CEditFrameWnd::ApplyPendingHandOver()
{
    if (m_pendingHandOver.isEmpty())
        return;
    if (IsPictureLocked()) {
        if (!m_handOverRetry.isActive())
            m_handOverRetry.start(kHandOverRetryMs);
        return;
    }
    const QString path = std::exchange(m_pendingHandOver, QString());
    const ViewerFileList list = BuildViewerFileList(path);
    ReplaceFileList(list.paths, list.current);
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

bool CEditFrameWnd::ReplaceFileList(const QStringList& paths, int current)
{
    // The save question is asked before the old list is replaced, so a refusal leaves both the
    // list and the index unchanged.
    if (!m_wndView || current < 0 || current >= paths.size() || !m_wndView->QuerySaveChanges())
        return false;
    SetFileList(paths, current);
    return ShowImageAt(current);
}

bool CEditFrameWnd::event(QEvent* event)
{
    if (event->type() == CWndMessageEvent::Type()) {
        auto* message = static_cast<CWndMessageEvent*>(event);
        if (message->message == WM_TIMER) {
            OnTimer(static_cast<UINT>(message->wParam));
            return true;
        }
        if (message->message == UpdateImageFileMessageId()) {
            // The handler's return value becomes the message's result, which the sender sees.
            message->result = OnUpdateImageFile();
            return true;
        }
    }
    return CDockFrame::event(event);
}

void CEditFrameWnd::keyPressEvent(QKeyEvent* event)
{
    // Escape leaves full screen and is still passed on to the base class.
    if (m_bFullScreen && event->key() == Qt::Key_Escape)
        OnFullScreen();
    CDockFrame::keyPressEvent(event);
}

// Focus that reaches the frame is passed on to the view, so keys reach it first.
void CEditFrameWnd::focusInEvent(QFocusEvent* event)
{
    CDockFrame::focusInEvent(event);
    if (m_wndView)
        m_wndView->setFocus();
}

void CEditFrameWnd::closeEvent(QCloseEvent* event)
{
    // A refused save keeps the window open and sets m_bCloseQuits.
    if (m_wndView && !m_wndView->QuerySaveChanges()) {
        m_bCloseQuits = true;
        event->ignore();
        return;
    }
    StopAutoPlay();
    // The layout goes to the viewer's section before the browser's section is chosen.
    SaveWorkspace();
    const bool firstWindow = m_pPrevMainWnd == this;
    // A first window closed without quitting opens a browser on the first entry's folder and makes
    // it the main window; if no browser is created, the frame just closes. A later viewer hands
    // the main role back to the window that held it before.
    if (firstWindow && !m_bCloseQuits) {
        theApp.SetWorkspaceMode(0);
        const auto createBrowser = g_launchers.createBrowser;
        if (QWidget* browser = createBrowser ? createBrowser(FolderPart(PathAt(0))) : nullptr) {
            theApp.SetMainWindow(browser);
            hide();
            browser->show();
            browser->raise();
        }
    } else if (!firstWindow && m_pPrevMainWnd) {
        theApp.SetMainWindow(m_pPrevMainWnd);
    }
    QMainWindow::closeEvent(event);
}

QWidget* CreateViewerFrame(const QStringList& paths, int current)
{
    // An open viewer is reused: its list is replaced, subject to the save question, and no new
    // frame is made.
    if (auto* open = qobject_cast<CEditFrameWnd*>(theApp.m_pViewerFrame.data())) {
        open->ReplaceFileList(paths, current);
        open->show();
        open->raise();
        return open;
    }
    auto* frame = new CEditFrameWnd;
    frame->SetFileList(paths, current);
    // The pointer is published before LoadFrame and cleared again if loading fails. The window
    // that was main before is hidden once the new frame takes over.
    theApp.m_pViewerFrame = frame;
    if (!frame->LoadFrame()) {
        theApp.m_pViewerFrame = nullptr;
        delete frame;
        return nullptr;
    }
    QWidget* previous = theApp.MainWindow();
    theApp.SetMainWindow(frame);
    if (previous && previous != frame)
        previous->hide();
    frame->show();
    return frame;
}

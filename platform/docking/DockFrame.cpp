/*
 * A main window that builds its menu bar and toolbars from resources, finds toolbars and panes
 * among its direct children by id, and keeps its layout plus two toolbar options in the shared
 * workspace. LoadWorkspace applies the options before restoring the layout and falls back to a
 * first-use placement, and each close event saves everything again. Derived frames hook in through
 * the virtuals for popups, toolbar context menus and toolbar resets.
 */
#include "platform/docking/DockFrame.h"

#include "platform/docking/DockPane.h"
#include "platform/docking/KitStatusBar.h"
#include "platform/docking/KitToolBar.h"
#include "platform/docking/ToolbarCustomizeDlg.h"
#include "platform/docking/Workspace.h"

#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

namespace {
// Workspace value names of the two toolbar options.
const QString kToolTipsValue = QStringLiteral("ToolbarToolTips");
const QString kLargeIconsValue = QStringLiteral("ToolbarLargeIcons");
} // namespace

CDockFrame::CDockFrame(QWidget* parent) : QMainWindow(parent)
{
    setDockNestingEnabled(true);
    setDockOptions(AnimatedDocks | AllowNestedDocks | AllowTabbedDocks);
}

CDockFrame::~CDockFrame() = default;

bool CDockFrame::CreateMenuBar(int menuId, CCommandActions* actions)
{
    const MenuResource menu = LoadMenuResource(menuId);
    if (!menu.valid)
        return false;
    QMenuBar* bar = menuBar();
    // Clearing first makes a second call replace the menus instead of appending to them.
    bar->clear();
    FillMenuBar(bar, menu, actions);
    // Only top-level menus are handed on here; HookPopups descends into their submenus itself.
    for (QAction* action : bar->actions())
        if (QMenu* popup = action->menu())
            HookPopups(popup);
    return true;
}

void CDockFrame::HookPopups(QMenu* menu)
{
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // The close is queued with a zero-delay timer, so it runs after the popup has shown
        // instead of inside its aboutToShow signal.
        if (!OnShowPopupMenu(menu))
            QTimer::singleShot(0, menu, &QMenu::close);
    });
    for (QAction* action : menu->actions())
        if (QMenu* sub = action->menu())
            HookPopups(sub);
}

CKitToolBar* CDockFrame::CreateToolBar(int id, const QString& title, int resourceId,
                                       CCommandActions* actions, bool locked)
{
    auto* bar = new CKitToolBar(id, title, this);
    // On a failed load the bar is deleted before it is added anywhere, and the caller gets null.
    if (!bar->LoadToolBar(resourceId, actions, locked)) {
        delete bar;
        return nullptr;
    }
    // The new bar takes the frame's current options so it matches the toolbars already there.
    bar->SetLargeImages(m_largeIcons);
    bar->SetToolTipsShown(m_toolTips);
    addToolBar(Qt::TopToolBarArea, bar);
    OnToolbarReset(id);
    return bar;
}

CKitStatusBar* CDockFrame::CreateStatusBar(const QList<int>& indicators)
{
    auto* bar = new CKitStatusBar(this);
    bar->SetIndicators(indicators);
    setStatusBar(bar);
    m_statusBar = bar;
    return bar;
}

void CDockFrame::AddPane(CDockPane* pane, Qt::DockWidgetArea area)
{
    addDockWidget(area, pane);
}

void CDockFrame::DockPaneBelow(CDockPane* lower, CDockPane* upper)
{
    // splitDockWidget(upper, lower, Qt::Vertical) places the second widget under the first, in the
    // first one's area.
    splitDockWidget(upper, lower, Qt::Vertical);
}

CKitToolBar* CDockFrame::ToolBar(int id) const
{
    for (CKitToolBar* bar : ToolBars())
        if (bar->Id() == id)
            return bar;
    return nullptr;
}

QList<CKitToolBar*> CDockFrame::ToolBars() const
{
    // Direct children only: CreateToolBar parents every toolbar to the frame.
    return findChildren<CKitToolBar*>(QString(), Qt::FindDirectChildrenOnly);
}

CDockPane* CDockFrame::Pane(int id) const
{
    for (CDockPane* pane : findChildren<CDockPane*>(QString(), Qt::FindDirectChildrenOnly))
        if (pane->Id() == id)
            return pane;
    return nullptr;
}

bool CDockFrame::IsBarVisible(int id) const
{
    // Toolbars are searched before panes, so when an id names both, the toolbar wins;
    // isVisibleTo(this) ignores whether the frame itself is shown.
    if (CKitToolBar* bar = ToolBar(id))
        return bar->isVisibleTo(this);
    if (CDockPane* pane = Pane(id))
        return pane->isVisibleTo(this);
    return false;
}

void CDockFrame::ShowBar(int id, bool show)
{
    if (CKitToolBar* bar = ToolBar(id))
        bar->setVisible(show);
    else if (CDockPane* pane = Pane(id))
        pane->setVisible(show);
}

bool CDockFrame::SaveWorkspace()
{
    CWorkspace& workspace = CWorkspace::Instance();
    // && short-circuits, so a failed first write skips the second; the layout is saved regardless,
    // and the result is true only when every write succeeded.
    const bool options = workspace.WriteInt(kToolTipsValue, m_toolTips ? 1 : 0) &&
                         workspace.WriteInt(kLargeIconsValue, m_largeIcons ? 1 : 0);
    return workspace.SaveState(*this) && options;
}

bool CDockFrame::LoadWorkspace()
{
    CWorkspace& workspace = CWorkspace::Instance();
    // Without stored values tooltips are on and large icons off; the options are applied before
    // the layout is restored.
    m_toolTips = workspace.GetInt(kToolTipsValue, 1) != 0;
    m_largeIcons = workspace.GetInt(kLargeIconsValue, 0) != 0;
    ApplyToolbarOptions();
    if (workspace.LoadState(*this))
        return true;
    // No stored layout: false is returned after the first-use placement.
    PlaceForFirstUse();
    return false;
}

void CDockFrame::PlaceForFirstUse()
{
    // As a new window without a stored placement: three quarters of the screen, centred.
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // For an available area of 1920x1040 the frame becomes 1440x780, its centre on the area's
        // centre.
        const QSize size = area.size() * 3 / 4;
        setGeometry(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
    }
    QList<QDockWidget*> panes;
    QList<int> widths, heights;
    for (CDockPane* pane : findChildren<CDockPane*>(QString(), Qt::FindDirectChildrenOnly)) {
        panes.append(pane);
        widths.append(pane->sizeHint().width());
        heights.append(pane->sizeHint().height());
    }
    // Each pane is sized to its sizeHint, which a CDockPane reports as its initial size.
    resizeDocks(panes, widths, Qt::Horizontal);
    resizeDocks(panes, heights, Qt::Vertical);
}

void CDockFrame::ShowCustomizeDialog()
{
    // True only while the modal dialog runs; IsCustomizeMode reports it.
    m_customizing = true;
    CToolbarCustomizeDlg dialog(this);
    dialog.exec();
    m_customizing = false;
}

void CDockFrame::ResetToolBar(int toolbarId)
{
    CKitToolBar* bar = ToolBar(toolbarId);
    if (!bar)
        return;
    bar->RestoreButtons();
    // The frame is told after the buttons are restored, the same as for a freshly loaded toolbar.
    OnToolbarReset(toolbarId);
}

void CDockFrame::SetToolTipsShown(bool show)
{
    m_toolTips = show;
    ApplyToolbarOptions();
}

void CDockFrame::SetLargeIcons(bool large)
{
    m_largeIcons = large;
    ApplyToolbarOptions();
}

void CDockFrame::ApplyToolbarOptions()
{
    // Every direct child toolbar gets both options, so toggling one option re-applies the other
    // too.
    for (CKitToolBar* bar : ToolBars()) {
        bar->SetLargeImages(m_largeIcons);
        bar->SetToolTipsShown(m_toolTips);
    }
}

QMenu* CDockFrame::OnToolbarContextMenu()
{
    // By default no toolbar context menu.
    return nullptr;
}

bool CDockFrame::OnShowPopupMenu(QMenu*)
{
    return true;
}

void CDockFrame::OnToolbarReset(int)
{
}

QMenu* CDockFrame::createPopupMenu()
{
    // Qt's own popup menu is replaced by the virtual hook; null shows nothing.
    return OnToolbarContextMenu();
}

void CDockFrame::closeEvent(QCloseEvent* event)
{
    // The workspace is saved on each close event, before the base class handles it.
    SaveWorkspace();
    QMainWindow::closeEvent(event);
}

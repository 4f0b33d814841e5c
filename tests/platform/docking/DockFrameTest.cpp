/*
 * Builds CDockFrame windows against a RecordingTarget and checks that menus, toolbars, status bar
 * panes, saved workspace layouts, the customize dialog and the bar context menu are made from
 * resources and tied to commands. The target takes every command id from 1 to 0xFFFF. It records
 * the ids it runs and answers update requests from a table the test fills, so a test sets a state,
 * triggers an update and then reads the widget. TestFrame records toolbar resets and counts
 * popup-menu requests.
 */
#include "platform/docking/DockFrame.h"

#include "platform/docking/DockPane.h"
#include "platform/docking/KitStatusBar.h"
#include "platform/docking/KitToolBar.h"
#include "platform/docking/ToolbarCustomizeDlg.h"
#include "platform/docking/Workspace.h"
#include "platform/framework/CommandActions.h"
#include "res/FrameResources.h"
#include "res/StringTable.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

namespace {

constexpr int kToolbarId = 0xE800;
// The button ids the toolbar resource is expected to yield, in order. The replacement tests
// compare against them to show that replacing a button keeps its place.
const QList<int> kToolbarButtons{32905, 32906, 32907, 32908, 32978, 32910, 57607, 57664, 33030};

struct CommandState {
    bool enabled = true;
    int check = 0;
};

// Handles every command; its states come from a table the test fills.
class RecordingTarget : public CCmdTarget {
public:
    RecordingTarget()
    {
        // Covers the whole id range, so any triggered action lands in ran.
        AddCommandRange(1, 0xFFFF, [this](UINT id) { ran.append(int(id)); });
        AddUpdateRange(1, 0xFFFF, [this](CCmdUI* ui) {
            // Ids the test never set get a default CommandState: enabled and unchecked.
            const CommandState state = states.value(int(ui->m_nID));
            ui->Enable(state.enabled);
            ui->SetCheck(state.check);
        });
    }

    QHash<int, CommandState> states;
    QList<int> ran;
};

class TestFrame : public CDockFrame {
public:
    QList<int> resets;
    int popupsAsked = 0;

protected:
    // Records each reset. In the tests a reset happens once when the bar is created and again on
    // each ResetToolBar.
    void OnToolbarReset(int id) override { resets.append(id); }
    bool OnShowPopupMenu(QMenu*) override
    {
        ++popupsAsked;
        return true;
    }
};

class DockFrameTest : public ::testing::Test {
protected:
    // Resources are loaded once for the suite, before any frame builds its bars from them.
    static void SetUpTestSuite() { InitFrameResources(); }

    // The first menu of the bar that shows the action, searched depth first.
    static QMenu* MenuOf(const QWidget* within, QAction* action)
    {
        for (QAction* entry : within->actions()) {
            QMenu* sub = entry->menu();
            if (!sub)
                continue;
            if (sub->actions().contains(action))
                return sub;
            if (QMenu* deeper = MenuOf(sub, action))
                return deeper;
        }
        return nullptr;
    }

    RecordingTarget target;
};

TEST_F(DockFrameTest, MenusShareOneActionPerCommandAndAskBeforeShowing)
{
    TestFrame frame;
    CCommandActions actions(&target, &frame);
    ASSERT_TRUE(frame.CreateMenuBar(128, &actions));
    // The menu is expected to hold this same QAction: MenuOf looks it up by pointer, not by text.
    QAction* view = actions.Action(32843);
    EXPECT_EQ(CommandIdOf(view), 32843);
    EXPECT_EQ(view->text(), QStringLiteral("查看/编辑..."));
    QMenu* file = MenuOf(frame.menuBar(), view);
    ASSERT_NE(file, nullptr);

    target.states[32843].enabled = false;
    // Emitting aboutToShow stands in for opening the menu. It must refresh the action from the
    // target and ask the frame once.
    emit file->aboutToShow();
    EXPECT_FALSE(view->isEnabled());
    EXPECT_EQ(frame.popupsAsked, 1);

    target.states[32843] = {true, 1};
    emit file->aboutToShow();
    EXPECT_TRUE(view->isEnabled());
    EXPECT_TRUE(view->isChecked());
    view->trigger();
    EXPECT_EQ(target.ran, QList<int>{32843});
}

TEST_F(DockFrameTest, ToolbarComesFromItsResourceAndTakesReplacements)
{
    TestFrame frame;
    CCommandActions actions(&target, &frame);
    // The last argument true makes the bar locked. Building the bar counts as its first reset.
    CKitToolBar* bar = frame.CreateToolBar(kToolbarId, QStringLiteral("T"), 128, &actions, true);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->IsLocked());
    EXPECT_EQ(bar->ButtonIds(), kToolbarButtons);
    EXPECT_EQ(frame.resets, QList<int>{kToolbarId});
    EXPECT_EQ(bar->ImageSize(), QSize(24, 24));

    const std::optional<MenuItem> popup = SubMenu(LoadMenuResource(216), 0);
    ASSERT_TRUE(popup);
    // The replacement takes its dropdown from the first submenu of menu resource 216. The button's
    // default action is the command's shared action, so clicking it runs that command.
    QToolButton* button = bar->ReplaceWithMenuButton(32910, popup->items, QStringLiteral("Show"));
    EXPECT_EQ(bar->ButtonIds(), kToolbarButtons);
    ASSERT_NE(button->menu(), nullptr);
    EXPECT_EQ(button->menu()->actions().size(), 2);
    button->defaultAction()->trigger();
    EXPECT_EQ(target.ran, QList<int>{32910});
    EXPECT_EQ(button->defaultAction(), actions.Action(32910));

    target.states[32905].enabled = false;
    actions.UpdateActions();
    EXPECT_FALSE(bar->ButtonAction(32905)->isEnabled());

    QComboBox* combo = bar->ReplaceWithComboButton(32907, 100, 200);
    combo->addItems({QStringLiteral("100 %"), QStringLiteral("50 %")});
    EXPECT_EQ(bar->ComboButton(32907), combo);
    EXPECT_EQ(bar->ButtonIds(), kToolbarButtons);
    // Choosing an item in the combo runs the command of the button it replaced.
    emit combo->activated(1);
    EXPECT_EQ(target.ran, (QList<int>{32910, 32907}));
    target.states[32907].enabled = false;
    actions.UpdateActions();
    EXPECT_FALSE(combo->isEnabled());

    // A reset brings back plain buttons: the combo is gone and the menu button loses its menu,
    // while the ids stay in the same order.
    frame.ResetToolBar(kToolbarId);
    EXPECT_EQ(bar->ButtonIds(), kToolbarButtons);
    EXPECT_EQ(bar->ComboButton(32907), nullptr);
    EXPECT_EQ(frame.resets.size(), 2);
    auto* plain = qobject_cast<QToolButton*>(bar->ButtonWidget(32910));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->menu(), nullptr);
}

TEST_F(DockFrameTest, WorkspaceKeepsLayoutPerSection)
{
    // The toolbar's CCommandActions is made on the heap with the frame as its second argument,
    // since it must live as long as the frame.
    auto build = [this](TestFrame& frame) {
        frame.CreateToolBar(kToolbarId, QStringLiteral("T"), 128, new CCommandActions(&target, &frame), true);
        frame.setCentralWidget(new QWidget);
        frame.AddPane(new CDockPane(1, QStringLiteral("One"), &frame), Qt::LeftDockWidgetArea);
        frame.AddPane(new CDockPane(2, QStringLiteral("Two"), &frame), Qt::BottomDockWidgetArea);
    };
    CWorkspace& workspace = CWorkspace::Instance();
    // Layouts are kept per registry base. The first frame saves a hidden pane 2 and large icons
    // under one base.
    workspace.SetRegistryBase(QStringLiteral("Browser_chs"));
    {
        TestFrame first;
        build(first);
        first.ShowBar(2, false);
        first.SetLargeIcons(true);
        ASSERT_TRUE(first.SaveWorkspace());
    }
    workspace.SetRegistryBase(QStringLiteral("Editor_chs"));
    {
        TestFrame other;
        build(other);
        // Nothing was saved under this base, so loading fails and the defaults stay: the pane
        // shown, small icons.
        EXPECT_FALSE(other.LoadWorkspace());
        EXPECT_TRUE(other.IsBarVisible(2));
        EXPECT_FALSE(other.LargeIcons());
    }
    workspace.SetRegistryBase(QStringLiteral("Browser_chs"));
    TestFrame again;
    build(again);
    EXPECT_TRUE(again.LoadWorkspace());
    EXPECT_TRUE(again.IsBarVisible(1));
    EXPECT_FALSE(again.IsBarVisible(2));
    EXPECT_TRUE(again.LargeIcons());
    // With large icons the bar is expected to show 36x36 icons, larger than the 24x24 images it
    // was built from.
    EXPECT_EQ(again.ToolBar(kToolbarId)->iconSize(), QSize(36, 36));
}

TEST_F(DockFrameTest, StatusBarPanesFollowTheirIndicators)
{
    TestFrame frame;
    // Pane positions follow this list, so 61208 at position 3 maps to index 3, and an id not in
    // the list maps to -1.
    CKitStatusBar* status = frame.CreateStatusBar({0, 128, 61207, 61208, 61209, ID_INDICATOR_CAPS,
                                                   ID_INDICATOR_NUM, ID_INDICATOR_SCRL});
    ASSERT_EQ(status->PaneCount(), 8);
    EXPECT_EQ(status->PaneText(2), LoadStringRes(61207));
    EXPECT_EQ(status->CommandToIndex(61208), 3);
    EXPECT_EQ(status->CommandToIndex(4242), -1);
    // Panes 5 to 7 hold the three lock-key indicators in order. Each must show text only while its
    // key is on.
    for (int pane = 5; pane < 8; ++pane)
        EXPECT_EQ(status->PaneText(pane).isEmpty(), !IsLockKeyOn(ID_INDICATOR_CAPS + pane - 5));

    status->SetPaneWidth(1, 100);
    EXPECT_EQ(status->PaneWidth(1), 100);
    status->SetPaneText(3, QStringLiteral("640x480x24 jpg"));
    EXPECT_EQ(status->PaneText(3), QStringLiteral("640x480x24 jpg"));
    // An index past the last pane must be ignored without failing.
    status->SetPaneText(99, QStringLiteral("ignored"));

    status->EnablePaneProgressBar(4, 100, false);
    status->SetPaneProgress(4, 42);
    EXPECT_EQ(status->PaneProgress(4), 42);
    // A range of -1 removes the progress bar and brings back the pane's own text.
    status->EnablePaneProgressBar(4, -1, false);
    EXPECT_FALSE(status->HasPaneProgressBar(4));
    EXPECT_EQ(status->PaneText(4), LoadStringRes(61209));
}

TEST_F(DockFrameTest, CustomizeDialogListsMenusAndTogglesToolbars)
{
    TestFrame frame;
    CCommandActions actions(&target, &frame);
    ASSERT_TRUE(frame.CreateMenuBar(128, &actions));
    frame.CreateToolBar(kToolbarId, QStringLiteral("T"), 128, &actions, true);
    CToolbarCustomizeDlg dialog(&frame);

    const int menus = static_cast<int>(frame.menuBar()->actions().size());
    // One category per menu of the bar, plus one more. Selecting that last row lists every
    // command.
    ASSERT_EQ(dialog.Categories()->count(), menus + 1);
    dialog.Categories()->setCurrentRow(menus);
    QStringList all;
    for (int i = 0; i < dialog.Commands()->count(); ++i)
        all.append(dialog.Commands()->item(i)->text());
    EXPECT_TRUE(all.contains(QStringLiteral("查看/编辑...")));
    EXPECT_TRUE(all.contains(QStringLiteral("Office 2003")));
    // The list must name each command once, even when it appears in several menus or on the
    // toolbar.
    EXPECT_EQ(all.size(), QSet<QString>(all.begin(), all.end()).size());

    ASSERT_EQ(dialog.ToolbarList()->count(), 1);
    EXPECT_EQ(dialog.ToolbarList()->item(0)->checkState(), Qt::Checked);
    // Unchecking the toolbar's row hides the bar at once.
    dialog.ToolbarList()->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(frame.IsBarVisible(kToolbarId));
}

TEST_F(DockFrameTest, BarContextMenuComesFromTheFrame)
{
    class MenuFrame : public CDockFrame {
    protected:
        QMenu* OnToolbarContextMenu() override { return new QMenu(QStringLiteral("bars")); }
    };
    MenuFrame frame;
    // The frame hands over the menu returned by OnToolbarContextMenu, and the unique_ptr deletes
    // it. A frame without the override returns null.
    std::unique_ptr<QMenu> menu(frame.createPopupMenu());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("bars"));

    CDockFrame plain;
    EXPECT_EQ(plain.createPopupMenu(), nullptr);
}

} // namespace

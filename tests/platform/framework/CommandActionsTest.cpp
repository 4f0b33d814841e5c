/*
 * Checks that CCommandActions keeps QActions in step with a command target's handlers. A watched
 * menu's aboutToShow refreshes enabled and checked state from the update handlers. Triggering an
 * action, pressing its accelerator or calling SendCommand asks the update handler again at that
 * moment, so the command runs only if it is enabled then, whatever state the action last showed.
 */
#include "platform/framework/CommandActions.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QWidget>

namespace {

// Acts as both the window and the command target. Command 1 counts saves and is enabled only while
// canSave is set. Ids 10 to 14 form a radio group: choosing one stores its id in look, and the
// update marks as checked the action whose id equals look.
struct Frame : QWidget, CCmdTarget {
    int saved = 0;
    bool canSave = false;
    int look = 0;
    Frame()
    {
        AddCommand(1, [this] { ++saved; });
        AddUpdateHandler(1, [this](CCmdUI* ui) { ui->Enable(canSave); });
        AddCommandRange(10, 14, [this](UINT id) { look = static_cast<int>(id); });
        AddUpdateRange(10, 14, [this](CCmdUI* ui) { ui->SetRadio(static_cast<int>(ui->m_nID) == look); });
    }
};

TEST(CommandActionsTest, MenusShowTheRouteState)
{
    Frame frame;
    CCommandActions commands(&frame, &frame);
    QMenu menu;
    QMenu* sub = menu.addMenu("Look");
    menu.addAction(commands.Action(1));
    menu.addAction(commands.Action(2));   // no handler anywhere
    sub->addAction(commands.Action(12));
    commands.WatchMenu(&menu);
    frame.look = 12;

    // Emitting the signal by hand stands in for opening the menu, and it also reaches the action
    // in the submenu.
    emit menu.aboutToShow();
    EXPECT_FALSE(commands.Action(1)->isEnabled());
    EXPECT_FALSE(commands.Action(2)->isEnabled());
    EXPECT_TRUE(commands.Action(12)->isChecked());

    frame.canSave = true;
    frame.look = 11;
    emit menu.aboutToShow();
    EXPECT_TRUE(commands.Action(1)->isEnabled());
    EXPECT_FALSE(commands.Action(12)->isChecked());
}

TEST(CommandActionsTest, ActionsAndAcceleratorsRecheckBeforeRunning)
{
    Frame frame;
    CCommandActions commands(&frame, &frame);
    commands.SetText(1, "&Save");
    commands.AddAccelerator(QKeySequence(Qt::CTRL | Qt::Key_S), 1);
    // The accelerator's native text is appended to the action text after a tab.
    EXPECT_EQ(commands.Action(1)->text(), "&Save\t" + QKeySequence(Qt::CTRL | Qt::Key_S).toString(QKeySequence::NativeText));

    frame.canSave = true;
    commands.UpdateActions();   // drawn enabled ...
    frame.canSave = false;      // ... but disabled by the time it is chosen
    commands.Action(1)->trigger();
    // The trigger ran the update handler again, found the command disabled and dropped it, even
    // though the action was drawn enabled.
    EXPECT_EQ(frame.saved, 0);
    EXPECT_FALSE(commands.SendCommand(1));

    frame.canSave = true;
    commands.Action(1)->setEnabled(false);   // drawn disabled, enabled now: the accelerator runs
    frame.show();
    QApplication::setActiveWindow(&frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    // The accelerator checks the handler, not the stale disabled action, so it saves once; with
    // canSave cleared, the next press does nothing.
    QTest::keyClick(&frame, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(frame.saved, 1);
    frame.canSave = false;
    QTest::keyClick(&frame, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(frame.saved, 1);
    frame.canSave = true;
    EXPECT_TRUE(commands.SendCommand(1));
    EXPECT_EQ(frame.saved, 2);
}

} // namespace

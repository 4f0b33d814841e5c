#pragma once
// Binds a window's menus, toolbars and accelerators to command ids: one QAction per id, all
// running through the command route that starts at `root` (usually the frame).
//
//     m_commands = new CCommandActions(this, this);          // the frame is root and window
//     QAction* save = m_commands->Action(ID_FILE_SAVE);
//     m_commands->SetText(ID_FILE_SAVE, LoadStringRes(IDS_SAVE));
//     fileMenu->addAction(save);
//     toolBar->addAction(save);
//     m_commands->WatchMenu(fileMenu);                       // states set before it opens
//     m_commands->AddAccelerator(QKeySequence("Ctrl+S"), ID_FILE_SAVE);
//
// A triggered action, an accelerator and SendCommand all go through ExecuteCommand, which
// checks the state again just before running. Menus are updated when they are about to
// open; toolbar buttons by a short timer while the window is visible. Accelerators work
// whatever the action's last drawn state (they are separate shortcuts, not the action's),
// and their keys are shown in the menu after a tab.

#include "platform/framework/core/CmdTarget.h"

#include <QObject>

#include <map>

class QAction;
class QKeySequence;
class QMenu;
class QTimer;
class QWidget;

class CCommandActions : public QObject {
public:
    // `window` parents the actions and holds the accelerators; both must outlive nothing
    // here: the object is a child of `window`.
    CCommandActions(CCmdTarget* root, QWidget* window);

    // The action of `id`, made on first request.
    QAction* Action(UINT id);
    // Sets the action's text (with "&" mnemonics), keeping the accelerator shown after it.
    void SetText(UINT id, const QString& text);
    void AddAccelerator(const QKeySequence& keys, UINT id);
    // Updates the menu's command actions (and those of its sub-menus) before it opens.
    void WatchMenu(QMenu* menu);

    // Asks the route for the state of every action and applies it.
    void UpdateActions();
    // Runs a command as if chosen from a menu; true when it ran.
    bool SendCommand(UINT id);

    // Milliseconds between toolbar updates.
    static constexpr int kIdleUpdateMs = 250;

private:
    void Apply(QAction* action, const CCmdUI& ui);
    void UpdateMenu(QMenu* menu);

    CCmdTarget* m_root;
    QWidget* m_window;
    QTimer* m_idleTimer;
    std::map<UINT, QAction*> m_actions;
    std::map<UINT, QString> m_texts;
    std::map<UINT, QString> m_accelerators;   // shown text per id
};

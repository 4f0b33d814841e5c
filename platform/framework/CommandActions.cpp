/*
 * Keeps one QAction per command id and sends every trigger, from an action or an accelerator,
 * through ExecuteCommand from the root. Actions are made by Action on first request and kept in
 * m_actions; texts and accelerator key names are stored per id, so SetText can append the key
 * after a tab whichever of the two is set first. States come from UpdateCmdUI: UpdateMenu walks a
 * menu when it is about to show, and the idle timer runs UpdateActions over every action while the
 * window is visible.
 */
#include "platform/framework/CommandActions.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

namespace {
// A dynamic property that marks an action as one of these commands; UpdateMenu skips actions
// without it.
constexpr const char* kIdProperty = "lx_command_id";
}

CCommandActions::CCommandActions(CCmdTarget* root, QWidget* window)
    : QObject(window), m_root(root), m_window(window), m_idleTimer(new QTimer(this))
{
    connect(m_idleTimer, &QTimer::timeout, this, [this] {
        // Skipped while the window is hidden, so no state queries run for it then.
        if (m_window->isVisible())
            UpdateActions();
    });
    m_idleTimer->start(kIdleUpdateMs);
}

QAction* CCommandActions::Action(UINT id)
{
    if (const auto it = m_actions.find(id); it != m_actions.end())
        return it->second;
    auto* action = new QAction(m_window);
    action->setProperty(kIdProperty, id);
    connect(action, &QAction::triggered, this, [this, id] { SendCommand(id); });
    m_actions[id] = action;
    return action;
}

void CCommandActions::SetText(UINT id, const QString& text)
{
    m_texts[id] = text;
    const auto accel = m_accelerators.find(id);
    // The key goes after a tab, which Qt menus draw in their shortcut column.
    const QString shown = accel == m_accelerators.end() ? text : text + QLatin1Char('\t') + accel->second;
    QAction* action = Action(id);
    // Unchanged text is not set again, since Apply may bring the same text on every timer tick.
    if (action->text() != shown)
        action->setText(shown);
}

void CCommandActions::AddAccelerator(const QKeySequence& keys, UINT id)
{
    auto* shortcut = new QShortcut(keys, m_window);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, id] { SendCommand(id); });
    // Only the first accelerator of an id is shown, though every one added works; SetText with the
    // stored text, empty when none was set yet, refreshes the shown text.
    if (!m_accelerators.count(id)) {
        m_accelerators[id] = keys.toString(QKeySequence::NativeText);
        SetText(id, m_texts[id]);
    }
}

void CCommandActions::WatchMenu(QMenu* menu)
{
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenu(menu); });
}

void CCommandActions::UpdateMenu(QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu())
            UpdateMenu(sub);
        const QVariant id = action->property(kIdProperty);
        if (id.isValid())
            Apply(action, UpdateCmdUI(m_root, id.toUInt()));
    }
}

void CCommandActions::UpdateActions()
{
    for (const auto& [id, action] : m_actions)
        Apply(action, UpdateCmdUI(m_root, id));
}

void CCommandActions::Apply(QAction* action, const CCmdUI& ui)
{
    // A state left unset counts as enabled; a check state is applied only when given, and makes
    // the action checkable from then on.
    action->setEnabled(ui.m_enabled.value_or(true));
    if (ui.m_check) {
        action->setCheckable(true);
        action->setChecked(*ui.m_check != 0);
    }
    if (ui.m_text)
        SetText(ui.m_nID, *ui.m_text);
}

bool CCommandActions::SendCommand(UINT id)
{
    return ExecuteCommand(m_root, id);
}

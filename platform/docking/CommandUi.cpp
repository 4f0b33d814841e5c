/*
 * Builds menus and menu bars from menu resource items, turning each command item into the one
 * shared action of its id. CommandAction sets an action up only the first time it meets it,
 * marking it with an id property, and every later call returns it unchanged. FillMenu adds a
 * menu's items, recursing into popups, and then hands the menu to the action set to watch. Images
 * live in one process-wide table keyed by id, and prompts and tips are cut from the id's string
 * resource.
 */
#include "platform/docking/CommandUi.h"

#include "platform/framework/CommandActions.h"
#include "res/StringTable.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QMenuBar>

namespace {

// Dynamic property that both marks an action as already set up and holds its command id for
// CommandIdOf.
constexpr const char* kCommandProperty = "lxDockingCommand";

// A function-local static, made on first use, so it cannot be touched before it is constructed.
QHash<int, QIcon>& ImageCollection()
{
    static QHash<int, QIcon> images;
    return images;
}

} // namespace

QAction* CommandAction(CCommandActions* actions, int id, const QString& text)
{
    QAction* action = actions->Action(static_cast<UINT>(id));
    // Set up by an earlier call: returning here keeps the first text, so a later menu with other
    // text does not rename the command.
    if (action->property(kCommandProperty).isValid())
        return action;
    action->setProperty(kCommandProperty, id);
    actions->SetText(static_cast<UINT>(id), text);
    const QIcon icon = CommandImages::Get(id);
    if (!icon.isNull())
        action->setIcon(icon);
    action->setStatusTip(CommandPrompt(id));
    const QString tip = CommandTip(id);
    if (!tip.isEmpty())
        action->setToolTip(tip);
    return action;
}

int CommandIdOf(const QAction* action)
{
    // toInt gives 0 for an action without the property, so null and foreign actions both yield 0.
    return action ? action->property(kCommandProperty).toInt() : 0;
}

void AddMenuItems(QMenu* menu, const QList<MenuItem>& items, CCommandActions* actions)
{
    for (const MenuItem& item : items) {
        switch (item.kind) {
        case MenuItem::Separator:
            menu->addSeparator();
            break;
        case MenuItem::Command:
            menu->addAction(CommandAction(actions, item.id, item.text));
            break;
        case MenuItem::Popup:
            // Going through FillMenu rather than AddMenuItems gets each nested popup watched as
            // well.
            FillMenu(menu->addMenu(item.text), item.items, actions);
            break;
        }
    }
}

void FillMenu(QMenu* menu, const QList<MenuItem>& items, CCommandActions* actions)
{
    AddMenuItems(menu, items, actions);
    actions->WatchMenu(menu);
}

void FillMenuBar(QMenuBar* bar, const MenuResource& menu, CCommandActions* actions)
{
    for (const MenuItem& item : menu.items) {
        // Top-level separators are skipped; only popups and commands go on the bar.
        if (item.kind == MenuItem::Popup)
            FillMenu(bar->addMenu(item.text), item.items, actions);
        else if (item.kind == MenuItem::Command)
            bar->addAction(CommandAction(actions, item.id, item.text));
    }
}

void CommandImages::Set(int id, const QIcon& icon)
{
    ImageCollection().insert(id, icon);
}

QIcon CommandImages::Get(int id)
{
    return ImageCollection().value(id);
}

QString CommandPrompt(int id)
{
    // The text before the first newline, for example "Open\nOpen a file" gives "Open"; without a
    // newline, the whole string.
    return LoadStringRes(static_cast<UINT>(id)).section(u'\n', 0, 0);
}

QString CommandTip(int id)
{
    const QString text = LoadStringRes(static_cast<UINT>(id));
    const qsizetype newline = text.indexOf(u'\n');
    // The text after the first newline, for example "Open a file"; without a newline the whole
    // string, so the tip equals the prompt.
    return newline < 0 ? text : text.mid(newline + 1);
}

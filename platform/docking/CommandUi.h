#pragma once

#include "platform/docking/MenuResource.h"

#include <QIcon>
#include <QString>

class CCommandActions;
class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// Fills a menu from a resource tree with the window's command actions (one per id, so a
// menu item and a toolbar button of one command share their state). An item's text is the
// first text a menu gives its command. Every popup asks the command route for its items'
// states just before it opens.
void FillMenu(QMenu* menu, const QList<MenuItem>& items, CCommandActions* actions);
// Adds the items to a menu that is already watched (used to refill a popup as it opens).
void AddMenuItems(QMenu* menu, const QList<MenuItem>& items, CCommandActions* actions);
void FillMenuBar(QMenuBar* bar, const MenuResource& menu, CCommandActions* actions);
// The command action of `id` with its text, image, prompt and tooltip set.
QAction* CommandAction(CCommandActions* actions, int id, const QString& text);
// The command id an action stands for; 0 for other actions.
int CommandIdOf(const QAction* action);

// The command image collection: the images commands show in menus and on toolbar buttons.
namespace CommandImages {
void Set(int id, const QIcon& icon);
QIcon Get(int id);
} // namespace CommandImages

// The status-bar prompt and the tooltip of a command: the string of the command's number holds
// "prompt\ntip"; the tip is the prompt when there is no second line.
QString CommandPrompt(int id);
QString CommandTip(int id);

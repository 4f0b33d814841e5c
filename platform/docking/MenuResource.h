#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <QString>

// A menu resource: the tree of popups, commands and separators that a menu bar, a context menu
// or a toolbar's drop-down shows. Kept as text under res/menus/<id>.menu:
//
//   # comment
//   POPUP<TAB>文件(&F)
//   <id><TAB>查看/编辑(&E)...\tCtrl+E
//   SEPARATOR
//   END
//
// Leading blanks are ignored; texts are taken as they stand.
struct MenuItem {
    enum Kind { Command, Separator, Popup };
    Kind kind = Command;
    int id = 0;
    QString text;
    QList<MenuItem> items;   // a popup's entries
};

struct MenuResource {
    QList<MenuItem> items;
    bool valid = false;
};

MenuResource ParseMenuResource(const QString& text);
// Reads ":/res/menus/<id>.menu"; invalid when there is no such resource or it does not parse.
MenuResource LoadMenuResource(int id);

// The popup at a position of the top level (the framework's GetSubMenu); none when absent.
std::optional<MenuItem> SubMenu(const MenuResource& menu, int index);
// Whether a command appears anywhere in the tree.
bool MenuContainsCommand(const QList<MenuItem>& items, int id);

// A toolbar resource: button size and the commands of its buttons with their images, kept as
// text under res/toolbars/<id>.toolbar:
//
//   SIZE<TAB>24<TAB>24
//   <id><TAB><image resource path>
//   SEPARATOR
struct ToolbarButtonDef {
    int id = 0;          // 0 for a separator
    QString image;
};

struct ToolbarResource {
    int buttonWidth = 16, buttonHeight = 15;
    QList<ToolbarButtonDef> buttons;
    bool valid = false;
};

ToolbarResource ParseToolbarResource(const QString& text);
ToolbarResource LoadToolbarResource(int id);

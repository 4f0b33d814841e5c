/*
 * Keeps a name-to-menu-id table in one shared instance and shows a popup of a named menu, building
 * a fresh menu on each call.
 */
#include "platform/docking/ContextMenuManager.h"

#include <QMenu>

CContextMenuManager& CContextMenuManager::Instance()
{
    static CContextMenuManager manager;
    return manager;
}

bool CContextMenuManager::AddMenu(const QString& name, int menuId)
{
    // Only ids whose resource loads are registered; a repeated name replaces its earlier id.
    if (!LoadMenuResource(menuId).valid)
        return false;
    m_menus.insert(name, menuId);
    return true;
}

int CContextMenuManager::MenuId(const QString& name) const
{
    // An unknown name gives 0.
    return m_menus.value(name, 0);
}

bool CContextMenuManager::ShowPopupMenu(const QString& name, int index, const QPoint& screenPos,
                                        CCommandActions* actions)
{
    const MenuResource menu = LoadMenuResource(MenuId(name));
    const std::optional<MenuItem> popup = SubMenu(menu, index);
    if (!popup)
        return false;
    // exec blocks until the menu closes, and the menu is then destroyed with the stack frame.
    QMenu shown;
    FillMenu(&shown, popup->items, actions);
    shown.exec(screenPos);
    return true;
}

#pragma once

#include "platform/docking/CommandUi.h"

#include <QHash>
#include <QPoint>

// Context menus registered by name, so any window can show one without knowing its resource.
class CContextMenuManager {
public:
    static CContextMenuManager& Instance();

    bool AddMenu(const QString& name, int menuId);
    int MenuId(const QString& name) const;
    // Shows popup `index` of the named menu at a screen point with the window's command
    // actions. False when the name or the popup is unknown.
    bool ShowPopupMenu(const QString& name, int index, const QPoint& screenPos, CCommandActions* actions);

private:
    QHash<QString, int> m_menus;
};

#pragma once

#include "platform/docking/CommandUi.h"

#include <QMainWindow>

class CCommandActions;
class CDockPane;
class CKitStatusBar;
class CKitToolBar;

// The docking kit's frame: a menu bar from a menu resource, toolbars from toolbar resources, a
// status bar of indicator panes and docking panes, with a layout kept in the workspace.
class CDockFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CDockFrame(QWidget* parent = nullptr);
    ~CDockFrame() override;

    bool CreateMenuBar(int menuId, CCommandActions* actions);
    // Loads a toolbar resource into a new toolbar docked at the top and tells the frame, as a
    // freshly loaded toolbar does, through OnToolbarReset. Null on failure.
    CKitToolBar* CreateToolBar(int id, const QString& title, int resourceId,
                               CCommandActions* actions, bool locked);
    CKitStatusBar* CreateStatusBar(const QList<int>& indicators);
    void AddPane(CDockPane* pane, Qt::DockWidgetArea area);
    // Puts `lower` under `upper`, sharing upper's dock area.
    void DockPaneBelow(CDockPane* lower, CDockPane* upper);

    CKitStatusBar* StatusBar() const { return m_statusBar; }
    CKitToolBar* ToolBar(int id) const;
    QList<CKitToolBar*> ToolBars() const;
    CDockPane* Pane(int id) const;

    // A toolbar or pane by its id, shown or hidden; the menu toggles use these.
    bool IsBarVisible(int id) const;
    void ShowBar(int id, bool show);

    // Layout in the workspace section in use. Without a stored layout the frame takes three
    // quarters of the screen and its panes their initial sizes.
    bool SaveWorkspace();
    bool LoadWorkspace();

    // Toolbar customisation.
    void ShowCustomizeDialog();
    bool IsCustomizeMode() const { return m_customizing; }
    void ResetToolBar(int toolbarId);
    bool ToolTipsShown() const { return m_toolTips; }
    void SetToolTipsShown(bool show);
    bool LargeIcons() const { return m_largeIcons; }
    void SetLargeIcons(bool large);

    // Right click on a bar or the menu bar: OnToolbarContextMenu's menu.
    QMenu* createPopupMenu() override;

protected:
    // Right click on a bar: the menu to show, or null for none.
    virtual QMenu* OnToolbarContextMenu();
    // A popup of the menu bar is about to show; false keeps it closed.
    virtual bool OnShowPopupMenu(QMenu* popup);
    // A toolbar was loaded or reset to its resource: the frame may replace buttons now.
    virtual void OnToolbarReset(int toolbarId);

    void closeEvent(QCloseEvent* event) override;

private:
    void HookPopups(QMenu* menu);
    void PlaceForFirstUse();
    void ApplyToolbarOptions();

    CKitStatusBar* m_statusBar = nullptr;
    bool m_customizing = false;
    bool m_toolTips = true;
    bool m_largeIcons = false;
};

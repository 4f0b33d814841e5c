#pragma once

#include <QDialog>

class CDockFrame;
class QCheckBox;
class QListWidget;
class QLabel;

// String ids of the customisation dialog (res/strings/docking.tsv).
enum DockingStringId {
    IDS_CUSTOMIZE_CAPTION = 45000,
    IDS_CUSTOMIZE_COMMANDS = 45001,
    IDS_CUSTOMIZE_TOOLBARS = 45002,
    IDS_CUSTOMIZE_OPTIONS = 45003,
    IDS_CUSTOMIZE_CATEGORIES = 45004,
    IDS_CUSTOMIZE_COMMAND_LIST = 45005,
    IDS_CUSTOMIZE_RESET = 45006,
    IDS_CUSTOMIZE_RESET_ASK = 45007,
    IDS_CUSTOMIZE_TOOLTIPS = 45008,
    IDS_CUSTOMIZE_LARGE_ICONS = 45009,
    IDS_CUSTOMIZE_CLOSE = 45010,
    IDS_CUSTOMIZE_ALL_COMMANDS = 45011,
    IDS_CUSTOMIZE_DESCRIPTION = 45012,
};

// The kit's toolbar-customisation dialog: the commands of the frame's menus by category, the
// toolbars to show, hide or reset, and the toolbar options.
class CToolbarCustomizeDlg : public QDialog {
    Q_OBJECT
public:
    explicit CToolbarCustomizeDlg(CDockFrame* frame);

    QListWidget* Categories() const { return m_categories; }
    QListWidget* Commands() const { return m_commands; }
    QListWidget* ToolbarList() const { return m_toolbars; }

private:
    QWidget* CreateCommandsPage();
    QWidget* CreateToolbarsPage();
    QWidget* CreateOptionsPage();
    void ShowCategory(int row);
    void ResetSelectedToolbar();

    CDockFrame* m_frame;
    QListWidget* m_categories = nullptr;
    QListWidget* m_commands = nullptr;
    QLabel* m_description = nullptr;
    QListWidget* m_toolbars = nullptr;
};

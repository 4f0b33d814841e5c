/*
 * Builds a three-page dialog over a CDockFrame, reading its menu bar and toolbars when the pages
 * are made and passing each change to the frame at once rather than on closing. The Commands page
 * lists one category per top-level menu plus a final all-commands row, and ShowCategory fills the
 * command list from the matching menus. Toolbar check boxes show or hide bars, Reset asks before
 * restoring a bar's buttons, and the option check boxes call the frame's setters. Close only
 * rejects the dialog, as there is nothing left to apply.
 */
#include "platform/docking/ToolbarCustomizeDlg.h"

#include "platform/docking/DockFrame.h"
#include "platform/docking/KitToolBar.h"
#include "platform/framework/PlainMessageBox.h"
#include "res/StringTable.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A menu text as a list shows it: no mnemonic marker, no accelerator column.
QString PlainText(QString text)
{
    // Keeps the first tab column only: "Open(&O)\tCtrl+O" becomes "Open(&O)".
    text = text.section(u'\t', 0, 0);
    // Drops a mnemonic in parentheses, so "Open(&O)" becomes "Open"; the next line then drops bare
    // markers, so "&File" becomes "File".
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    text.remove(u'&');
    return text;
}

// The command actions of a menu tree, in menu order, each command once.
void CollectCommands(const QMenu* menu, QList<QAction*>& into)
{
    for (QAction* action : menu->actions()) {
        // Submenus are followed recursively, entries without a command id are skipped, and the
        // contains check keeps a command once even when it sits in several menus.
        if (QMenu* sub = action->menu())
            CollectCommands(sub, into);
        else if (CommandIdOf(action) && !into.contains(action))
            into.append(action);
    }
}

// Item data role holding a command id or toolbar id, kept clear of Qt::UserRole.
constexpr int kIdRole = Qt::UserRole + 1;

} // namespace

CToolbarCustomizeDlg::CToolbarCustomizeDlg(CDockFrame* frame) : QDialog(frame), m_frame(frame)
{
    setObjectName(QStringLiteral("customize-dialog"));
    setWindowTitle(LoadStringRes(IDS_CUSTOMIZE_CAPTION));
    auto* tabs = new QTabWidget(this);
    tabs->addTab(CreateCommandsPage(), LoadStringRes(IDS_CUSTOMIZE_COMMANDS));
    tabs->addTab(CreateToolbarsPage(), LoadStringRes(IDS_CUSTOMIZE_TOOLBARS));
    tabs->addTab(CreateOptionsPage(), LoadStringRes(IDS_CUSTOMIZE_OPTIONS));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(LoadStringRes(IDS_CUSTOMIZE_CLOSE), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
    resize(480, 360);
}

QWidget* CToolbarCustomizeDlg::CreateCommandsPage()
{
    auto* page = new QWidget;
    m_categories = new QListWidget(page);
    m_commands = new QListWidget(page);
    m_description = new QLabel(page);
    m_description->setWordWrap(true);
    if (QMenuBar* bar = m_frame->menuBar()) {
        // Only actions that carry a menu become categories, the same test ShowCategory uses, so
        // row n matches the n-th menu.
        for (QAction* action : bar->actions())
            if (action->menu())
                m_categories->addItem(PlainText(action->text()));
    }
    // The last row always stands for all commands.
    m_categories->addItem(LoadStringRes(IDS_CUSTOMIZE_ALL_COMMANDS));
    connect(m_categories, &QListWidget::currentRowChanged, this, &CToolbarCustomizeDlg::ShowCategory);
    connect(m_commands, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // Clearing the list passes a null item, which blanks the description.
        m_description->setText(item ? CommandPrompt(item->data(kIdRole).toInt()) : QString());
    });

    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(LoadStringRes(IDS_CUSTOMIZE_CATEGORIES), page));
    left->addWidget(m_categories);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(LoadStringRes(IDS_CUSTOMIZE_COMMAND_LIST), page));
    right->addWidget(m_commands);
    lists->addLayout(left, 1);
    lists->addLayout(right, 2);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(lists);
    layout->addWidget(new QLabel(LoadStringRes(IDS_CUSTOMIZE_DESCRIPTION), page));
    layout->addWidget(m_description);
    // Set after the connections, so ShowCategory fills the command list for the first category.
    m_categories->setCurrentRow(0);
    return page;
}

void CToolbarCustomizeDlg::ShowCategory(int row)
{
    m_commands->clear();
    QList<QAction*> commands;
    const QList<QAction*> menus = m_frame->menuBar()->actions();
    int category = 0;
    for (QAction* action : menus) {
        QMenu* menu = action->menu();
        if (!menu)
            continue;
        // The category count rises only for menus, matching the rows built in CreateCommandsPage.
        // The last row collects every menu into one list, where CollectCommands' check removes
        // duplicates across menus.
        if (row == category || row == m_categories->count() - 1)
            CollectCommands(menu, commands);
        ++category;
    }
    for (QAction* command : commands) {
        auto* item = new QListWidgetItem(command->icon(), PlainText(command->text()), m_commands);
        item->setData(kIdRole, CommandIdOf(command));
    }
}

QWidget* CToolbarCustomizeDlg::CreateToolbarsPage()
{
    auto* page = new QWidget;
    m_toolbars = new QListWidget(page);
    for (CKitToolBar* bar : m_frame->ToolBars()) {
        auto* item = new QListWidgetItem(bar->windowTitle(), m_toolbars);
        item->setData(kIdRole, bar->Id());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Check states are set before itemChanged is connected, so filling the list calls no
        // ShowBar.
        item->setCheckState(m_frame->IsBarVisible(bar->Id()) ? Qt::Checked : Qt::Unchecked);
    }
    connect(m_toolbars, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // Each check change shows or hides the bar at once.
        m_frame->ShowBar(item->data(kIdRole).toInt(), item->checkState() == Qt::Checked);
    });
    auto* reset = new QPushButton(LoadStringRes(IDS_CUSTOMIZE_RESET), page);
    reset->setObjectName(QStringLiteral("reset"));
    connect(reset, &QPushButton::clicked, this, &CToolbarCustomizeDlg::ResetSelectedToolbar);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(m_toolbars, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(reset);
    side->addStretch();
    layout->addLayout(side);
    if (m_toolbars->count())
        m_toolbars->setCurrentRow(0);
    return page;
}

void CToolbarCustomizeDlg::ResetSelectedToolbar()
{
    QListWidgetItem* item = m_toolbars->currentItem();
    if (!item)
        return;
    // Only Yes goes on; No, or closing the box, leaves the toolbar unchanged.
    if (CPlainMessageBox::Show(this, QMessageBox::Question, windowTitle(), LoadStringRes(IDS_CUSTOMIZE_RESET_ASK),
                               QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    m_frame->ResetToolBar(item->data(kIdRole).toInt());
}

QWidget* CToolbarCustomizeDlg::CreateOptionsPage()
{
    auto* page = new QWidget;
    auto* tips = new QCheckBox(LoadStringRes(IDS_CUSTOMIZE_TOOLTIPS), page);
    // Each box is set before its signal is connected, so the starting value calls no setter.
    tips->setChecked(m_frame->ToolTipsShown());
    connect(tips, &QCheckBox::toggled, m_frame, &CDockFrame::SetToolTipsShown);
    auto* large = new QCheckBox(LoadStringRes(IDS_CUSTOMIZE_LARGE_ICONS), page);
    large->setChecked(m_frame->LargeIcons());
    connect(large, &QCheckBox::toggled, m_frame, &CDockFrame::SetLargeIcons);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(tips);
    layout->addWidget(large);
    layout->addStretch();
    return page;
}

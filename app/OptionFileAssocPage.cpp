/*
 * Lists the program's file-type entries in a three-column checkable list and, on OK, hands each
 * row's check state to the shell-integration code. OnInitDialog fills the list from
 * g_fileAssocEntries, so the constructor builds only the empty tree and the Select all and Select
 * none buttons. Those buttons flip check states and leave the registrations untouched.
 */
#include "app/OptionFileAssocPage.h"

#include "appcore/ShellIntegration.h"
#include "res/StringTable.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

enum {
    IDS_PAGE_FILE_TYPES = 22704,
    IDS_COLUMN_FORMAT = 22740,
    IDS_COLUMN_DESCRIPTION = 22741,
    IDS_COLUMN_EXTENSIONS = 22742,
    IDS_SELECT_ALL = 22743,
    IDS_SELECT_NONE = 22744,
};

} // namespace

COptionFileAssocPage::COptionFileAssocPage(QWidget* parent)
    : CPropertyPage(IDD, LoadStringRes(IDS_PAGE_FILE_TYPES), parent)
{
    m_wndList = new QTreeWidget(this);
    m_wndList->setObjectName(DlgItemName(IDC_TYPE_LIST));
    m_wndList->setRootIsDecorated(false);
    m_wndList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_wndList->setIconSize(QSize(16, 16));
    auto* all = new QPushButton(LoadStringRes(IDS_SELECT_ALL), this);
    all->setObjectName(DlgItemName(IDC_SELECT_ALL));
    auto* none = new QPushButton(LoadStringRes(IDS_SELECT_NONE), this);
    none->setObjectName(DlgItemName(IDC_SELECT_NONE));
    connect(all, &QPushButton::clicked, this, [this] { CheckAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { CheckAll(false); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(all);
    buttons->addWidget(none);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_wndList);
    layout->addLayout(buttons);
}

BOOL COptionFileAssocPage::OnInitDialog()
{
    FindFileAssocIconIndexes();
    m_wndList->setColumnCount(3);
    m_wndList->setHeaderLabels({LoadStringRes(IDS_COLUMN_FORMAT), LoadStringRes(IDS_COLUMN_DESCRIPTION),
                                LoadStringRes(IDS_COLUMN_EXTENSIONS)});
    const int widths[] = {100, 200, 100};
    for (int column = 0; column < 3; ++column)
        m_wndList->setColumnWidth(column, widths[column]);
    // The list is cleared first, so a second call to OnInitDialog rebuilds the rows instead of
    // appending a duplicate set.
    m_wndList->clear();
    for (int row = 0; row < kFileAssocEntryCount; ++row) {
        const FileAssocEntry& entry = g_fileAssocEntries[row];
        auto* item = new QTreeWidgetItem(m_wndList, {QString::fromLatin1(entry.szName),
                                                      QString::fromLatin1(entry.szDescription),
                                                      QString::fromLatin1(entry.szExtensions)});
        item->setIcon(0, FileTypeIcon(entry.nIconIndex));
        // The entry's index is stored on the item, and OnOK reads it back to choose the entry to
        // apply rather than relying on the item's position in the list.
        item->setData(0, Qt::UserRole, row);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Checked as the desktop sees it, so a type the user gave to another program since shows
        // unchecked.
        item->setCheckState(0, IsFileAssocEntryInEffect(row) ? Qt::Checked : Qt::Unchecked);
    }
    return TRUE;
}

void COptionFileAssocPage::CheckAll(bool on)
{
    // Only the check boxes change here; nothing is registered or unregistered until OnOK.
    for (int i = 0; i < m_wndList->topLevelItemCount(); ++i)
        m_wndList->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

void COptionFileAssocPage::OnOK()
{
    // Every row is applied, whether it changed or not. A row that was in effect and is still
    // checked is applied again with TRUE, and any unchecked row is applied with FALSE.
    for (int i = 0; i < m_wndList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_wndList->topLevelItem(i);
        ApplyFileAssocEntry(item->data(0, Qt::UserRole).toInt(), item->checkState(0) == Qt::Checked ? TRUE : FALSE);
    }
}

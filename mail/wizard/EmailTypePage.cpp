/*
 * First wizard page: chooses between the system mail client and an own SMTP account, and manages
 * the stored accounts. m_listAccounts owns the accounts, the combo box keeps a raw pointer to each
 * as item data, and g_emailWizardData.pAccount points at the one in use, or is null for the system
 * client. Create, edit and delete change the list, the box and the store together and save at
 * once, while the box's index signal keeps pAccount on the shown item when the own server is
 * chosen.
 */
#include "mail/wizard/EmailTypePage.h"

#include "mail/wizard/EmailAccountDlg.h"
#include "mail/wizard/EmailWizard.h"
#include "mail/wizard/MailResource.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/PlainMessageBox.h"
#include "res/StringTable.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString AccountText(const EmailAccount& account)
{
    return QStringLiteral("%1\t(%2)").arg(account.m_strName, account.m_strAddress);
}

template <class Widget>
Widget* Named(Widget* widget, int id)
{
    widget->setObjectName(DlgItemName(id));
    return widget;
}

} // namespace

CEmailTypePage::CEmailTypePage(QWidget* parent) : QWizardPage(parent)
{
    setObjectName(DialogName(IDD_EMAIL_TYPE));
    m_radioSystem = Named(new QRadioButton(LoadStringRes(IDS_EMAIL_USE_SYSTEM_CLIENT), this), IDC_EMAIL_SYSTEM_CLIENT);
    m_radioOwn = Named(new QRadioButton(LoadStringRes(IDS_EMAIL_USE_OWN_SERVER), this), IDC_EMAIL_OWN_SERVER);
    m_wndAccounts = Named(new QComboBox(this), IDC_EMAIL_ACCOUNTS);
    m_btnCreate = Named(new QPushButton(LoadStringRes(IDS_EMAIL_CREATE), this), IDC_EMAIL_CREATE);
    m_btnEdit = Named(new QPushButton(LoadStringRes(IDS_EMAIL_EDIT), this), IDC_EMAIL_EDIT);
    m_btnDelete = Named(new QPushButton(LoadStringRes(IDS_EMAIL_DELETE), this), IDC_EMAIL_DELETE);

    auto* accountRow = new QGridLayout;
    accountRow->setContentsMargins(24, 0, 0, 0);
    accountRow->addWidget(new QLabel(LoadStringRes(IDS_EMAIL_ACCOUNT_LABEL), this), 0, 0);
    accountRow->addWidget(m_wndAccounts, 0, 1, 1, 3);
    accountRow->addWidget(m_btnCreate, 1, 1);
    accountRow->addWidget(m_btnEdit, 1, 2);
    accountRow->addWidget(m_btnDelete, 1, 3);
    accountRow->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_radioSystem);
    layout->addWidget(m_radioOwn);
    layout->addLayout(accountRow);
    layout->addStretch();

    connect(m_radioSystem, &QRadioButton::clicked, this, &CEmailTypePage::OnUseSystemClient);
    connect(m_radioOwn, &QRadioButton::clicked, this, &CEmailTypePage::OnUseOwnServer);
    connect(m_btnCreate, &QPushButton::clicked, this, &CEmailTypePage::OnCreateAccount);
    connect(m_btnEdit, &QPushButton::clicked, this, &CEmailTypePage::OnEditAccount);
    connect(m_btnDelete, &QPushButton::clicked, this, &CEmailTypePage::OnDeleteAccount);
    // The account used is always the one the box shows (also after creating or deleting one).
    connect(m_wndAccounts, &QComboBox::currentIndexChanged, this, [this] {
        // The radio check keeps pAccount null when the box changes while the system client is
        // chosen.
        if (m_radioOwn->isChecked())
            TakeAccountInUse();
    });
}

CEmailTypePage::~CEmailTypePage()
{
    // The record must not point at accounts that are about to go.
    g_emailWizardData.pAccount = nullptr;
}

void CEmailTypePage::initializePage()
{
    if (!m_bInitialized) {
        m_bInitialized = true;
        OnInitDialog();
    }
}

bool CEmailTypePage::validatePage()
{
    return OnWizardNext() == 0;
}

void CEmailTypePage::OnInitDialog()
{
    if (!LoadStoredAccounts(m_listAccounts))
        CPlainMessageBox::Show(this, QMessageBox::Warning, LoadStringRes(IDS_APP_TITLE), LoadStringRes(IDS_ACCOUNTS_UNREADABLE));
    // The item data is the account's address as an integer, which AccountAt turns back, so an item
    // stays valid only while its unique_ptr is in m_listAccounts.
    for (const auto& account : m_listAccounts)
        m_wndAccounts->addItem(AccountText(*account), QVariant::fromValue(reinterpret_cast<quintptr>(account.get())));
    // The first account is shown when there is any; -1 leaves an empty box with no selection.
    m_wndAccounts->setCurrentIndex(m_wndAccounts->count() > 0 ? 0 : -1);
    m_radioSystem->setChecked(true);
    EnableAccountControls(false);
    // The page opens with the system client chosen, so no account is in use.
    g_emailWizardData.pAccount = nullptr;
}

int CEmailTypePage::OnWizardNext()
{
    // With the own server chosen but no account, the system mail client is used.
    return 0;
}

EmailAccount* CEmailTypePage::AccountAt(int index) const
{
    // An out-of-range index, including the -1 of an empty box, gives null.
    if (index < 0 || index >= m_wndAccounts->count())
        return nullptr;
    return reinterpret_cast<EmailAccount*>(m_wndAccounts->itemData(index).value<quintptr>());
}

void CEmailTypePage::TakeAccountInUse()
{
    // An empty box gives null here, which the send page takes as the system mail client.
    g_emailWizardData.pAccount = AccountAt(m_wndAccounts->currentIndex());
}

void CEmailTypePage::OnUseSystemClient()
{
    EnableAccountControls(false);
    g_emailWizardData.pAccount = nullptr;
}

void CEmailTypePage::OnUseOwnServer()
{
    EnableAccountControls(true);
    TakeAccountInUse();
}

void CEmailTypePage::EnableAccountControls(bool enable)
{
    for (QWidget* control : {static_cast<QWidget*>(m_wndAccounts), static_cast<QWidget*>(m_btnCreate),
                             static_cast<QWidget*>(m_btnEdit), static_cast<QWidget*>(m_btnDelete)})
        control->setEnabled(enable);
}

bool CEmailTypePage::IsDuplicateAccount(const EmailAccount& account) const
{
    for (const auto& held : m_listAccounts) {
        // Sameness is judged by name and address through IsSameAccount.
        if (IsSameAccount(*held, account.m_strName, account.m_strAddress))
            return true;
    }
    return false;
}

void CEmailTypePage::SaveAccounts()
{
    // A failed save leaves the accounts in memory unchanged; only the message tells of it.
    if (!SaveStoredAccounts(m_listAccounts))
        CPlainMessageBox::Show(this, QMessageBox::Warning, LoadStringRes(IDS_APP_TITLE), LoadStringRes(IDS_ACCOUNTS_NOT_SAVED));
}

void CEmailTypePage::OnCreateAccount()
{
    CEmailAccountDlg dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    auto account = std::make_unique<EmailAccount>(dlg.m_account);
    // A duplicate is dropped without a message and nothing is saved.
    if (IsDuplicateAccount(*account))
        return;
    // Plain login is recorded only when the account authenticates and its box was ticked.
    SetAllowsPlainLogin(*account, dlg.m_account.m_bAuthenticate && dlg.m_bAllowPlainLogin);
    m_wndAccounts->addItem(AccountText(*account), QVariant::fromValue(reinterpret_cast<quintptr>(account.get())));
    // Selecting the new item fires the index signal, which makes it the account in use when the
    // own server is chosen.
    m_wndAccounts->setCurrentIndex(m_wndAccounts->count() - 1);
    // The pointer held by the box stays valid across the move, since only the unique_ptr moves,
    // not the account.
    m_listAccounts.push_back(std::move(account));
    SaveAccounts();
}

void CEmailTypePage::OnEditAccount()
{
    const int index = m_wndAccounts->currentIndex();
    EmailAccount* account = AccountAt(index);
    if (!account)
        return;
    CEmailAccountDlg dlg(this);
    dlg.m_account = *account;
    dlg.m_bAllowPlainLogin = AllowsPlainLogin(*account);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The flag and the stored password are cleared while the record still holds its old values,
    // before the edited ones replace it.
    SetAllowsPlainLogin(*account, false);
    ForgetStoredPassword(*account);
    *account = dlg.m_account;
    SetAllowsPlainLogin(*account, dlg.m_account.m_bAuthenticate && dlg.m_bAllowPlainLogin);
    m_wndAccounts->setItemText(index, AccountText(*account));
    SaveAccounts();
}

void CEmailTypePage::OnDeleteAccount()
{
    const int index = m_wndAccounts->currentIndex();
    EmailAccount* account = AccountAt(index);
    if (!account)
        return;
    SetAllowsPlainLogin(*account, false);
    ForgetStoredPassword(*account);
    m_wndAccounts->removeItem(index);
    // The account is freed only after its item has left the box, so no item points at it.
    std::erase_if(m_listAccounts, [account](const auto& held) { return held.get() == account; });
    m_wndAccounts->setCurrentIndex(m_wndAccounts->count() > 0 ? 0 : -1);
    SaveAccounts();
    // Takes the shown account again after the list changed, so pAccount ends at the item now
    // shown, or null in an empty box.
    TakeAccountInUse();
}

/*
 * Edits one SMTP account in a modal form. The caller fills m_account and m_bAllowPlainLogin before
 * showing it; on the first show UpdateData(false) copies them into the controls, and OK copies the
 * controls back only after the port has been checked. The authentication check box enables the
 * login, password and plain-login controls through the same save path, so the account's flag
 * follows the box.
 */
#include "mail/wizard/EmailAccountDlg.h"

#include "mail/wizard/MailResource.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/PlainMessageBox.h"
#include "res/StringTable.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The highest TCP port number; the port edit accepts 0 up to this.
constexpr UINT kMaxPort = 65535;

QLineEdit* NamedEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(DlgItemName(id));
    return edit;
}

} // namespace

CEmailAccountDlg::CEmailAccountDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(DialogName(IDD_EMAIL_ACCOUNT));
    setWindowTitle(LoadStringRes(IDS_ACCOUNT_CAPTION));
    m_checkAuth = new QCheckBox(LoadStringRes(IDS_ACCOUNT_AUTH), this);
    m_checkAuth->setObjectName(DlgItemName(IDC_ACCOUNT_AUTH));
    m_checkPlainLogin = new QCheckBox(LoadStringRes(IDS_ACCOUNT_PLAIN_LOGIN), this);
    m_checkPlainLogin->setObjectName(DlgItemName(IDC_ACCOUNT_PLAIN_LOGIN));
    m_editAddress = NamedEdit(this, IDC_ACCOUNT_ADDRESS);
    m_editLogin = NamedEdit(this, IDC_ACCOUNT_LOGIN);
    m_editPassword = NamedEdit(this, IDC_ACCOUNT_PASSWORD);
    m_editPassword->setEchoMode(QLineEdit::Password);
    m_editServer = NamedEdit(this, IDC_ACCOUNT_SERVER);
    m_editName = NamedEdit(this, IDC_ACCOUNT_NAME);
    m_editPort = NamedEdit(this, IDC_ACCOUNT_PORT);
    // Where the password will be kept, so that the user knows before typing it.
    m_wndPasswordPlace = new QLabel(
        LoadStringRes(PasswordsGoToSecretService() ? IDS_PASSWORD_IN_KEYRING : IDS_PASSWORD_IN_SETTINGS), this);
    m_wndPasswordPlace->setObjectName(DlgItemName(IDC_ACCOUNT_PASSWORD_PLACE));
    m_wndPasswordPlace->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(LoadStringRes(IDS_ACCOUNT_NAME), m_editName);
    form->addRow(LoadStringRes(IDS_ACCOUNT_ADDRESS), m_editAddress);
    form->addRow(LoadStringRes(IDS_ACCOUNT_SERVER), m_editServer);
    form->addRow(LoadStringRes(IDS_ACCOUNT_PORT), m_editPort);
    form->addRow(m_checkAuth);
    form->addRow(LoadStringRes(IDS_ACCOUNT_LOGIN), m_editLogin);
    form->addRow(LoadStringRes(IDS_ACCOUNT_PASSWORD), m_editPassword);
    form->addRow(QString(), m_wndPasswordPlace);
    form->addRow(m_checkPlainLogin);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(LoadStringRes(IDS_OK), QDialogButtonBox::AcceptRole)->setObjectName(DlgItemName(1));
    buttons->addButton(LoadStringRes(IDS_CANCEL), QDialogButtonBox::RejectRole)->setObjectName(DlgItemName(2));
    connect(buttons, &QDialogButtonBox::accepted, this, &CEmailAccountDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CEmailAccountDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // clicked fires only on a user action, so setChecked in UpdateData(false) does not run
    // OnRequireAuth; OnInitDialog calls it once itself.
    connect(m_checkAuth, &QCheckBox::clicked, this, &CEmailAccountDlg::OnRequireAuth);
}

void CEmailAccountDlg::showEvent(QShowEvent* event)
{
    // The controls are filled on the first show, not in the constructor, so they show what the
    // caller put into m_account after construction; later shows keep what the user typed.
    if (!m_bInitialized) {
        m_bInitialized = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CEmailAccountDlg::OnInitDialog()
{
    UpdateData(false);
    OnRequireAuth();
}

bool CEmailAccountDlg::UpdateData(bool save)
{
    if (!save) {
        m_checkAuth->setChecked(m_account.m_bAuthenticate != FALSE);
        m_editAddress->setText(m_account.m_strAddress);
        m_editLogin->setText(m_account.m_strLogin);
        m_editPassword->setText(m_account.m_strPassword);
        m_editServer->setText(m_account.m_strServer);
        m_editName->setText(m_account.m_strName);
        m_editPort->setText(QString::number(m_account.m_nPort));
        m_checkPlainLogin->setChecked(m_bAllowPlainLogin);
        return true;
    }
    bool isNumber = false;
    // The trimmed text must be an unsigned number: "-1" or "abc" fails to parse and gets the
    // number message, while "70000" parses but exceeds kMaxPort and gets the range message with 0
    // and 65535.
    const qulonglong port = m_editPort->text().trimmed().toULongLong(&isNumber);
    if (!isNumber || port > kMaxPort) {
        const QString text = isNumber ? LoadStringRes(IDS_PARSE_RANGE).arg(0).arg(kMaxPort)
                                      : LoadStringRes(IDS_PARSE_UINT);
        CPlainMessageBox::Show(this, QMessageBox::Warning, LoadStringRes(IDS_APP_TITLE), text);
        m_editPort->setFocus();
        m_editPort->selectAll();
        return false;
    }
    // The members are written only after the port passed, so a refused port leaves m_account as it
    // was.
    m_account.m_bAuthenticate = m_checkAuth->isChecked();
    m_account.m_strAddress = m_editAddress->text();
    m_account.m_strLogin = m_editLogin->text();
    m_account.m_strPassword = m_editPassword->text();
    m_account.m_strServer = m_editServer->text();
    m_account.m_strName = m_editName->text();
    m_account.m_nPort = static_cast<UINT>(port);
    m_bAllowPlainLogin = m_checkPlainLogin->isChecked();
    return true;
}

void CEmailAccountDlg::OnRequireAuth()
{
    // Saving first puts the check box's state into m_account.m_bAuthenticate; when the port is
    // refused the message shows and the controls keep their enabled state.
    if (!UpdateData(true))
        return;
    for (QWidget* control : {static_cast<QWidget*>(m_editLogin), static_cast<QWidget*>(m_editPassword),
                             static_cast<QWidget*>(m_checkPlainLogin)})
        control->setEnabled(m_account.m_bAuthenticate != FALSE);
}

void CEmailAccountDlg::accept()
{
    // The dialog closes only when every value was taken.
    if (UpdateData(true))
        QDialog::accept();
}

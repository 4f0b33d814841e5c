/*
 * Drives the SMTP account dialog directly. accept validates the port text and copies it into
 * m_account, and the authentication check box enables or disables the login fields. Refusals
 * appear as message boxes, which NextMessageBox captures.
 */
#include "mail/wizard/EmailAccountDlg.h"

#include "mail/EmailAccount.h"
#include "mail/wizard/MailResource.h"

#include "WizardTestSupport.h"
#include "platform/framework/DataExchange.h"

#include <QCheckBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

TEST(EmailAccountDlgTest, PortMustBeANumberUpTo65535)
{
    struct PortCase {
        QString text;
        bool accepted;
        UINT port;
        QString refusal;
    };
    // A refused text leaves m_nPort at 25, the value a fresh dialog holds. A number above 65535
    // gets a different message from a text that is not a non-negative integer. 0 is accepted.
    const PortCase cases[] = {
        {"25", true, 25, ""},
        {"587", true, 587, ""},
        {"65535", true, 65535, ""},
        {"0", true, 0, ""},
        {"70000", false, 25, "请输入一个介于 0 和 65535 之间的整数。"},
        {"abc", false, 25, "请输入一个正整数。"},
        {"-1", false, 25, "请输入一个正整数。"},
    };
    for (const PortCase& c : cases) {
        CEmailAccountDlg dlg;
        dlg.show();
        dlg.findChild<QLineEdit*>(DlgItemName(IDC_ACCOUNT_PORT))->setText(c.text);
        // Set up before accept, since the refusal box is shown from inside that call.
        const wizardtest::NextMessageBox shown;
        dlg.accept();
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted) << c.text.toStdString();
        EXPECT_EQ(dlg.m_account.m_nPort, c.port);
        EXPECT_EQ(shown.Text(), c.refusal);
    }
}

TEST(EmailAccountDlgTest, LoginFieldsFollowTheAuthenticationBox)
{
    EmailAccount account;
    account.m_bAuthenticate = TRUE;
    account.m_nPort = 587;
    account.m_strName = "Work";
    account.m_strLogin = "me";
    CEmailAccountDlg dlg;
    dlg.m_account = account;
    dlg.show();
    auto* login = dlg.findChild<QLineEdit*>(DlgItemName(IDC_ACCOUNT_LOGIN));
    auto* password = dlg.findChild<QLineEdit*>(DlgItemName(IDC_ACCOUNT_PASSWORD));
    auto* plain = dlg.findChild<QCheckBox*>(DlgItemName(IDC_ACCOUNT_PLAIN_LOGIN));
    EXPECT_EQ(login->text(), "me");
    EXPECT_EQ(dlg.findChild<QLineEdit*>(DlgItemName(IDC_ACCOUNT_PORT))->text(), "587");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // The account starts with authentication on, so the first click turns the fields off and the
    // second turns them back on.
    for (const bool checked : {false, true}) {
        dlg.findChild<QCheckBox*>(DlgItemName(IDC_ACCOUNT_AUTH))->click();
        EXPECT_EQ(login->isEnabled(), checked);
        EXPECT_EQ(password->isEnabled(), checked);
        EXPECT_EQ(plain->isEnabled(), checked);
    }
}

} // namespace

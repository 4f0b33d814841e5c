/*
 * Checks the wizard page where recipients, subject and message are entered. validatePage refuses
 * bad input with a message box. When it accepts, it copies the three fields into the shared
 * g_emailWizardData.
 */
#include "mail/wizard/EmailContentsPage.h"

#include "mail/wizard/EmailWizard.h"
#include "mail/wizard/MailResource.h"

#include "WizardTestSupport.h"
#include "platform/framework/DataExchange.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

struct ContentsCase {
    QString recipients;
    QString subject;
    QString message;
    QString refusal; // the message box text; empty when the page lets the wizard go on
};

TEST(EmailContentsPageTest, RefusesMissingFieldsAndHandsOverTheRest)
{
    // The address check comes first, so all-empty fields report the address. A recipient without
    // '@' is refused, while two addresses joined by ';' pass.
    const ContentsCase cases[] = {
        {"", "", "", "Invalid email address"},
        {"nobody.example.cn", "Subject", "Text", "Invalid email address"},
        {"a@b.cn", "", "Text", "All fields are needed"},
        {"a@b.cn", "Subject", "", "All fields are needed"},
        {"a@b.cn;c@d.cn", "假期", "第一行\n第二行", ""},
    };
    for (const ContentsCase& c : cases) {
        // Marking the shared fields first shows whether this page wrote them: a refusal must leave
        // "before" in all three.
        g_emailWizardData.strRecipients = g_emailWizardData.strSubject = g_emailWizardData.strMessage = "before";
        CEmailContentsPage page;
        page.findChild<QLineEdit*>(DlgItemName(IDC_EMAIL_RECIPIENTS))->setText(c.recipients);
        page.findChild<QLineEdit*>(DlgItemName(IDC_EMAIL_SUBJECT))->setText(c.subject);
        page.findChild<QPlainTextEdit*>(DlgItemName(IDC_EMAIL_MESSAGE))->setPlainText(c.message);
        const wizardtest::NextMessageBox shown;
        EXPECT_EQ(page.validatePage(), c.refusal.isEmpty()) << c.recipients.toStdString();
        EXPECT_EQ(shown.Text(), c.refusal);
        const bool handedOver = g_emailWizardData.strRecipients == c.recipients
            && g_emailWizardData.strSubject == c.subject && g_emailWizardData.strMessage == c.message;
        EXPECT_EQ(handedOver, c.refusal.isEmpty());
    }
}

} // namespace

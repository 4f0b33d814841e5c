/*
 * Second wizard page: collects recipients, subject and message text and, on Next, copies them into
 * g_emailWizardData for the send page once they pass a check. validatePage keeps the wizard on
 * this page while OnWizardNext reports a problem.
 */
#include "mail/wizard/EmailContentsPage.h"

#include "mail/wizard/EmailWizard.h"
#include "mail/wizard/MailResource.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/PlainMessageBox.h"
#include "res/StringTable.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

CEmailContentsPage::CEmailContentsPage(QWidget* parent) : QWizardPage(parent)
{
    setObjectName(DialogName(IDD_EMAIL_CONTENTS));
    m_editRecipients = new QLineEdit(this);
    m_editRecipients->setObjectName(DlgItemName(IDC_EMAIL_RECIPIENTS));
    m_editSubject = new QLineEdit(this);
    m_editSubject->setObjectName(DlgItemName(IDC_EMAIL_SUBJECT));
    m_editMessage = new QPlainTextEdit(this);
    m_editMessage->setObjectName(DlgItemName(IDC_EMAIL_MESSAGE));
    auto* form = new QFormLayout(this);
    form->addRow(LoadStringRes(IDS_EMAIL_RECIPIENTS), m_editRecipients);
    form->addRow(LoadStringRes(IDS_EMAIL_SUBJECT), m_editSubject);
    form->addRow(LoadStringRes(IDS_EMAIL_MESSAGE), m_editMessage);
}

void CEmailContentsPage::UpdateData()
{
    m_strMessage = m_editMessage->toPlainText();
    m_strSubject = m_editSubject->text();
    m_strRecipients = m_editRecipients->text();
}

bool CEmailContentsPage::validatePage()
{
    return OnWizardNext() == 0;
}

int CEmailContentsPage::OnWizardNext()
{
    UpdateData();
    UINT problem = 0;
    // One "@" anywhere in the whole text is enough, so "a;b@c" passes; the address check comes
    // first, so an empty recipient field gets the invalid-address message.
    if (!m_strRecipients.contains(QLatin1Char('@')))
        problem = IDS_EMAIL_INVALID_ADDRESS;
    else if (m_strRecipients.isEmpty() || m_strSubject.isEmpty() || m_strMessage.isEmpty())
        problem = IDS_EMAIL_FIELDS_NEEDED;
    if (problem) {
        CPlainMessageBox::Show(this, QMessageBox::Warning, LoadStringRes(IDS_APP_TITLE), LoadStringRes(problem));
        return -1;
    }
    // The shared record changes only when the page is left forward with every field given.
    g_emailWizardData.strRecipients = m_strRecipients;
    g_emailWizardData.strSubject = m_strSubject;
    g_emailWizardData.strMessage = m_strMessage;
    return 0;
}

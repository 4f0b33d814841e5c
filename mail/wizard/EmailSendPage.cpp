/*
 * Last wizard page: sends the composed mail when it becomes active and reports the outcome. With
 * an account in g_emailWizardData the SMTP send starts from a one-second timer through
 * SendEmailBySmtp, and its result arrives as a window-style message handled in event; without one
 * the system mail client is opened at once. m_bSending feeds isComplete so the wizard waits for
 * the end, and m_bCloseWhenDone turns any ending after a cancel into closing the wizard.
 */
#include "mail/wizard/EmailSendPage.h"

#include "mail/SmtpClient.h"
#include "mail/wizard/EmailWizard.h"
#include "mail/wizard/MailResource.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/PlainMessageBox.h"
#include "platform/mailclient/MailClient.h"
#include "res/StringTable.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWizard>

#include <cstdio>

CEmailSendPage::CEmailSendPage(QWidget* parent) : QWizardPage(parent)
{
    setObjectName(DialogName(IDD_EMAIL_SEND));
    m_wndStatus = new QLabel(LoadStringRes(IDS_EMAIL_SENDING), this);
    m_wndStatus->setObjectName(DlgItemName(IDC_EMAIL_STATUS));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_wndStatus);
    layout->addStretch();
}

QString CEmailSendPage::StatusText() const
{
    return m_wndStatus->text();
}

bool CEmailSendPage::isComplete() const
{
    // While a send runs the page is not complete, so the wizard holds back its Finish button.
    return !m_bSending;
}

void CEmailSendPage::SetSending(bool sending)
{
    m_bSending = sending;
    // completeChanged makes the wizard ask isComplete again.
    emit completeChanged();
}

void CEmailSendPage::initializePage()
{
    OnSetActive();
}

void CEmailSendPage::OnSetActive()
{
    m_wndStatus->setText(LoadStringRes(IDS_EMAIL_SENDING));
    // Each activation starts with no warning and no pending cancel, so coming back to this page
    // sends again from a fresh state.
    m_strWarning.clear();
    m_bCloseWhenDone = false;
    if (g_emailWizardData.pAccount) {
        SetSending(true);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The SMTP send itself starts in OnTimer when this timer fires.
        SetTimer(this, kSendTimer, 1000);
    } else {
        SendThroughMailClient();
    }
}

void CEmailSendPage::SendThroughMailClient()
{
    MailClientMessage message;
    // Entries are split at ";" and trimmed: "a@x; b@y" gives "a@x" and "b@y".
    for (const QString& address : g_emailWizardData.strRecipients.split(QLatin1Char(';')))
        message.recipients << address.trimmed();
    message.subject = g_emailWizardData.strSubject;
    message.body = g_emailWizardData.strMessage;
    message.attachments = g_emailWizardData.listPictures;
    SetSending(true);
    const MailClientResult result = OpenMailClient(message);
    QString error;
    switch (result.outcome) {
    case MailClientOutcome::Opened:
        break;
    case MailClientOutcome::NotStarted:
    // Not starting and finding no mail program show the same text; a failed run adds its exit
    // code.
    case MailClientOutcome::NoMailProgram:
        error = LoadStringRes(IDS_EMAIL_NO_MAIL_PROGRAM);
        break;
    case MailClientOutcome::Failed:
        error = LoadStringRes(IDS_EMAIL_MAIL_PROGRAM_FAILED).arg(result.exitCode);
        break;
    }
    if (!error.isEmpty()) {
        std::puts("Unable to send the message");
        std::fflush(stdout);
    }
    EndSending(error);
}

void CEmailSendPage::CancelSend()
{
    m_bCloseWhenDone = true;
    if (m_pClient) {
        // A running SMTP send is stopped through its client; the close then waits for that send's
        // end to reach EndSending.
        m_pClient->Cancel();
    } else if (g_emailWizardData.pAccount) {
        // The send has not begun yet.
        KillTimer(this, kSendTimer);
        // Undoes the wait cursor set in OnSetActive, since no send will end to do it.
        QApplication::restoreOverrideCursor();
        EndSending({});
    }
}

void CEmailSendPage::EndSending(const QString& error)
{
    SetSending(false);
    // After a cancel no error or warning is shown; the wizard is rejected instead.
    if (m_bCloseWhenDone) {
        wizard()->reject();
        return;
    }
    if (!error.isEmpty()) {
        CPlainMessageBox::Show(this, QMessageBox::Warning, LoadStringRes(IDS_APP_TITLE), error);
        m_wndStatus->setText(LoadStringRes(IDS_EMAIL_SEND_FAILED));
        return;
    }
    // The refused-recipient warning shows only when the send succeeded.
    if (!m_strWarning.isEmpty())
        CPlainMessageBox::Show(this, QMessageBox::Warning, LoadStringRes(IDS_APP_TITLE), m_strWarning);
    m_wndStatus->setText(LoadStringRes(IDS_EMAIL_SENT));
}

void CEmailSendPage::OnTimer(UINT id)
{
    if (id != kSendTimer)
        return;
    KillTimer(this, kSendTimer);
    SendEmailBySmtp(this);
}

LRESULT CEmailSendPage::OnSendFinished(WPARAM wParam, LPARAM lParam)
{
    // wParam 0 means failure, with lParam pointing at the error text; any other value ends without
    // error.
    EndSending(wParam == 0 ? *reinterpret_cast<const QString*>(lParam) : QString());
    return 0;
}

bool CEmailSendPage::event(QEvent* event)
{
    if (event->type() == CWndMessageEvent::Type()) {
        auto* message = static_cast<CWndMessageEvent*>(event);
        if (message->message == WM_TIMER) {
            OnTimer(static_cast<UINT>(message->wParam));
            return true;
        }
        if (message->message == FinishedSendEmailMessage()) {
            message->result = OnSendFinished(message->wParam, message->lParam);
            return true;
        }
    }
    return QWizardPage::event(event);
}

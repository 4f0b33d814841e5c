#include "mail/wizard/EmailSendPage.h"

#include "mail/wizard/EmailWizard.h"
#include "mail/wizard/MailResource.h"
#include "platform/mailclient/MailClient.h"
#include "res/StringTable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>
#include <QWizard>

#include <cstdio>

CEmailSendPage::CEmailSendPage(QWidget* parent) : QWizardPage(parent)
{
    setObjectName(QStringLiteral("dialog-%1").arg(IDD_EMAIL_SEND));
    m_wndStatus = new QLabel(LoadStringRes(IDS_EMAIL_SENDING), this);
    m_wndStatus->setObjectName(MAIL_CONTROL_NAME(IDC_EMAIL_STATUS));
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
    return !m_bSending;
}

void CEmailSendPage::SetSending(bool sending)
{
    m_bSending = sending;
    if (wizard())
        wizard()->button(QWizard::CancelButton)->setEnabled(!sending);
    emit completeChanged();
}

void CEmailSendPage::initializePage()
{
    OnSetActive();
}

void CEmailSendPage::OnSetActive()
{
    m_wndStatus->setText(LoadStringRes(IDS_EMAIL_SENDING));
    m_strWarning.clear();
    if (g_emailWizardData.pAccount) {
        SetSending(true);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        SetTimer(this, kSendTimer, 1000);
    } else {
        SendThroughMailClient();
    }
}

void CEmailSendPage::SendThroughMailClient()
{
    MailClientMessage message;
    for (const QString& address : g_emailWizardData.strRecipients.split(QLatin1Char(';')))
        message.recipients << address.trimmed();
    message.subject = g_emailWizardData.strSubject;
    message.body = g_emailWizardData.strMessage;
    message.attachments = g_emailWizardData.listPictures;
    if (OpenMailClient(message)) {
        m_wndStatus->setText(LoadStringRes(IDS_EMAIL_SENT));
    } else {
        std::puts("Unable to send the message");
        std::fflush(stdout);
    }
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
    if (wParam == 0) {
        QMessageBox::warning(this, LoadStringRes(IDS_APP_TITLE), *reinterpret_cast<const QString*>(lParam));
        m_wndStatus->setText(LoadStringRes(IDS_EMAIL_SEND_FAILED));
    } else {
        if (!m_strWarning.isEmpty())
            QMessageBox::warning(this, LoadStringRes(IDS_APP_TITLE), m_strWarning);
        m_wndStatus->setText(LoadStringRes(IDS_EMAIL_SENT));
    }
    SetSending(false);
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

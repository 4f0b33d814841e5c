/*
 * Holds the wizard's shared record, opens the wizard and carries out the SMTP send.
 * OpenEmailWizard puts the picture paths in the record and runs the modal sheet, whose pages fill
 * in recipients, subject, text and account. SendEmailBySmtp then builds one message from the
 * record, checks it, delivers it through the chosen account and reports back to the send page with
 * the registered finish message.
 */
#include "mail/wizard/EmailWizard.h"

#include "mail/EmailAccount.h"
#include "mail/MimeMultipartMessage.h"
#include "mail/SmtpClient.h"
#include "mail/wizard/EmailSendPage.h"
#include "mail/wizard/EmailWizardSheet.h"
#include "platform/framework/core/WindowMessage.h"

#include <QApplication>
#include <QFile>

EmailWizardData g_emailWizardData;

UINT FinishedSendEmailMessage()
{
    // Registered on the first call only; every later call returns the same number.
    static const UINT message = RegisterWindowMessage(QStringLiteral("Finished_Send_EMAI"));
    return message;
}

void OpenEmailWizard(const QStringList& paths, QWidget* parent)
{
    g_emailWizardData.listPictures.clear();
    CEmailWizardSheet sheet(parent);
    g_emailWizardData.listPictures = paths;
    sheet.exec();
    // Cleared, so the next run starts with null, which means the system mail client.
    g_emailWizardData.pAccount = nullptr;
}

namespace {

// The error of a send that cannot even begin; empty when it can.
QString CheckBeforeConnecting(CMimeMultipartMessage& message)
{
    if (!message.ParseRecipientList(g_emailWizardData.strRecipients.toUtf8(), RecipientTo))
        return QStringLiteral("Invalid email address");
    for (const QString& path : g_emailWizardData.listPictures) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("Unable to read the file ") + path;
    }
    return {};
}

} // namespace

void SendEmailBySmtp(CEmailSendPage* page)
{
    // Only reached with an account chosen; a null pAccount means the system mail client.
    const EmailAccount& account = *g_emailWizardData.pAccount;
    CMimeMultipartMessage message;
    CSmtpClient client(account.m_strServer, static_cast<int>(account.m_nPort));
    if (account.m_bAuthenticate) {
        client.SetCredentials(account.m_strLogin.toUtf8(), account.m_strPassword.toUtf8(), true);
        client.SetAllowPlainLogin(AllowsPlainLogin(account));
    }
    message.m_strFrom = account.m_strAddress.toUtf8();
    message.m_strSubject = g_emailWizardData.strSubject.toUtf8();
    message.m_strBody = g_emailWizardData.strMessage.toUtf8();
    for (const QString& path : g_emailWizardData.listPictures)
        message.InsertPart(path.toUtf8(), MimePartAttachment, {}, 4, true);

    // Recipients and readable files are checked before any connection, and the first failure
    // becomes the error.
    QString error = CheckBeforeConnecting(message);
    if (error.isEmpty()) {
        // The page knows the client only while it exists: it is cleared again after the session is
        // closed, on failure and success alike.
        page->SetActiveClient(&client);
        if (!client.OpenSession() || !client.Deliver(message))
            error = client.ErrorText();
        client.CloseSession();
        page->SetActiveClient(nullptr);
    }
    QApplication::restoreOverrideCursor();
    if (!error.isEmpty()) {
        SendMessage(page, FinishedSendEmailMessage(), 0, reinterpret_cast<LPARAM>(&error));
    } else {
        page->SetSendWarning(client.WarningText());
        PostMessage(page, FinishedSendEmailMessage(), 1, 0);
    }
}

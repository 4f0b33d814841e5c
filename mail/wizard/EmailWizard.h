#pragma once

#include "platform/wintypes/WinTypes.h"

#include <QString>
#include <QStringList>

class CEmailSendPage;
class EmailAccount;
class QWidget;

// What the wizard's pages gather for the send; one record for the whole process.
struct EmailWizardData {
    QString strRecipients;
    QString strSubject;
    QString strMessage;
    // The account chosen on the first page (owned by that page); null: the system mail client.
    EmailAccount* pAccount = nullptr;
    QStringList listPictures;
};

extern EmailWizardData g_emailWizardData;

// "Finished_Send_EMAI": the SMTP send tells the last page it has ended (wParam 0 failure with
// lParam pointing to the error text, 1 success).
UINT FinishedSendEmailMessage();

// Runs the send-pictures wizard for pictures given by their full paths, attached as stored.
void OpenEmailWizard(const QStringList& paths, QWidget* parent = nullptr);

// The last page's send through the chosen account.
void SendEmailBySmtp(CEmailSendPage* page);

/*
 * Builds the three-page wizard with captions and button texts taken from the string table, and
 * keeps Cancel from closing it in the middle of a send.
 */
#include "mail/wizard/EmailWizardSheet.h"

#include "mail/wizard/EmailContentsPage.h"
#include "mail/wizard/EmailSendPage.h"
#include "mail/wizard/EmailTypePage.h"
#include "mail/wizard/MailResource.h"
#include "res/StringTable.h"

CEmailWizardSheet::CEmailWizardSheet(QWidget* parent) : QWizard(parent)
{
    setWizardStyle(QWizard::ClassicStyle);
    setOptions(QWizard::DisabledBackButtonOnLastPage | QWizard::NoDefaultButton);
    setWindowTitle(LoadStringRes(IDS_EMAIL_WIZARD_CAPTION));
    setButtonText(QWizard::BackButton, LoadStringRes(IDS_WIZARD_BACK));
    setButtonText(QWizard::NextButton, LoadStringRes(IDS_WIZARD_NEXT));
    setButtonText(QWizard::FinishButton, LoadStringRes(IDS_WIZARD_FINISH));
    setButtonText(QWizard::CancelButton, LoadStringRes(IDS_CANCEL));
    addPage(new CEmailTypePage(this));
    addPage(new CEmailContentsPage(this));
    addPage(new CEmailSendPage(this));
}

void CEmailWizardSheet::reject()
{
    // Only the send page can be sending; on any other page, or when it is idle, Cancel closes the
    // wizard as usual.
    auto* send = qobject_cast<CEmailSendPage*>(currentPage());
    if (send && send->IsSending()) {
        send->CancelSend();
        return;
    }
    QWizard::reject();
}

#include "batch/wizard/BatchWizardSheet.h"

#include "batch/wizard/BatchWizardPage.h"
#include "batch/wizard/BatchWizardResource.h"
#include "platform/framework/PlainMessageBox.h"
#include "res/StringTable.h"

#include <QLineEdit>

CBatchWizardSheet::CBatchWizardSheet(QWidget* parent) : QWizard(parent)
{
    setWizardStyle(QWizard::ClassicStyle);
    // Pages keep their state when the user goes Back: a page is set up once per run.
    setOptions(QWizard::IndependentPages | QWizard::NoDefaultButton | QWizard::NoBackButtonOnStartPage);
    // Qt sets a page up only on its first showing; the page's buttons are chosen on every one,
    // whether it was reached by Next or by Back.
    connect(this, &QWizard::currentIdChanged, this, &CBatchWizardSheet::OnPageShown);
    setButtonText(QWizard::BackButton, LoadStringRes(IDS_WIZARD_BACK));
    setButtonText(QWizard::NextButton, LoadStringRes(IDS_WIZARD_NEXT));
    setButtonText(QWizard::FinishButton, LoadStringRes(IDS_WIZARD_FINISH));
    setButtonText(QWizard::CancelButton, LoadStringRes(IDS_WIZARD_CANCEL));
}

void CBatchWizardSheet::OnPageShown(int id)
{
    if (auto* shown = qobject_cast<CBatchWizardPage*>(page(id)))
        shown->OnSetActive();
}

void CBatchWizardSheet::SetWizardButtons(unsigned buttons)
{
    QList<QWizard::WizardButton> layout{QWizard::Stretch};
    if (buttons & PSWIZB_BACK)
        layout << QWizard::BackButton;
    if (buttons & PSWIZB_NEXT)
        layout << QWizard::NextButton;
    if (buttons & PSWIZB_FINISH)
        layout << QWizard::FinishButton;
    layout << QWizard::CancelButton;
    setButtonLayout(layout);
}

bool ExchangeInt(QWidget* owner, QLineEdit* edit, int& value, int minimum, int maximum)
{
    bool isNumber = false;
    const int number = edit->text().trimmed().toInt(&isNumber);
    if (isNumber)
        value = number;
    if (isNumber && number >= minimum && number <= maximum)
        return true;
    const QString text = isNumber ? LoadStringRes(IDS_PARSE_INT_RANGE).arg(minimum).arg(maximum)
                                  : LoadStringRes(IDS_PARSE_INT);
    CPlainMessageBox::Show(owner, QMessageBox::Warning, LoadStringRes(IDS_BATCH_APP_TITLE), text);
    edit->setFocus();
    edit->selectAll();
    return false;
}

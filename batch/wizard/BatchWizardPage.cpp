/*
 * Wires the wizard pages to their sheet: each page is named and titled from resource ids, runs
 * OnInitDialog once however often Qt initialises it, and reaches the sheet's buttons and job
 * through wizard(). Off a CBatchWizardSheet, the button and job calls do nothing or return null.
 */
#include "batch/wizard/BatchWizardPage.h"

#include "batch/wizard/BatchWizardSheet.h"
#include "platform/framework/DataExchange.h"
#include "res/StringTable.h"

CBatchWizardPage::CBatchWizardPage(int idd, unsigned caption, QWidget* parent) : QWizardPage(parent)
{
    setObjectName(DialogName(idd));
    setTitle(LoadStringRes(caption));
}

void CBatchWizardPage::initializePage()
{
    // Calls after the first are ignored, so the controls keep what the user set.
    if (!m_bInitialized) {
        m_bInitialized = true;
        OnInitDialog();
    }
}

void CBatchWizardPage::SetWizardButtons(unsigned buttons)
{
    if (auto* sheet = qobject_cast<CBatchWizardSheet*>(wizard()))
        sheet->SetWizardButtons(buttons);
}

QWizardPage* CBatchWizardPage::FirstPage() const
{
    const QWizard* sheet = wizard();
    // Null when the page is on no wizard or the wizard has no pages.
    if (!sheet || sheet->pageIds().isEmpty())
        return nullptr;
    return sheet->page(sheet->pageIds().front());
}

CBatchJob* CBatchWizardPage::SheetJob() const
{
    const auto* sheet = qobject_cast<const CBatchWizardSheet*>(wizard());
    return sheet ? sheet->Job() : nullptr;
}

bool CBatchWizardPage::IsFirstPage() const
{
    return FirstPage() == this;
}

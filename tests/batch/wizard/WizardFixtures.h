#pragma once
// What the batch wizard tests share: a clean profile, finding a page's controls by id, and a
// sheet that holds the pages under test with the job they fill.

#include "batch/BatchJob.h"
#include "batch/wizard/BatchWizardResource.h"
#include "batch/wizard/BatchWizardSheet.h"
#include "platform/framework/DataExchange.h"
#include "support/QtPrinters.h"

#include <QWidget>
#include <QWizard>

#include <memory>

namespace wizardtest {

// The profile section in which the conversion's pages keep their choices.
inline const QString kConversionOptions = QStringLiteral("Conversion Options");

// Removes the batch wizards' profile sections.
void ClearBatchProfile();

// Presses one of the wizard's own buttons as a user can: only while it is shown and enabled.
bool Press(QWizard* sheet, QWizard::WizardButton which);
// Presses Next until the wizard shows another page (a page holds Next back while it loads).
bool NextPage(QWizard* sheet);

template <class Control>
Control* Item(const QWidget* page, int id)
{
    return FindDlgItem<Control>(page, id);
}

// A sheet with the given pages, shown (so the first page is set up), whose job is `job`; a
// page that brings its own job makes that the sheet's job, as the launchers do.
class SheetUnderTest {
public:
    explicit SheetUnderTest(CBatchJob* job);
    CBatchWizardSheet& sheet() { return m_sheet; }
    template <class Page>
    Page* Add()
    {
        auto* page = new Page(&m_sheet);
        m_sheet.addPage(page);
        if constexpr (requires { page->Job(); })
            m_sheet.SetJob(page->Job());
        return page;
    }
    void Show();

private:
    CBatchWizardSheet m_sheet;
};

} // namespace wizardtest

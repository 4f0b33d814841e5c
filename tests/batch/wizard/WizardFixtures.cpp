/*
 * Helpers for the batch wizard tests. ClearBatchProfile deletes the registry keys of two profile
 * sections. Press clicks a wizard button only while it is visible and enabled. NextPage keeps
 * pressing Next until the page changes. SheetUnderTest hands its job to the sheet.
 */
#include "WizardFixtures.h"

#include "mail/wizard/WizardTestSupport.h"
#include "platform/framework/core/Profile.h"
#include "platform/registry/RegistryStore.h"

#include <QAbstractButton>

namespace wizardtest {

void ClearBatchProfile()
{
    for (const char* section : {"Conversion Options", "Image Options"})
        RegistryStore::DeleteKey(RegHive::CurrentUser, GetProfileSectionKey(QString::fromLatin1(section)));
}

bool Press(QWizard* sheet, QWizard::WizardButton which)
{
    QAbstractButton* button = sheet->button(which);
    if (!button->isVisible() || !button->isEnabled())
        return false;
    button->click();
    return true;
}

bool NextPage(QWizard* sheet)
{
    QWizardPage* from = sheet->currentPage();
    bool moved = false;
    // The predicate runs repeatedly, so a Next that a loading page disables is pressed again once
    // enabled; moved stays false if the page never changes.
    lxtest::ProcessEventsUntil([&] {
        Press(sheet, QWizard::NextButton);
        moved = sheet->currentPage() != from;
        return moved;
    });
    return moved;
}

SheetUnderTest::SheetUnderTest(CBatchJob* job)
{
    m_sheet.SetJob(job);
}

void SheetUnderTest::Show()
{
    m_sheet.show();
}

} // namespace wizardtest

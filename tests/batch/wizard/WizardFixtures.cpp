#include "WizardFixtures.h"

#include "app/ViewerApp.h"
#include "platform/framework/core/Profile.h"
#include "platform/registry/RegistryStore.h"

namespace wizardtest {

void ClearBatchProfile()
{
    for (const char* section : {"Conversion Options", "Image Options"})
        RegistryStore::DeleteKey(RegHive::CurrentUser, GetProfileSectionKey(QString::fromLatin1(section)));
}

SheetUnderTest::SheetUnderTest(CBatchJob* job)
{
    theApp.m_pCurrentJob = job;
}

SheetUnderTest::~SheetUnderTest()
{
    theApp.m_pCurrentJob = nullptr;
}

void SheetUnderTest::Show()
{
    m_sheet.show();
}

} // namespace wizardtest

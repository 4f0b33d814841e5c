/*
 * Runs each page's setup once and supplies the default apply.
 */
#include "platform/framework/PropertyPage.h"

#include "platform/framework/DataExchange.h"

CPropertyPage::CPropertyPage(UINT templateId, const QString& caption, QWidget* parent)
    : QWidget(parent), m_strCaption(caption)
{
    setObjectName(DialogName(templateId));
}

void CPropertyPage::EnsureInitialized()
{
    if (m_bInitialized)
        return;
    // The flag is set before OnInitDialog, so a nested call from inside it does nothing.
    m_bInitialized = true;
    OnInitDialog();
}

BOOL CPropertyPage::OnApply()
{
    // By default, apply is OnOK and always succeeds.
    OnOK();
    return TRUE;
}

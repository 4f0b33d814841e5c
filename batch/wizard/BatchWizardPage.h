#pragma once
// Base of the batch wizard pages. A page sets its window up once per wizard run, the first
// time it is shown (OnInitDialog), so going Back and Next again keeps what the user changed;
// OnSetActive runs every time it is shown, by Next or by Back (the sheet calls it), and asks
// for the wizard buttons it offers.

#include "batch/wizard/BatchWizardResource.h"
#include "platform/framework/DataExchange.h"

#include <QWizardPage>

class CBatchJob;

class CBatchWizardPage : public QWizardPage {
    Q_OBJECT
public:
    explicit CBatchWizardPage(int idd, unsigned caption, QWidget* parent = nullptr);

    void initializePage() override;
    void cleanupPage() override {}

    virtual void OnInitDialog() = 0;
    virtual void OnSetActive() = 0;

    bool IsInitialized() const { return m_bInitialized; }

protected:
    // Shows Back, Next and Finish as `buttons` asks (PSWIZB_ flags of the sheet).
    void SetWizardButtons(unsigned buttons);
    // True when this page is the first page of its wizard.
    bool IsFirstPage() const;
    // The first page of the wizard, or null.
    QWizardPage* FirstPage() const;
    // The job of the sheet this page is on, or null.
    CBatchJob* SheetJob() const;

    // Gives `control` its id as object name, so it can be found by id.
    template <class Control>
    static Control* Named(Control* control, int id)
    {
        control->setObjectName(DlgItemName(id));
        return control;
    }

private:
    bool m_bInitialized = false;
};

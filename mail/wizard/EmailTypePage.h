#pragma once

#include "mail/EmailAccount.h"

#include <QWizardPage>

class QComboBox;
class QPushButton;
class QRadioButton;

// First page: the system's mail client or one of the user's own SMTP accounts, which it also
// creates, edits and deletes, storing the list after every change.
class CEmailTypePage : public QWizardPage {
    Q_OBJECT
public:
    explicit CEmailTypePage(QWidget* parent = nullptr);
    ~CEmailTypePage() override;

    void initializePage() override;
    bool validatePage() override;

    void OnInitDialog();
    int OnWizardNext();
    void OnUseSystemClient();
    void OnUseOwnServer();
    void OnCreateAccount();
    void OnEditAccount();
    void OnDeleteAccount();
    bool IsDuplicateAccount(const EmailAccount& account) const;
    void EnableAccountControls(bool enable);
    void SaveAccounts();

    const EmailAccountList& Accounts() const { return m_listAccounts; }

private:
    EmailAccount* AccountAt(int index) const;
    void TakeAccountInUse();

    bool m_bInitialized = false;
    EmailAccountList m_listAccounts;
    QRadioButton* m_radioSystem;
    QRadioButton* m_radioOwn;
    QComboBox* m_wndAccounts;
    QPushButton* m_btnCreate;
    QPushButton* m_btnEdit;
    QPushButton* m_btnDelete;
};

#pragma once

#include "mail/EmailAccount.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

// Creates or edits one SMTP account (dialog 214).
class CEmailAccountDlg : public QDialog {
    Q_OBJECT
public:
    explicit CEmailAccountDlg(QWidget* parent = nullptr);

    // Moves the members into the controls, or (save) reads and checks the controls into the
    // members; false, with a message and the focus on the control, when a value is refused.
    bool UpdateData(bool save);
    void OnRequireAuth();
    void accept() override;

    // The fields the dialog shows and edits.
    EmailAccount m_account;
    bool m_bAllowPlainLogin = false;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();

    bool m_bInitialized = false;
    QCheckBox* m_checkAuth;
    QCheckBox* m_checkPlainLogin;
    QLineEdit* m_editAddress;
    QLineEdit* m_editLogin;
    QLineEdit* m_editPassword;
    QLineEdit* m_editServer;
    QLineEdit* m_editName;
    QLineEdit* m_editPort;
    QLabel* m_wndPasswordPlace;
};

#pragma once

#include <QWizardPage>

class QLineEdit;
class QPlainTextEdit;

// Second page: recipients, subject and message text.
class CEmailContentsPage : public QWizardPage {
    Q_OBJECT
public:
    explicit CEmailContentsPage(QWidget* parent = nullptr);

    bool validatePage() override;
    // 0 to go on, -1 to stay on the page after telling what is missing.
    int OnWizardNext();

    QString m_strMessage;
    QString m_strSubject;
    QString m_strRecipients;

private:
    void UpdateData();

    QLineEdit* m_editRecipients;
    QLineEdit* m_editSubject;
    QPlainTextEdit* m_editMessage;
};

#pragma once
// The last page of every batch wizard: the output folder and how the output files are named.
// Finish stores the choices in the profile ("Conversion Options"), creates the folder, fills
// the application's current batch job and runs it in the progress dialog before the wizard
// closes.

#include <QString>
#include "batch/wizard/BatchWizardPage.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

class COutputOptionPage : public CBatchWizardPage {
    Q_OBJECT
public:
    explicit COutputOptionPage(QWidget* parent = nullptr);

    bool validatePage() override;

    void OnInitDialog() override;
    void OnSetActive() override;
    // False keeps the wizard on the page.
    bool OnWizardFinish();

    void OnNamingTitle();
    void OnNamingFileName();
    void OnNamingNumbered();
    void OnOverwrite();
    void OnBrowse();
    void OnExampleChange();

    // The folder a first run offers: ConvImages in the user's home folder.
    static QString DefaultFolder();

    QString m_strPrefix = QStringLiteral("NewImage");
    int m_nDigits = 4;
    QString m_strFolder = DefaultFolder();
    int m_bOverwrite = 0;
    int m_nNaming = 0;

private:
    void UpdateData();
    void WriteControls();
    void SetNaming(int naming);
    void UpdateExample();

    QLineEdit* m_editFolder;
    QPushButton* m_btnBrowse;
    QCheckBox* m_chkOverwrite;
    QLabel* m_lblWarning;
    QRadioButton* m_radioTitle;
    QRadioButton* m_radioFileName;
    QRadioButton* m_radioNumbered;
    QLineEdit* m_editPrefix;
    // The digits edit (IDC_DIGITS) with its up-down (IDC_DIGITS_SPIN), 1 to 20.
    QSpinBox* m_spinDigits;
    QLineEdit* m_editExample;
};

#pragma once

#include "platform/framework/PropertyPage.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// General options (dialog 218): where the browser starts, animation of multi-frame pictures,
// the full path in the title, and the browse-with verbs on folders and drives. The start
// folder changes only through the "..." button, and at once.
class COptionGeneralPage : public CPropertyPage {
    Q_OBJECT
public:
    enum {
        IDD = 218,
        IDC_START_FOLDER = 1016,
        IDC_LAST_FOLDER = 1194,
        IDC_CHOSEN_FOLDER = 1195,
        IDC_BROWSE_FOLDER = 1198,
        IDC_ANIMATE = 1199,
        IDC_FULL_PATH = 1211,
        IDC_FOLDER_VERB = 1214,
        IDC_DRIVE_VERB = 1215,
        IDC_UNUSED = 1216,
    };

    explicit COptionGeneralPage(QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    BOOL OnApply() override;
    void OnOK() override;

    QPushButton* m_btnBrowse = nullptr;
    BOOL m_bAnimateFrames = 0;
    QString m_strStartFolder;
    BOOL m_bFullPathInTitle = 0;
    BOOL m_bFolderVerb = 0;
    BOOL m_bDriveVerb = 0;
    BOOL m_bUnused = 0;

protected:
    // The folder browser, starting at `start`; empty when nothing was chosen.
    virtual QString BrowseForFolder(const QString& start);

private:
    void OnBrowseFolder();
    void UpdateControls();
    void EnableFolderControls(bool on);

    QRadioButton* m_radioLast = nullptr;
    QRadioButton* m_radioChosen = nullptr;
    QLineEdit* m_editFolder = nullptr;
    QCheckBox* m_checkAnimate = nullptr;
    QCheckBox* m_checkFullPath = nullptr;
    QCheckBox* m_checkFolderVerb = nullptr;
    QCheckBox* m_checkDriveVerb = nullptr;
    QCheckBox* m_checkUnused = nullptr;
};

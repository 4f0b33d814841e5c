#pragma once
// The batch wizard page that chooses the output format, its save options and an optional
// resize. On Next it stores its settings in the profile ("Conversion Options", and the
// resampling choice in "Image Options") and copies them into the application's current batch
// job.

#include "platform/wintypes/WinTypes.h"

#include <QString>
#include "batch/wizard/BatchWizardPage.h"

class CColorPickButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// One item of the resampling list: its text and the kit's interpolation method number.
struct ResampleChoice {
    const char* text;
    int method;
};
inline constexpr int kResampleChoiceCount = 8;
extern const ResampleChoice g_resampleChoices[kResampleChoiceCount];

class CFormatSizePage : public CBatchWizardPage {
    Q_OBJECT
public:
    explicit CFormatSizePage(QWidget* parent = nullptr);

    bool validatePage() override;

    void OnInitDialog() override;
    void OnSetActive() override;
    // False keeps the wizard on the page.
    bool OnWizardNext();

    void OnFormatChange();
    void OnFormatOptions();
    void OnResize();
    void OnUseBackColor();
    void OnByWidth();
    void OnByHeight();

    // Page values, as the controls were last read or written.
    int m_nWidth = 120;
    int m_nHeight = 120;
    int m_bResize = 0;
    int m_bUseBackColor = 0;
    int m_bByWidth = 0;
    int m_bByHeight = 0;
    int m_nResampleIndex = 2;
    int m_nResampleMode = 2;
    COLORREF m_clrBack = 0;

private:
    // The format id of the chosen row of the format list.
    DWORD CurrentFormat() const;
    // Reads the controls into the page values; false when a box holds no valid size.
    bool UpdateData();
    // Writes the page values into the controls.
    void WriteControls();
    void EnableSizeControls();
    void EnableBackColorControls();

    QComboBox* m_wndFormat;
    QPushButton* m_btnOptions;
    QComboBox* m_wndResample;
    QCheckBox* m_chkResize;
    QLabel* m_lblWidth;
    QLabel* m_lblHeight;
    QLineEdit* m_editWidth;
    QLineEdit* m_editHeight;
    QCheckBox* m_chkUseBackColor;
    CColorPickButton* m_btnColor;
    QCheckBox* m_chkByWidth;
    QCheckBox* m_chkByHeight;
    QCheckBox* m_chkKeepAspect;
};

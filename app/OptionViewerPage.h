#pragma once

#include "platform/framework/PropertyPage.h"

class CKitColorButton;
class QCheckBox;
class QSpinBox;

// Viewer options (dialog 219): background colour, progress while an operation runs, Escape
// closing the viewer, and the automatic-browsing interval (0 to 600 seconds).
class COptionViewerPage : public CPropertyPage {
    Q_OBJECT
public:
    enum {
        IDD = 219,
        IDC_BACKGROUND = 1079,
        IDC_INTERVAL_SPIN = 1197,
        IDC_INTERVAL = 1208,
        IDC_SHOW_PROGRESS = 1210,
        IDC_ESCAPE_CLOSES = 1217,
    };
    static constexpr int kSpinMax = 6000;
    static constexpr int kIntervalMax = 600;

    explicit COptionViewerPage(QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;
    void OnOK() override;

    QSpinBox* m_wndSpin = nullptr;
    CKitColorButton* m_wndColor = nullptr;
    int m_nInterval = 0;
    BOOL m_bShowProgress = 0;
    BOOL m_bEscapeCloses = 0;

private:
    QCheckBox* m_checkProgress = nullptr;
    QCheckBox* m_checkEscape = nullptr;
};

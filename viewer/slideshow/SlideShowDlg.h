#pragma once
// The slide-show settings: how long each picture stays, the background colour, transitions
// and looping, taken from the settings record and written back by OK or Play. The caller
// starts the show only when the dialog ends with Play.

#include "platform/wintypes/WinTypes.h"

#include <QDialog>

class CEnvManager;
class CKitColorButton;
class QCheckBox;
class QSpinBox;

class CSlideShowDlg : public QDialog {
    Q_OBJECT
public:
    enum {
        IDD = 215,
        IDOK = 1,
        IDCANCEL = 2,
        IDC_BACKGROUND = 1179,
        IDC_SECONDS_SPIN = 1180,
        IDC_SECONDS = 1182,
        IDC_PLAY = 1183,
        IDC_TRANSITIONS = 1184,
        IDC_LOOP = 1185,
    };
    static constexpr int kMaxSeconds = 2000000;

    // Edits `env`, the application's settings record when null.
    explicit CSlideShowDlg(QWidget* parent = nullptr, CEnvManager* env = nullptr);

    // Runs the dialog: IDOK, IDCANCEL or IDC_PLAY.
    int DoModal();

    void OnInitDialog();
    void OnOK();
    void OnPlay();
    // Cancel and Escape end the dialog with IDCANCEL.
    void reject() override;

    CKitColorButton* m_wndBackground;
    int m_nSeconds = 0;
    BOOL m_bTransitions = 0;
    BOOL m_bLoop = 0;

private:
    // Moves the members into the controls, or back with the range check (false when it fails).
    bool UpdateData(bool save = true);
    // Reads the controls and writes the four settings; false keeps the dialog open.
    bool StoreSettings();

    CEnvManager& m_env;
    QSpinBox* m_wndSpin;
};

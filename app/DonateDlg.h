#pragma once

#include <QDialog>

class QCheckBox;

// The donation reminder (dialog 226), shown by command and, while its switch is on, at every
// start-up. OK stores the check box as "App Settings"/"Donate Dialog"; any other way of
// closing stores nothing.
class CDonateDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 226, IDC_SHOW_AT_STARTUP = 1217, IDC_DONATE = 1219 };

    explicit CDonateDlg(QWidget* parent);

    // Whether the reminder shows at start-up ("Donate Dialog", default 1, non-zero).
    static bool IsShownAtStartup();

    void accept() override;

    int m_bShowAtStartup = 0;

private:
    QCheckBox* m_check = nullptr;
};

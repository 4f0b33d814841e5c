#pragma once
// The scan dialog: the device's options that matter (mode, resolution, source and the scan
// area), filled with the device's own values; "扫描" starts the scan with the values chosen.

#include "platform/scanner/core/ScanSettings.h"
#include "platform/wintypes/WinTypes.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QSpinBox;

class CScanSettingsDlg : public QDialog {
    Q_OBJECT
public:
    CScanSettingsDlg(const CScanSettings& device, QWidget* parent);

    // The device's settings with the values chosen in the dialog.
    CScanSettings Settings() const;

private:
    QComboBox* AddChoice(QFormLayout* form, const char* name, UINT label, const std::vector<std::string>& items,
                         const std::string& current);
    QDoubleSpinBox* AddLength(QFormLayout* form, const char* name, UINT label, ScanRange range, double value);

    CScanSettings m_device;
    QComboBox* m_mode = nullptr;
    QComboBox* m_source = nullptr;
    QSpinBox* m_resolution = nullptr;
    QDoubleSpinBox* m_left = nullptr;
    QDoubleSpinBox* m_top = nullptr;
    QDoubleSpinBox* m_width = nullptr;
    QDoubleSpinBox* m_height = nullptr;
};

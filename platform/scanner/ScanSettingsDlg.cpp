/*
 * Builds a form from a device's scan settings and reads the chosen values back. The constructor
 * adds a row for each option the device offers and leaves a control null when that option is
 * absent. Settings copies the device's settings and overwrites only the fields whose controls
 * exist, snapping the resolution to a listed value and clamping the area to the device's range.
 */
#include "platform/scanner/ScanSettingsDlg.h"

#include "platform/scanner/ScannerStrings.h"
#include "res/StringTable.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace {

// The listed resolution nearest to `dpi`, or `dpi` when the device takes any in its range.
double NearestResolution(const std::vector<double>& listed, double dpi)
{
    // An empty list means any resolution in the range is taken, so the spin box value stands; with
    // listed {75, 150, 300} and dpi 200, the result is 150, since 50 is less than 100, and on a
    // tie min_element keeps the first.
    if (listed.empty())
        return dpi;
    return *std::min_element(listed.begin(), listed.end(),
                             [dpi](double a, double b) { return std::abs(a - dpi) < std::abs(b - dpi); });
}

}   // namespace

CScanSettingsDlg::CScanSettingsDlg(const CScanSettings& device, QWidget* parent) : QDialog(parent), m_device(device)
{
    setObjectName(QStringLiteral("scan-settings"));
    setWindowTitle(LoadStringRes(IDS_SCAN));
    auto* form = new QFormLayout(this);
    m_mode = AddChoice(form, "mode", IDS_SCAN_MODE, device.modes, device.mode);
    if (device.hasResolution) {
        m_resolution = new QSpinBox(this);
        m_resolution->setObjectName(QStringLiteral("resolution"));
        const ScanRange range = device.resolutionRange;
        // The lower bound rounds up to a whole dpi and the upper bound truncates; max keeps the
        // range from being inverted when the device's max is below its min.
        m_resolution->setRange(int(std::ceil(range.min)), int(std::max(range.min, range.max)));
        m_resolution->setValue(int(std::lround(device.resolution)));
        form->addRow(LoadStringRes(IDS_SCAN_RESOLUTION), m_resolution);
    }
    m_source = AddChoice(form, "source", IDS_SCAN_SOURCE, device.sources, device.source);
    if (device.hasArea) {
        m_left = AddLength(form, "left", IDS_SCAN_LEFT, device.xRange, device.left);
        m_top = AddLength(form, "top", IDS_SCAN_TOP, device.yRange, device.top);
        // Width and height are shown rather than right and bottom; Settings turns them back into
        // edges.
        m_width = AddLength(form, "width", IDS_SCAN_WIDTH, device.xRange, device.right - device.left);
        m_height = AddLength(form, "height", IDS_SCAN_HEIGHT, device.yRange, device.bottom - device.top);
    }
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* scan = buttons->addButton(LoadStringRes(IDS_SCAN), QDialogButtonBox::AcceptRole);
    scan->setObjectName(QStringLiteral("scan"));
    scan->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

QComboBox* CScanSettingsDlg::AddChoice(QFormLayout* form, const char* name, UINT label, const std::vector<std::string>& items,
                                       const std::string& current)
{
    // No items means the device lacks the option: no row is added, and the null pointer returned
    // is checked by Settings.
    if (items.empty())
        return nullptr;
    auto* box = new QComboBox(this);
    box->setObjectName(QString::fromLatin1(name));
    for (const std::string& item : items)
        box->addItem(QString::fromStdString(item));
    // When current is not among the items, the first item added stays selected.
    box->setCurrentText(QString::fromStdString(current));
    form->addRow(LoadStringRes(label), box);
    return box;
}

QDoubleSpinBox* CScanSettingsDlg::AddLength(QFormLayout* form, const char* name, UINT label, ScanRange range, double value)
{
    auto* box = new QDoubleSpinBox(this);
    box->setObjectName(QString::fromLatin1(name));
    box->setDecimals(1);
    box->setRange(0, std::max(range.min, range.max));
    box->setValue(value);
    form->addRow(LoadStringRes(label), box);
    return box;
}

CScanSettings CScanSettingsDlg::Settings() const
{
    CScanSettings s = m_device;
    if (m_mode)
        s.mode = m_mode->currentText().toStdString();
    if (m_source)
        s.source = m_source->currentText().toStdString();
    if (m_resolution)
        s.resolution = NearestResolution(s.resolutions, m_resolution->value());
    if (s.hasArea) {
        s.left = m_left->value();
        s.top = m_top->value();
        // Edges are clamped to the range's max: left 10 and width 300 with xRange.max 215.9 give
        // right 215.9.
        s.right = std::min(s.left + m_width->value(), s.xRange.max);
        s.bottom = std::min(s.top + m_height->value(), s.yRange.max);
    }
    return s;
}

#pragma once
// The scanner selection dialog: lists the devices SANE finds, on a worker because a search of
// the network can take seconds, with a busy cursor meanwhile; a search that another device's
// call keeps out says the scanner is busy and lists once that device lets go, and Cancel still
// scans from the device used last.
// The default device is chosen when it is listed, else the first one. A dialog closed during
// the search goes at once and leaves the search to end on its worker, which owns what it fills.

#include "platform/framework/core/BackgroundTask.h"
#include "platform/scanner/core/SaneDevice.h"

#include <QDialog>

#include <memory>
#include <vector>

class QDialogButtonBox;
class QLabel;
class QListWidget;

class CSourceSelectDlg : public QDialog {
    Q_OBJECT
public:
    CSourceSelectDlg(const QString& defaultDevice, QWidget* parent);
    ~CSourceSelectDlg() override;

    // The device chosen with OK.
    QString SelectedDevice() const;
    // The first device listed, empty when the listing has not ended or found none.
    QString FirstDevice() const;

protected:
    bool event(QEvent* event) override;

private:
    void OnListed(WPARAM generation);

    QString m_default;
    QLabel* m_status = nullptr;
    QListWidget* m_list = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    std::shared_ptr<std::vector<SaneDeviceInfo>> m_found;   // the worker's until its closing report
    CBackgroundTask m_task;
};

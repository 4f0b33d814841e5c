#pragma once
// The progress of a scan: runs the read loop on a worker, shows the page being read and how
// far it is, and hands each complete page to the interface thread while the worker waits, so
// pages arrive one after another in order. 取消 stops the device within a read and drops the
// page being read; the dialog ends when the worker has ended.

#include "platform/framework/core/BackgroundTask.h"
#include "platform/scanner/core/ScanJob.h"

#include <QDialog>

#include <atomic>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

class CScanProgressDlg : public QDialog {
    Q_OBJECT
public:
    // Takes a page on the interface thread; false stops the scan.
    using PageHandler = std::function<bool(CScanPage& page)>;

    CScanProgressDlg(CScanJob& job, PageHandler onPage, QWidget* parent);
    ~CScanProgressDlg() override;

    // Runs the job; returns when it has ended, whether finished, failed or cancelled.
    void Run();

protected:
    bool event(QEvent* event) override;
    void reject() override;

private:
    void OnProgress(int percent);
    void OnPage(WPARAM generation, CScanPage* page);
    void OnDone(WPARAM generation);

    CScanJob& m_job;
    PageHandler m_onPage;
    QLabel* m_label = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancelButton = nullptr;
    int m_page = 1;
    std::atomic<bool> m_cancel{false};
    CBackgroundTask m_task;
};

#pragma once
// The progress of a scan: runs the read loop on a worker, shows the page being read and how
// far it is, and hands each complete page's picture to the interface thread while the worker
// waits, so pages arrive one after another in order. 取消 cancels the job (which stops a read in
// progress with sane_cancel from the interface thread) and closes the dialog at once; the job is
// left to end on its worker, whatever the device does, and is dropped. While the window has a
// page (saving it on a worker, the window painting), 取消 waits until it is done with it and
// then ends the job before it asks the device for another page.

#include "platform/framework/core/BackgroundTask.h"
#include "platform/scanner/core/ScanJob.h"

#include <QDialog>

#include <functional>
#include <memory>

class CxImage;
class QLabel;
class QProgressBar;
class QPushButton;

class CScanProgressDlg : public QDialog {
    Q_OBJECT
public:
    // Takes a page's picture on the interface thread; false stops the scan.
    using PageHandler = std::function<bool(CxImage& picture)>;

    CScanProgressDlg(std::shared_ptr<CScanJob> job, PageHandler onPage, QWidget* parent);
    ~CScanProgressDlg() override;

    enum class Outcome {
        Ended,       // finished or failed: the job's status tells
        Cancelled,   // by the user (or the window going); the job is no longer the caller's
        NoWorker,    // the reading worker could not be made, which has been told
    };
    Outcome Run();

protected:
    bool event(QEvent* event) override;
    void reject() override;

private:
    void OnProgress(int percent);
    void OnPage(WPARAM generation, CxImage* picture);
    void OnDone();

    std::shared_ptr<CScanJob> m_job;
    PageHandler m_onPage;
    QLabel* m_label = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancelButton = nullptr;
    int m_page = 1;
    bool m_handingOver = false;   // the window has a page (OnPage)
    bool m_cancelAfterPage = false;
    CBackgroundTask m_task;
};

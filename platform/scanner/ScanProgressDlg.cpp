#include "platform/scanner/ScanProgressDlg.h"

#include "platform/framework/PlainMessageBox.h"
#include "platform/framework/core/WindowMessage.h"
#include "platform/scanner/ScannerStrings.h"
#include "platform/scanner/core/SaneLibrary.h"
#include "res/StringTable.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr UINT WM_SCAN_PROGRESS = WM_APP + 0x561;
constexpr UINT WM_SCAN_PAGE = WM_APP + 0x562;
constexpr UINT WM_SCAN_DONE = WM_APP + 0x563;

}   // namespace

CScanProgressDlg::CScanProgressDlg(std::shared_ptr<CScanJob> job, PageHandler onPage, QWidget* parent)
    : QDialog(parent), m_job(std::move(job)), m_onPage(std::move(onPage))
{
    setObjectName(QStringLiteral("scan-progress"));
    setWindowTitle(LoadStringRes(IDS_SCAN));
    setModal(true);
    m_label = new QLabel(LoadStringRes(IDS_SCANNING_PAGE).arg(m_page), this);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_cancelButton = new QPushButton(LoadStringRes(IDS_SCAN_CANCEL), this);
    m_cancelButton->setObjectName(QStringLiteral("cancel"));
    connect(m_cancelButton, &QPushButton::clicked, this, &CScanProgressDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_progress);
    layout->addWidget(m_cancelButton, 0, Qt::AlignRight);
}

CScanProgressDlg::~CScanProgressDlg()
{
    // A dialog that goes while its job runs (the program quitting) stops the job.
    m_job->Cancel();
    m_task.Release();
}

CScanProgressDlg::Outcome CScanProgressDlg::Run()
{
    const HWND self = GetSafeHwnd(this);
    const bool started = m_task.Start([job = m_job, self,
                                       exitHold = CSaneLibrary::Instance().HoldExit(CSaneLibrary::ExitWait::Device)](
                                          CTaskRun& run) mutable {
        job->Run(
            // The picture stays the worker's; the interface takes it while the worker waits.
            [&run, self](CxImage& picture) {
                return run.Ask(self, WM_SCAN_PAGE, reinterpret_cast<LPARAM>(&picture), 0) != 0;
            },
            [&run, self](int percent) { run.Post(self, WM_SCAN_PROGRESS, percent); });
        run.Post(self, WM_SCAN_DONE);
        // A job left here after 取消 may hold the device last: it closes before the exit stops
        // waiting for it.
        job.reset();
        exitHold.reset();
    });
    if (!started) {
        CPlainMessageBox::ShowThreadStartFailure(parentWidget());
        return Outcome::NoWorker;
    }
    return exec() == QDialog::Accepted ? Outcome::Ended : Outcome::Cancelled;
}

bool CScanProgressDlg::event(QEvent* event)
{
    if (event->type() != CWndMessageEvent::Type())
        return QDialog::event(event);
    auto* m = static_cast<CWndMessageEvent*>(event);
    if (!m_task.IsCurrent(m->wParam))
        return true;
    switch (m->message) {
    case WM_SCAN_PROGRESS: OnProgress(int(m->lParam)); break;
    case WM_SCAN_PAGE: OnPage(m->wParam, reinterpret_cast<CxImage*>(m->lParam)); break;
    case WM_SCAN_DONE: OnDone(); break;
    default: return QDialog::event(event);
    }
    return true;
}

void CScanProgressDlg::OnProgress(int percent)
{
    m_progress->setValue(percent);
}

void CScanProgressDlg::OnPage(WPARAM generation, CxImage* picture)
{
    m_handingOver = true;
    const bool more = m_onPage(*picture);
    m_handingOver = false;
    m_task.Answer(generation, more && !m_cancelAfterPage ? 1 : 0);
    if (m_cancelAfterPage) {
        reject();
        return;
    }
    m_label->setText(LoadStringRes(IDS_SCANNING_PAGE).arg(++m_page));
    m_progress->setValue(0);
}

void CScanProgressDlg::OnDone()
{
    m_task.Join();
    done(QDialog::Accepted);
}

void CScanProgressDlg::reject()
{
    // The page is the worker's, which a cancelled job lets go of: the window keeps it until it
    // is done with it (a large page's save), and the scan stops then.
    if (m_handingOver) {
        m_cancelAfterPage = true;
        return;
    }
    m_job->Cancel();
    m_task.Release();
    QDialog::reject();
}

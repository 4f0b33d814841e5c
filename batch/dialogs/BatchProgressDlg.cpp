/*
 * Runs a batch job under a modal progress dialog. OnInitDialog puts plain-function callbacks into
 * the job and starts its thread procedure on a background task. That task first fills a
 * thread-local reporter, so each callback queues a Report in the dialog's outbox and posts
 * WM_BATCH_REPORTS without waiting. event() hands that message to OnReports, which updates the
 * widgets. End, Cancel or Escape all lead to OnCancel, which stops the worker, waits with events
 * flowing, joins, and shows the last queued reports. RunBatchJob then lists the failures and
 * notes.
 */
#include "batch/dialogs/BatchProgressDlg.h"

#include "platform/framework/PlainMessageBox.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/GdiTypes.h"
#include "res/StringTable.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The callbacks have queued reports for the dialog.
constexpr UINT WM_BATCH_REPORTS = WM_APP + 0x131;

// Where the callbacks of the batch worker on this thread report; empty on other threads.
struct Reporter {
    CTaskRun* run = nullptr;
    HWND dialog = nullptr;
    CBatchProgressDlg::Outbox* outbox = nullptr;
};
// One per thread, so callbacks on any thread other than a dialog's worker find run null and report
// nothing.
thread_local Reporter t_reporter;

void Report(CBatchProgressDlg::Report report)
{
    // run and outbox are set together in the worker lambda, so testing run is enough before using
    // outbox.
    if (t_reporter.run)
        t_reporter.outbox->Deliver(*t_reporter.run, t_reporter.dialog, WM_BATCH_REPORTS, std::move(report));
}

// One line of the summary's details: the file, then what befell it.
QString SummaryLine(const QString& path, const QString& text)
{
    return path.isEmpty() ? text : path + QStringLiteral(": ") + text;
}

} // namespace

void BatchBeginCallback()
{
    Report({CBatchProgressDlg::Report::Begin, 0, 0, {}});
}

void BatchFileStartCallback(const char* path)
{
    Report({CBatchProgressDlg::Report::FileStart, 0, 0, QString::fromUtf8(path)});
}

void BatchFileCallback(int index, int total, const char* path)
{
    Report({CBatchProgressDlg::Report::File, index, total, QString::fromUtf8(path)});
}

void BatchDoneCallback(int done, int total)
{
    Report({CBatchProgressDlg::Report::Done, done, total, {}});
}

void BatchEndCallback()
{
    Report({CBatchProgressDlg::Report::End, 0, 0, {}});
}

int BatchRowProgressCallback(int done, int total)
{
    // Row reports are thinned. With total 120, only done values 50, 100 and 119 are reported, and
    // done of 0 or less is never reported.
    if (done <= 0 || (done % 50 != 0 && done < total - 1))
        return 0;
    Report({CBatchProgressDlg::Report::Rows, done, total, {}});
    // The return value is always 0, whether or not a report was sent.
    return 0;
}

CBatchProgressDlg::CBatchProgressDlg(CBatchJob* job, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_job(job)
{
    setObjectName(QString::number(IDD_BATCH_PROGRESS));
    setFont(QFont(QStringLiteral("宋体"), 9));
    setModal(true);
    m_title = new QLabel(this);
    // The heading speaks in the interface's own face, not the dialog's serif one.
    m_title->setFont(LogFontToQFont(InterfaceLogFont()));
    m_rows = new QProgressBar(this);
    m_counter = new QLabel(this);
    m_counter->setAlignment(Qt::AlignCenter);
    m_files = new QProgressBar(this);
    m_path = new QPlainTextEdit(this);
    m_path->setReadOnly(true);
    m_path->setMaximumHeight(48);
    // Not auto-default, so Enter does not press Cancel; keyPressEvent swallows Enter as well.
    m_cancel = new QPushButton(LoadStringRes(38904, QStringLiteral("取消")), this);
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &CBatchProgressDlg::OnCancel);

    // Each widget gets its template control id as its object name, in the top-to-bottom order of
    // the layout.
    const std::pair<QWidget*, int> ids[] = {{m_title, IDC_BATCH_TITLE}, {m_rows, IDC_BATCH_ROWS},
                                            {m_counter, IDC_BATCH_COUNTER}, {m_files, IDC_BATCH_FILES},
                                            {m_path, IDC_BATCH_PATH}};
    auto* layout = new QVBoxLayout(this);
    for (const auto& [widget, id] : ids) {
        widget->setObjectName(QString::number(id));
        layout->addWidget(widget);
    }
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
    for (QProgressBar* bar : {m_rows, m_files}) {
        bar->setRange(0, 100);
        bar->setValue(0);
    }
    resize(606, 240);
}

CBatchProgressDlg::~CBatchProgressDlg()
{
    // Stops a worker that is still running when the dialog is destroyed without OnCancel having
    // run.
    if (m_task.IsRunning())
        m_job->CancelRun();
}

int CBatchProgressDlg::DoModal()
{
    // When the start fails, exec is never entered and the dialog reports Rejected.
    if (!OnInitDialog())
        return Rejected;
    return exec();
}

bool CBatchProgressDlg::OnInitDialog()
{
    if (!m_job || !m_job->m_pfnThreadProc)
        return false;
    m_job->m_pfnOnBegin = BatchBeginCallback;
    m_job->m_pfnOnEnd = BatchEndCallback;
    m_job->m_pfnOnFileStart = BatchFileStartCallback;
    m_job->m_pfnOnFile = BatchFileCallback;
    m_job->m_pfnOnDone = BatchDoneCallback;
    m_job->m_pfnOnRows = BatchRowProgressCallback;
    // The window handle and the outbox pointer are captured by value. The worker then reaches this
    // dialog only through t_reporter, which is set on its own thread before the job runs and
    // cleared afterwards.
    const bool started = m_task.Start([job = m_job, dialog = GetSafeHwnd(this), outbox = &m_reports](CTaskRun& run) {
        t_reporter = {&run, dialog, outbox};
        job->m_pfnThreadProc(job);
        t_reporter = {};
    });
    if (!started)
        CPlainMessageBox::ShowThreadStartFailure(parentWidget());
    return started;
}

bool CBatchProgressDlg::event(QEvent* e)
{
    if (e->type() == CWndMessageEvent::Type()) {
        const auto* m = static_cast<CWndMessageEvent*>(e);
        if (m->message == WM_BATCH_REPORTS) {
            OnReports(m->wParam);
            return true;
        }
    }
    return QDialog::event(e);
}

void CBatchProgressDlg::OnReports(WPARAM generation)
{
    // Only the reports that the outbox gives back for this task and the message's generation are
    // handled, in queue order.
    for (const Report& report : m_reports.Take(m_task, generation)) {
        switch (report.kind) {
        case Report::Begin:
            m_title->setText(m_job->m_strTitle);
            break;
        case Report::FileStart:
            m_path->setPlainText(report.path);
            m_rows->setValue(0);
            break;
        case Report::File:
            m_path->setPlainText(report.path);
            ShowCount(report.first, report.second);
            break;
        case Report::Done:
            ShowCount(report.first, report.second);
            break;
        case Report::Rows:
            // Percentage of rows done; for example, 119 of 120 gives 99.
            m_rows->setValue(MulDiv(report.first, 100, report.second));
            break;
        case Report::End:
            // End closes the dialog through the same path as Cancel. When the reports are flushed
            // inside OnCancel, m_closing makes this call return at once.
            OnCancel();
            break;
        }
    }
}

void CBatchProgressDlg::ShowCount(int count, int total)
{
    // A file reported in list order may come after later files were counted done.
    m_count = std::max(m_count, count);
    m_counter->setText(QStringLiteral("%1 / %2").arg(m_count).arg(total));
    m_files->setValue(MulDiv(m_count, 100, total));
}

void CBatchProgressDlg::keyPressEvent(QKeyEvent* e)
{
    // Swallowed, so neither key reaches QDialog's default handling.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void CBatchProgressDlg::reject()
{
    // Closing by the window or by Escape goes through the same cancel and wait path.
    OnCancel();
}

void CBatchProgressDlg::OnCancel()
{
    // Guards against re-entry, because End reports can arrive while OnCancel is already waiting.
    if (m_closing)
        return;
    m_closing = true;
    m_cancel->setEnabled(false);
    // A job that has already finished is not cancelled; the worker is still waited for and joined.
    if (m_job && !m_job->m_bFinished)
        m_job->CancelRun();
    WaitForWorker();
    Join();
    QDialog::reject();
}

void CBatchProgressDlg::WaitForWorker()
{
    // Events keep flowing while the worker ends its current read or row, so a slow file never
    // freezes the window; the cancel button is off meanwhile, so nothing re-enters here.
    if (!m_task.IsRunning() || m_task.IsFinished())
        return;
    QEventLoop loop;
    QTimer poll;
    // The loop checks every kWorkerPollMs (10 ms) and quits once the task has finished.
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (m_task.IsFinished())
            loop.quit();
    });
    poll.start(kWorkerPollMs);
    loop.exec();
}

void CBatchProgressDlg::Join()
{
    // The worker only posts, so joining cannot deadlock.
    m_task.Join();
    // Show the worker's last reports before the dialog goes.
    QCoreApplication::sendPostedEvents(this, CWndMessageEvent::Type());
}

void RunBatchJob(CBatchJob* job, QWidget* parent)
{
    if (!job)
        return;
    {
        // Scoped so the dialog and its task are gone before the summary box opens.
        CBatchProgressDlg dialog(job, parent);
        dialog.DoModal();
    }
    const auto& failures = job->Failures();
    const auto& notes = job->Notes();
    if (failures.empty() && notes.empty())
        return;
    QStringList summary, lines;
    // The count is that of the failure records, one for each failure the job reported.
    if (!failures.empty())
        summary << LoadStringRes(38905, QStringLiteral("%1 file(s) could not be processed.")).arg(failures.size());
    if (!notes.empty())
        summary << LoadStringRes(38908, QStringLiteral("Some saved files need your attention."));
    for (const BatchFailure& failure : failures)
        lines << SummaryLine(failure.path, failure.reason);
    for (const BatchNote& note : notes)
        lines << SummaryLine(note.path, note.note);
    // One warning box holds both headings, with one detail line for each failure and then one for
    // each note.
    CPlainMessageBox box(QMessageBox::Warning, job->m_strTitle, summary.join(QLatin1Char('\n')), QMessageBox::Ok, parent);
    box.setDetailedText(lines.join(QLatin1Char('\n')));
    box.exec();
}

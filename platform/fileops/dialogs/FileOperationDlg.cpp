/*
 * Runs a file operation as a background task and shows its progress in the dialog; the worker and
 * the interface thread talk only through posted messages and the outbox. StartWork gives the work
 * hooks that post throttled progress, ask the replace question and wait for its answer, and share
 * the cancel flag; event routes the three messages to OnProgress, OnQuestion and OnDone. Run waits
 * in a local event loop, first without user input for kShowAfterMs, then modally with the dialog
 * shown, until OnDone joins the worker and quits the loop. Each message carries the task's
 * generation, and handlers drop those that are not current.
 */
#include "platform/fileops/dialogs/FileOperationDlg.h"

#include "res/StringTable.h"

#include <QEventLoop>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace {

// Messages private to this dialog; each is posted to the dialog's own handle with the task
// generation in wParam.
constexpr UINT WM_FILEOP_PROGRESS = WM_APP + 0x250;
constexpr UINT WM_FILEOP_QUESTION = WM_APP + 0x251;
constexpr UINT WM_FILEOP_DONE = WM_APP + 0x252;

constexpr UINT IDS_FILEOP_COUNT = 61904;
constexpr UINT IDS_FILEOP_CANCEL = 61905;

// Progress reports go out at most this often; the bar needs no more.
constexpr auto kReportEvery = std::chrono::milliseconds(40);

// Scales done out of total to 0..1000, the bar's range, capping at 1000 and giving 0 when total is
// zero or less. Example: 3 of 8 files gives 3*1000/8 = 375.
int Permille(qint64 done, qint64 total)
{
    return total > 0 ? int(std::min<qint64>(1000, done * 1000 / total)) : 0;
}

}   // namespace

CFileOperationDlg::CFileOperationDlg(const QString& title, Work work, Question ask, QWidget* parent)
    : QDialog(parent), m_work(std::move(work)), m_ask(std::move(ask))
{
    setWindowTitle(title);
    setFont(QFont(QStringLiteral("宋体"), 9));
    m_current = new QLabel(this);
    m_current->setTextFormat(Qt::PlainText);
    m_current->setMinimumWidth(380);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 1000);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_count = new QLabel(this);
    m_cancelButton = new QPushButton(LoadStringRes(IDS_FILEOP_CANCEL, QStringLiteral("取消")), this);
    // Not auto-default, so Enter pressed in the dialog does not stop the operation.
    m_cancelButton->setAutoDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this, &CFileOperationDlg::OnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_current);
    layout->addWidget(m_bar);
    layout->addWidget(m_count);
    layout->addWidget(m_cancelButton, 0, Qt::AlignRight);
}

CFileOperationDlg::~CFileOperationDlg()
{
    // The flag is set before Stop, so a worker still running sees the stop at its next poll.
    m_cancel = true;
    m_task.Stop();
}

FileOpResult CFileOperationDlg::Run()
{
    if (!StartWork()) {
        // Nothing was touched: told as a stop, with the reason.
        m_result.cancelled = true;
        m_result.error = ThreadStartFailureText();
        return m_result;
    }
    QEventLoop wait;
    m_loop = &wait;
    // The timer is a child of the loop, so it cannot fire once the loop is gone; when the work
    // ends first, OnDone quits the loop early and the dialog is never shown.
    QTimer::singleShot(kShowAfterMs, &wait, &QEventLoop::quit);
    if (!m_done)
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    // Still running after the wait: the dialog is shown modal and the second loop takes input, so
    // Cancel can be clicked, until OnDone quits it.
    if (!m_done) {
        setWindowModality(Qt::ApplicationModal);
        show();
        wait.exec();
    }
    // Cleared before returning, so a late quit cannot reach a loop that has gone out of scope.
    m_loop = nullptr;
    hide();
    return m_result;
}

bool CFileOperationDlg::StartWork()
{
    const HWND self = GetSafeHwnd(this);
    return m_task.Start([this, self](CTaskRun& run) {
        // Starts one interval back, so the first report goes out at once.
        auto last = std::chrono::steady_clock::now() - kReportEvery;
        FileOpHooks hooks;
        hooks.cancel = &m_cancel;
        hooks.progress = [&](const FileOpProgress& progress) {
            const auto now = std::chrono::steady_clock::now();
            // A report coming within kReportEvery of the last one sent is dropped, not queued.
            if (now - last < kReportEvery)
                return;
            last = now;
            m_progress.Deliver(run, self, WM_FILEOP_PROGRESS, progress);
        };
        hooks.ask = [&](const QString&, const QString& target) {
            {
                std::lock_guard lock(m_questionMutex);
                // The target is stored under the mutex before asking, and OnQuestion reads it
                // under the same mutex on the interface thread.
                m_questionTarget = target;
            }
            // Ask waits on the worker for the number OnQuestion hands to Answer, which is turned
            // back into an OverwriteAnswer.
            return OverwriteAnswer(run.Ask(self, WM_FILEOP_QUESTION, 0, int(OverwriteAnswer::Cancel)));
        };
        // Written on the worker; Run reads m_result only after OnDone has joined the task.
        m_result = m_work(hooks);
        run.Post(self, WM_FILEOP_DONE);
    });
}

bool CFileOperationDlg::event(QEvent* e)
{
    if (e->type() != CWndMessageEvent::Type())
        return QDialog::event(e);
    const auto* m = static_cast<CWndMessageEvent*>(e);
    switch (m->message) {
    case WM_FILEOP_PROGRESS:
        OnProgress(m->wParam);
        return true;
    case WM_FILEOP_QUESTION:
        OnQuestion(m->wParam);
        return true;
    case WM_FILEOP_DONE:
        OnDone(m->wParam);
        return true;
    default:
        return QDialog::event(e);
    }
}

void CFileOperationDlg::OnProgress(WPARAM generation)
{
    // Only the newest report taken is shown; the earlier ones are superseded by it.
    const std::vector<FileOpProgress> reports = m_progress.Take(m_task, generation);
    if (!reports.empty())
        Show(reports.back());
}

void CFileOperationDlg::OnQuestion(WPARAM generation)
{
    // A question from a run that is no longer current is ignored.
    if (!m_task.IsCurrent(generation))
        return;
    QString target;
    {
        std::lock_guard lock(m_questionMutex);
        target = m_questionTarget;
    }
    // The question goes over the dialog once it is visible and over the owner before that, since
    // during the first wait the dialog is still hidden.
    const OverwriteAnswer answer = m_ask(isVisible() ? this : parentWidget(), target);
    m_task.Answer(generation, int(answer));
}

void CFileOperationDlg::OnDone(WPARAM generation)
{
    if (!m_task.IsCurrent(generation))
        return;
    // Joined before m_done is set, so m_result is complete when Run reads it.
    m_task.Join();
    m_done = true;
    if (m_loop)
        m_loop->quit();
}

void CFileOperationDlg::Show(const FileOpProgress& progress)
{
    m_current->setText(progress.current);
    // Bytes drive the bar when any are counted; otherwise the file counts do.
    m_bar->setValue(progress.bytesTotal > 0 ? Permille(progress.bytesDone, progress.bytesTotal)
                                            : Permille(progress.filesDone, progress.filesTotal));
    const QLocale locale;
    m_count->setText(LoadStringRes(IDS_FILEOP_COUNT, QStringLiteral("%1 / %2 files, %3 / %4"))
                         .arg(progress.filesDone)
                         .arg(progress.filesTotal)
                         .arg(locale.formattedDataSize(progress.bytesDone), locale.formattedDataSize(progress.bytesTotal)));
}

void CFileOperationDlg::OnCancel()
{
    // Only sets the flag the worker polls; the dialog stays until OnDone, and the button is
    // disabled so the stop is asked once.
    m_cancel = true;
    m_cancelButton->setEnabled(false);
}

void CFileOperationDlg::reject()
{
    // Escape and the close box cancel instead of closing, so the dialog does not go while the
    // worker runs.
    OnCancel();
}

#include "batch/dialogs/BatchProgressDlg.h"

#include "platform/gdi/GdiTypes.h"
#include "res/StringTable.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <atomic>

namespace {

// The one open progress dialog; set while its worker may call back.
std::atomic<CBatchProgressDlg*> g_batchDialog{nullptr};
std::atomic<CBatchJob*> g_batchJob{nullptr};

// A report from the worker, handled on the user-interface thread.
class BatchReportEvent : public QEvent {
public:
    enum Kind { Begin, File, Rows, End };
    BatchReportEvent(Kind kind, int a = 0, int b = 0, QString text = {})
        : QEvent(Type()), kind(kind), first(a), second(b), path(std::move(text)) {}
    static QEvent::Type Type()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    Kind kind;
    int first;
    int second;
    QString path;
};

void Report(BatchReportEvent* e)
{
    if (CBatchProgressDlg* dialog = g_batchDialog.load())
        QCoreApplication::postEvent(dialog, e);
    else
        delete e;
}

} // namespace

void BatchBeginCallback()
{
    Report(new BatchReportEvent(BatchReportEvent::Begin));
}

void BatchFileCallback(int index, int total, const char* path)
{
    Report(new BatchReportEvent(BatchReportEvent::File, index, total, QString::fromUtf8(path)));
}

void BatchEndCallback()
{
    Report(new BatchReportEvent(BatchReportEvent::End));
}

int BatchRowProgressCallback(int done, int total)
{
    if (done <= 0 || (done % 50 != 0 && done < total - 1))
        return 0;
    Report(new BatchReportEvent(BatchReportEvent::Rows, done, total));
    return 0;
}

CBatchProgressDlg::CBatchProgressDlg(CBatchJob* job, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_job(job)
{
    setObjectName(QString::number(IDD_BATCH_PROGRESS));
    setFont(QFont(QStringLiteral("宋体"), 9));
    setModal(true);
    m_title = new QLabel(this);
    m_rows = new QProgressBar(this);
    m_counter = new QLabel(this);
    m_counter->setAlignment(Qt::AlignCenter);
    m_files = new QProgressBar(this);
    m_path = new QPlainTextEdit(this);
    m_path->setReadOnly(true);
    m_path->setMaximumHeight(48);
    auto* cancel = new QPushButton(LoadStringRes(38904, QStringLiteral("取消")), this);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &CBatchProgressDlg::OnCancel);

    const std::pair<QWidget*, int> ids[] = {{m_title, IDC_BATCH_TITLE}, {m_rows, IDC_BATCH_ROWS},
                                            {m_counter, IDC_BATCH_COUNTER}, {m_files, IDC_BATCH_FILES},
                                            {m_path, IDC_BATCH_PATH}};
    auto* layout = new QVBoxLayout(this);
    for (const auto& [widget, id] : ids) {
        widget->setObjectName(QString::number(id));
        layout->addWidget(widget);
    }
    layout->addWidget(cancel, 0, Qt::AlignRight);
    for (QProgressBar* bar : {m_rows, m_files}) {
        bar->setRange(0, 100);
        bar->setValue(0);
    }
    resize(606, 240);
}

CBatchProgressDlg::~CBatchProgressDlg()
{
    if (m_worker.joinable()) {
        m_job->CancelRun();
        Join();
    }
}

int CBatchProgressDlg::DoModal()
{
    if (!OnInitDialog())
        return Rejected;
    return exec();
}

bool CBatchProgressDlg::OnInitDialog()
{
    if (!m_job || !m_job->m_pfnThreadProc)
        return false;
    g_batchDialog = this;
    g_batchJob = m_job;
    m_job->m_pfnOnBegin = BatchBeginCallback;
    m_job->m_pfnOnEnd = BatchEndCallback;
    m_job->m_pfnOnFile = BatchFileCallback;
    m_job->m_pfnOnRows = BatchRowProgressCallback;
    m_worker = std::thread(m_job->m_pfnThreadProc, m_job);
    return true;
}

bool CBatchProgressDlg::event(QEvent* e)
{
    if (e->type() != BatchReportEvent::Type())
        return QDialog::event(e);
    const auto* report = static_cast<BatchReportEvent*>(e);
    switch (report->kind) {
    case BatchReportEvent::Begin:
        if (CBatchJob* job = g_batchJob.load())
            m_title->setText(job->m_strTitle);
        break;
    case BatchReportEvent::File:
        m_counter->setText(QStringLiteral("%1 / %2").arg(report->first).arg(report->second));
        m_path->setPlainText(report->path);
        m_files->setValue(MulDiv(report->first, 100, report->second));
        break;
    case BatchReportEvent::Rows:
        m_rows->setValue(MulDiv(report->first, 100, report->second));
        break;
    case BatchReportEvent::End:
        if (!m_closing)
            OnCancel();
        break;
    }
    return true;
}

void CBatchProgressDlg::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void CBatchProgressDlg::reject()
{
    OnCancel();
}

void CBatchProgressDlg::OnCancel()
{
    m_closing = true;
    if (m_job && !m_job->m_bFinished)
        m_job->CancelRun();
    Join();
    QDialog::reject();
}

void CBatchProgressDlg::Join()
{
    // The worker only posts, so joining cannot deadlock; it stops within a row once cancelled.
    if (m_worker.joinable())
        m_worker.join();
    // Show the worker's last reports before the dialog goes.
    QCoreApplication::sendPostedEvents(this, BatchReportEvent::Type());
    CBatchProgressDlg* self = this;
    g_batchDialog.compare_exchange_strong(self, nullptr);
    g_batchJob = nullptr;
}

void RunBatchJob(CBatchJob* job, QWidget* parent)
{
    if (!job)
        return;
    {
        CBatchProgressDlg dialog(job, parent);
        dialog.DoModal();
    }
    const auto& failures = job->Failures();
    if (failures.empty())
        return;
    QStringList lines;
    for (const BatchFailure& failure : failures)
        lines << (failure.path.isEmpty() ? failure.reason : failure.path + QStringLiteral(": ") + failure.reason);
    QMessageBox box(QMessageBox::Warning, job->m_strTitle,
                    LoadStringRes(38905, QStringLiteral("%1 file(s) could not be processed.")).arg(failures.size()),
                    QMessageBox::Ok, parent);
    box.setDetailedText(lines.join(QLatin1Char('\n')));
    box.exec();
}

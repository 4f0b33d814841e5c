#pragma once
// The modal dialog that runs a batch job: it installs its callbacks into the job, starts the
// job's worker, shows the title, the file the run is on and its rows, the files of the run,
// and closes when the worker ends. Cancel stops the worker within a row and waits for it.
// Escape and Enter do nothing, so only Cancel or the end closes it.
//
// The job's thread procedure runs on the dialog's background task. The callbacks are plain
// functions called on that thread; they hand their reports to the dialog through its outbox
// and never wait for the user-interface thread. The dialog waits for the task with events
// flowing, so a worker stuck in a slow read never freezes its window.

#include "batch/BatchJob.h"
#include "platform/framework/core/TaskOutbox.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// Control ids of the dialog's template.
enum BatchProgressControl : int {
    IDD_BATCH_PROGRESS = 181,
    IDC_BATCH_PATH = 1129,
    IDC_BATCH_ROWS = 1130,
    IDC_BATCH_FILES = 1131,
    IDC_BATCH_TITLE = 1132,
    IDC_BATCH_COUNTER = 1134,
};

class CBatchProgressDlg : public QDialog {
    Q_OBJECT
public:
    CBatchProgressDlg(CBatchJob* job, QWidget* parent = nullptr);
    ~CBatchProgressDlg() override;

    // Starts the run and returns once it has ended or was cancelled and the worker is gone.
    int DoModal();

    QProgressBar* RowBar() const { return m_rows; }
    QProgressBar* FileBar() const { return m_files; }
    QLabel* Counter() const { return m_counter; }
    QLabel* Title() const { return m_title; }
    QPlainTextEdit* PathEdit() const { return m_path; }
    QPushButton* CancelButton() const { return m_cancel; }

    void OnCancel();

    // What a callback tells the dialog.
    struct Report {
        enum Kind { Begin, FileStart, File, Done, Rows, End } kind;
        int first = 0;
        int second = 0;
        QString path;
    };
    using Outbox = CTaskOutbox<Report>;

protected:
    bool OnInitDialog();
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;

private:
    static constexpr int kWorkerPollMs = 10;

    void OnReports(WPARAM generation);
    // Counter and lower bar: the file reported last, or the files done when more (several
    // workers end files ahead of the one shown).
    void ShowCount(int count, int total);
    void WaitForWorker();
    void Join();

    CBatchJob* m_job;
    bool m_closing = false;
    int m_count = 0;
    Outbox m_reports;
    CBackgroundTask m_task;
    QPushButton* m_cancel;
    QLabel* m_title;
    QProgressBar* m_rows;
    QLabel* m_counter;
    QProgressBar* m_files;
    QPlainTextEdit* m_path;
};

// The worker's callbacks; they report to the open progress dialog, if any.
void BatchBeginCallback();
void BatchFileStartCallback(const char* path);
void BatchFileCallback(int index, int total, const char* path);
void BatchDoneCallback(int done, int total);
void BatchEndCallback();
int BatchRowProgressCallback(int done, int total);

// Runs the job in a progress dialog and then lists the files that could not be processed and
// the notes on those it saved.
void RunBatchJob(CBatchJob* job, QWidget* parent);

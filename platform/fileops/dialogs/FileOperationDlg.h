#pragma once
// A copy, move or delete of the file list run on a worker, and its progress dialog: the
// operation's title, the entry being handled, a progress bar, the files and bytes done and
// 取消. The dialog appears only when the work takes longer than about half a second; until
// then the user's input waits, and from then the dialog is modal. The folder list keeps
// repainting and following the changes all the while.
//
// The replace question is asked on the interface thread while the worker waits for its
// answer. Cancel stops after the entry being handled: a file being copied is removed and its
// source kept, entries already done stay done.

#include "platform/fileops/FileOperation.h"
#include "platform/framework/core/BackgroundTask.h"
#include "platform/framework/core/TaskOutbox.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>

class QEventLoop;
class QLabel;
class QProgressBar;
class QPushButton;

class CFileOperationDlg : public QDialog {
    Q_OBJECT
public:
    // The operation itself, called on the worker with the hooks the dialog fills.
    using Work = std::function<FileOpResult(const FileOpHooks& hooks)>;
    // Asked on the interface thread about an existing target, with the window to put it over.
    using Question = std::function<OverwriteAnswer(QWidget* parent, const QString& target)>;

    // The dialog shows itself after this many milliseconds of work.
    static constexpr int kShowAfterMs = 500;

    CFileOperationDlg(const QString& title, Work work, Question ask, QWidget* parent);
    ~CFileOperationDlg() override;

    // Runs the work and returns its result once the worker has ended.
    FileOpResult Run();

    QProgressBar* Bar() const { return m_bar; }
    QLabel* CurrentLabel() const { return m_current; }
    QLabel* CountLabel() const { return m_count; }
    QPushButton* CancelButton() const { return m_cancelButton; }

    void OnCancel();

protected:
    bool event(QEvent* e) override;
    // Escape and the close box cancel; the dialog goes when the worker has ended.
    void reject() override;

private:
    bool StartWork();
    void OnProgress(WPARAM generation);
    void OnQuestion(WPARAM generation);
    void OnDone(WPARAM generation);
    void Show(const FileOpProgress& progress);

    Work m_work;
    Question m_ask;
    QLabel* m_current;
    QProgressBar* m_bar;
    QLabel* m_count;
    QPushButton* m_cancelButton;

    std::atomic<bool> m_cancel{false};
    std::mutex m_questionMutex;
    QString m_questionTarget;   // the target the waiting worker asks about
    FileOpResult m_result;      // the worker's, read once it has been joined
    CTaskOutbox<FileOpProgress> m_progress;
    CBackgroundTask m_task;
    QEventLoop* m_loop = nullptr;
    bool m_done = false;
};

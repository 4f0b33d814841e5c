#include "platform/scanner/WorkerCall.h"

#include "platform/framework/core/BackgroundTask.h"

#include <QApplication>
#include <QEventLoop>

namespace {

constexpr UINT WM_WORKER_CALL_DONE = WM_APP + 0x564;

// The loop the interface turns until the worker's closing report.
class CallLoop : public QEventLoop {
protected:
    bool event(QEvent* event) override
    {
        if (event->type() != CWndMessageEvent::Type())
            return QEventLoop::event(event);
        quit();
        return true;
    }
};

}   // namespace

void CWorkerCall::Run(const std::function<void()>& work)
{
    CallLoop loop;
    const HWND self = GetSafeHwnd(&loop);
    CBackgroundTask task;
    const bool started = task.Start([&work, self](CTaskRun& run) {
        work();
        run.Post(self, WM_WORKER_CALL_DONE);
    });
    if (!started) {
        work();
        return;
    }
    QApplication::setOverrideCursor(Qt::BusyCursor);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    QApplication::restoreOverrideCursor();
    task.Join();
}

void CWorkerCall::RunDetached(std::function<void()> work)
{
    CBackgroundTask task;
    if (task.Start([work](CTaskRun&) { work(); })) {
        task.Release();
        return;
    }
    work();
}

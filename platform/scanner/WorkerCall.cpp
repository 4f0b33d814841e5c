#include "platform/scanner/SaneCall.h"

#include "platform/framework/core/BackgroundTask.h"

#include <QApplication>
#include <QEventLoop>

namespace {

constexpr UINT WM_SANE_CALL_DONE = WM_APP + 0x564;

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

void CSaneCall::Run(const std::function<void()>& call)
{
    CallLoop loop;
    const HWND self = GetSafeHwnd(&loop);
    CBackgroundTask task;
    task.Start([&call, self](CTaskRun& run) {
        call();
        run.Post(self, WM_SANE_CALL_DONE);
    });
    QApplication::setOverrideCursor(Qt::BusyCursor);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    QApplication::restoreOverrideCursor();
    task.Join();
}

void CSaneCall::RunBlocking(const std::function<void()>& call)
{
    CBackgroundTask task;
    task.Start([&call](CTaskRun&) { call(); });
    task.Join();
}

#include "platform/scanner/SaneSession.h"

#include "platform/framework/core/WindowMessage.h"
#include "platform/scanner/WorkerCall.h"
#include "platform/scanner/core/SaneLibrary.h"

namespace {

constexpr UINT WM_SANE_STARTED = WM_APP + 0x565;

}   // namespace

CSaneSession::CSaneSession(std::function<void(bool started)> started) : m_started(std::move(started))
{
    const HWND self = GetSafeHwnd(this);
    // Without a worker SANE is not started, and the scan commands stay disabled as when SANE
    // cannot start: its start is never made on the interface thread.
    [[maybe_unused]] const bool working = m_task.Start([hold = m_hold, self](CTaskRun& run) {
        const bool started = CSaneLibrary::Instance().Load();
        {
            std::lock_guard lock(hold->mutex);
            hold->started = started;
            if (!hold->givenUp) {
                run.Post(self, WM_SANE_STARTED, started);
                return;
            }
        }
        // The window went while SANE started: its hold ends here.
        if (started)
            CSaneLibrary::Instance().Unload();
    });
}

CSaneSession::~CSaneSession()
{
    bool started = false;
    {
        std::lock_guard lock(m_hold->mutex);
        m_hold->givenUp = true;
        started = m_hold->started;
    }
    m_task.Release();
    if (started)
        CWorkerCall::RunDetached([] { CSaneLibrary::Instance().Unload(); });
}

bool CSaneSession::event(QEvent* event)
{
    if (event->type() != CWndMessageEvent::Type())
        return QObject::event(event);
    const auto* m = static_cast<CWndMessageEvent*>(event);
    if (m->message != WM_SANE_STARTED || !m_task.IsCurrent(m->wParam))
        return QObject::event(event);
    m_task.Join();
    m_started(m->lParam != 0);
    return true;
}

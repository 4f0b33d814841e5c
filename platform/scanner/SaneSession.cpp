/*
 * Starts SANE on a background task and reports the outcome to the window through a posted message.
 * The worker and the session share a mutex-guarded Hold, so whichever of the two finishes last
 * unloads SANE, while an exit hold keeps the process exit waiting meanwhile.
 */
#include "platform/scanner/SaneSession.h"

#include "platform/framework/core/WindowMessage.h"
#include "platform/scanner/WorkerCall.h"
#include "platform/scanner/core/SaneLibrary.h"

namespace {

constexpr UINT WM_SANE_STARTED = WM_APP + 0x565;

}   // namespace

CSaneSession::CSaneSession(std::function<void(Start)> started) : m_started(std::move(started))
{
    const HWND self = GetSafeHwnd(this);
    const bool working = m_task.Start([hold = m_hold, self](CTaskRun& run) {
        const bool started = CSaneLibrary::Instance().Load();
        std::unique_lock lock(hold->mutex);
        hold->started = started;
        hold->ended = true;
        // givenUp is set only by the destructor under this same mutex, so while it is false the
        // posted report reaches a live session, which joins and reports.
        if (!hold->givenUp) {
            run.Post(self, WM_SANE_STARTED, started);
            return;
        }
        // The window went while SANE started: its hold ends here.
        const std::shared_ptr<void> exitHold = std::move(hold->exitHold);
        lock.unlock();
        if (started)
            CSaneLibrary::Instance().Unload();
    });
    // SANE's start is never made on the interface thread: the window hears of it from the event
    // loop, as of any other start.
    if (!working)
        QMetaObject::invokeMethod(this, [this] { m_started(Start::NoWorker); }, Qt::QueuedConnection);
}

CSaneSession::~CSaneSession()
{
    bool started = false;
    {
        std::lock_guard lock(m_hold->mutex);
        m_hold->givenUp = true;
        started = m_hold->started;
        // The exit hold is taken only while the worker has not yet ended; once it has ended,
        // started tells whether this session must unload.
        if (!m_hold->ended && m_task.IsRunning())
            m_hold->exitHold = CSaneLibrary::Instance().HoldExit(CSaneLibrary::ExitWait::Sane);
    }
    m_task.Release();
    if (started)
        CWorkerCall::RunDetached([exitHold = CSaneLibrary::Instance().HoldExit(CSaneLibrary::ExitWait::Sane)] {
            CSaneLibrary::Instance().Unload();
        });
}

bool CSaneSession::event(QEvent* event)
{
    if (event->type() != CWndMessageEvent::Type())
        return QObject::event(event);
    const auto* m = static_cast<CWndMessageEvent*>(event);
    if (m->message != WM_SANE_STARTED || !m_task.IsCurrent(m->wParam))
        return QObject::event(event);
    m_task.Join();
    m_started(m->lParam != 0 ? Start::Started : Start::Failed);
    return true;
}

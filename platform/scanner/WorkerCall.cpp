#include "platform/scanner/WorkerCall.h"

#include "platform/framework/core/BackgroundTask.h"
#include "platform/scanner/ScannerStrings.h"
#include "platform/scanner/core/SaneLibrary.h"
#include "res/StringTable.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>

#include <algorithm>
#include <vector>

namespace {

constexpr UINT WM_WORKER_CALL_DONE = WM_APP + 0x564;
// A wait shorter than this shows no busy indicator, only the busy cursor.
constexpr int kBusyIndicatorDelayMs = 500;
const QString kBusyName = QStringLiteral("scanner-busy");

// The loop the interface turns until the worker's closing report.
class CallLoop : public QEventLoop {
public:
    bool Done() const { return m_done; }
    // Ends the wait without the worker's report.
    void GiveUp() { quit(); }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != CWndMessageEvent::Type())
            return QEventLoop::event(event);
        m_done = true;
        quit();
        return true;
    }

private:
    bool m_done = false;
};

bool IsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TabletPress: return true;
    default: return false;
    }
}

// Keeps the user's input from every window but the modal dialog of the moment and `busy`
// while a call waits, under a busy cursor.
class InputHold : public QObject {
public:
    explicit InputHold(const QWidget* busy = nullptr) : m_modal(QApplication::activeModalWidget()), m_busy(busy)
    {
        qApp->installEventFilter(this);
        QApplication::setOverrideCursor(Qt::BusyCursor);
    }
    ~InputHold() override
    {
        QApplication::restoreOverrideCursor();
        qApp->removeEventFilter(this);
    }
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto* widget = qobject_cast<const QWidget*>(watched);
        if (!widget || !IsInput(event->type()))
            return false;
        const QWidget* window = widget->window();
        if ((m_modal && window == m_modal) || (m_busy && window == m_busy))
            return false;
        // An accepted override keeps a key from triggering a shortcut.
        event->accept();
        return true;
    }

private:
    QPointer<QWidget> m_modal;
    const QWidget* m_busy;
};

// A wait on a device under way on the interface thread, and the window it waits for.
struct DeviceWait {
    QPointer<QWidget> owner;
    CallLoop* loop;
};

std::vector<DeviceWait>& DeviceWaits()
{
    static std::vector<DeviceWait> waits;
    return waits;
}

// Lists the wait while it lives, so a close of its window can end it before its busy indicator
// shows.
class ListedWait {
public:
    ListedWait(QWidget* owner, CallLoop& loop) : m_loop(&loop) { DeviceWaits().push_back({owner, &loop}); }
    ~ListedWait()
    {
        std::erase_if(DeviceWaits(), [this](const DeviceWait& wait) { return wait.loop == m_loop; });
    }
    ListedWait(const ListedWait&) = delete;
    ListedWait& operator=(const ListedWait&) = delete;

private:
    CallLoop* m_loop;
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
    {
        const InputHold hold;
        loop.exec();
    }
    // The work ends by itself: the program's quitting meanwhile waits for it, as it uses the
    // caller's data.
    task.Join();
}

bool CWorkerCall::RunUntilGivenUp(QWidget* owner, std::function<void()> work)
{
    CallLoop loop;
    const HWND self = GetSafeHwnd(&loop);
    CBackgroundTask task;
    // A worker given up on may still be in SANE: the exit waits for it within its bounds. What
    // the work holds (a device it opened) goes before the exit stops waiting.
    const bool started = task.Start([work, self, exitHold = CSaneLibrary::Instance().HoldExit(
                                                     CSaneLibrary::ExitWait::Device)](CTaskRun& run) mutable {
        work();
        run.Post(self, WM_WORKER_CALL_DONE);
        work = nullptr;
        exitHold.reset();
    });
    if (!started) {
        work();
        return true;
    }
    work = nullptr;
    QProgressDialog busy(LoadStringRes(IDS_WAITING_FOR_SCANNER), LoadStringRes(IDS_SCAN_CANCEL), 0, 0, owner);
    busy.setObjectName(kBusyName);
    busy.setWindowTitle(LoadStringRes(IDS_SCAN));
    busy.setAutoReset(false);
    busy.setAutoClose(false);
    busy.setMinimumDuration(kBusyIndicatorDelayMs);
    QObject::connect(&busy, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
    busy.setValue(0);   // shows it once the delay has passed
    {
        const ListedWait listed(owner, loop);
        const InputHold hold(&busy);
        loop.exec();
    }
    if (loop.Done()) {
        task.Join();
        return true;
    }
    // 取消, a close or the program's quitting: the worker may be in a call that never returns.
    task.Release();
    return false;
}

void CWorkerCall::GiveUp(QWidget* window)
{
    if (!window)
        return;
    for (const DeviceWait& wait : DeviceWaits())
        if (!wait.owner || wait.owner->window() == window)
            wait.loop->GiveUp();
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

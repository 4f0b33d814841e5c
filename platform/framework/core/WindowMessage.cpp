#include "platform/framework/core/WindowMessage.h"

#include "platform/framework/core/PostEvent.h"

#include <QBasicTimer>
#include <QCoreApplication>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimerEvent>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>

namespace {

// Shorter intervals are raised to this, as the classic timers do.
constexpr UINT kMinimumTimerMs = 10;

// Handles: live objects by handle and handles by object, under one mutex, so that a post
// either finds the object before its destruction begins or does not find it at all.
struct HandleTable {
    std::mutex mutex;
    std::map<quintptr, QObject*> objects;
    QHash<const QObject*, quintptr> handles;
    quintptr next = 0x1000;
};

HandleTable& Handles()
{
    // Never destroyed: a worker left in a device call past the exit's waits may still post.
    static auto* const table = new HandleTable;
    return *table;
}

QObject* Lookup(HWND hwnd)
{
    HandleTable& table = Handles();
    const auto it = table.objects.find(reinterpret_cast<quintptr>(hwnd));
    return it == table.objects.end() ? nullptr : it->second;
}

// Lives as a child of the target and turns Qt timers into WM_TIMER messages to it.
class TimerHost : public QObject {
public:
    explicit TimerHost(QObject* target) : QObject(target) { setObjectName(kName); }
    static constexpr const char* kName = "lx_timer_host";

    void Start(UINT id, UINT ms) { m_timers[id].start(static_cast<int>(ms), this); }
    bool Stop(UINT id)
    {
        const auto it = m_timers.find(id);
        if (it == m_timers.end())
            return false;
        m_timers.erase(it);   // QBasicTimer stops when destroyed
        return true;
    }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        for (const auto& [id, timer] : m_timers) {
            if (timer.timerId() == event->timerId()) {
                SendMessage(parent(), WM_TIMER, id, 0);
                return;
            }
        }
    }

private:
    std::map<UINT, QBasicTimer> m_timers;
};

TimerHost* FindTimerHost(QObject* target)
{
    return target->findChild<TimerHost*>(QLatin1String(TimerHost::kName), Qt::FindDirectChildrenOnly);
}

} // namespace

QEvent::Type CWndMessageEvent::Type()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

HWND GetSafeHwnd(QObject* object)
{
    if (!object)
        return nullptr;
    HandleTable& table = Handles();
    std::lock_guard lock(table.mutex);
    if (const auto it = table.handles.constFind(object); it != table.handles.constEnd())
        return reinterpret_cast<HWND>(*it);
    const quintptr handle = table.next++;
    table.objects[handle] = object;
    table.handles.insert(object, handle);
    // Direct connection: runs in ~QObject on the object's thread, before its posted
    // events are removed.
    QObject::connect(object, &QObject::destroyed, [handle](QObject* gone) {
        HandleTable& t = Handles();
        std::lock_guard guard(t.mutex);
        t.objects.erase(handle);
        t.handles.remove(gone);
    });
    return reinterpret_cast<HWND>(handle);
}

QObject* FromHandle(HWND hwnd)
{
    std::lock_guard lock(Handles().mutex);
    return Lookup(hwnd);
}

bool IsWindow(HWND hwnd)
{
    return FromHandle(hwnd) != nullptr;
}

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard lock(Handles().mutex);
    QObject* target = Lookup(hwnd);
    if (!target)
        return false;
    PostEvent(target, new CWndMessageEvent(message, wParam, lParam));
    return true;
}

bool PostMessage(QObject* target, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!target)
        return false;
    PostEvent(target, new CWndMessageEvent(message, wParam, lParam));
    return true;
}

LRESULT SendMessage(QObject* target, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!target || target->thread() != QThread::currentThread())
        return 0;
    CWndMessageEvent event(message, wParam, lParam);
    QCoreApplication::sendEvent(target, &event);
    return event.result;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessage(FromHandle(hwnd), message, wParam, lParam);
}

UINT RegisterWindowMessage(const QString& name)
{
    static std::mutex mutex;
    static QHash<QString, UINT> ids;
    static UINT next = 0xC000;
    if (name.isEmpty())
        return 0;
    std::lock_guard lock(mutex);
    const QString key = name.toCaseFolded();
    if (const auto it = ids.constFind(key); it != ids.constEnd())
        return *it;
    if (next > 0xFFFF)
        return 0;
    ids.insert(key, next);
    return next++;
}

UINT SetTimer(QObject* target, UINT id, UINT elapseMs)
{
    if (!target)
        return 0;
    TimerHost* host = FindTimerHost(target);
    if (!host)
        host = new TimerHost(target);
    host->Start(id, std::max(elapseMs, kMinimumTimerMs));
    return id;
}

bool KillTimer(QObject* target, UINT id)
{
    TimerHost* host = target ? FindTimerHost(target) : nullptr;
    return host && host->Stop(id);
}

DWORD GetTickCount()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

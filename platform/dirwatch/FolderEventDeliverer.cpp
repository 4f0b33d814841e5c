#include "platform/dirwatch/FolderEventDeliverer.h"

#include "platform/dirwatch/FolderChangeSink.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <memory>
#include <mutex>

namespace {

const QEvent::Type kFolderEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

// The posted form of a folder event; an event that is never delivered (the queue is dropped
// at exit) is still freed.
class FolderEventMessage : public QEvent {
public:
    explicit FolderEventMessage(CFolderEvent* event) : QEvent(kFolderEventType), m_event(event) {}
    CFolderEvent* Take() { return m_event.release(); }

private:
    std::unique_ptr<CFolderEvent> m_event;
};

class DelayedWnd : public QObject {
public:
    DelayedWnd() { setObjectName(QStringLiteral("DelayedWnd")); }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != kFolderEventType)
            return QObject::event(e);
        if (CFolderEvent* folderEvent = static_cast<FolderEventMessage*>(e)->Take())
            folderEvent->m_pSink->Deliver(folderEvent);
        return true;
    }
};

std::mutex g_windowLock;
DelayedWnd* g_window = nullptr;

} // namespace

FolderEventDeliverer::FolderEventDeliverer(bool useWindow)
{
    if (!useWindow)
        return;
    std::lock_guard lock(g_windowLock);
    if (!g_window)
        g_window = new DelayedWnd;
    m_window = g_window;
}

void FolderEventDeliverer::Post(CFolderEvent* event)
{
    if (m_window)
        QCoreApplication::postEvent(m_window, new FolderEventMessage(event));
    else
        event->m_pSink->Deliver(event);
}

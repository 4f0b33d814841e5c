/*
 * Carries folder events either straight to their sink or, with window delivery, as posted
 * messages. The messages go to one shared hidden object, created lazily under g_windowLock and
 * never destroyed here. Each message owns its event until the hidden object takes it and hands it
 * to the sink's Deliver, which frees it.
 */
#include "platform/dirwatch/FolderEventDeliverer.h"

#include "platform/dirwatch/FolderChangeSink.h"
#include "platform/framework/core/PostEvent.h"
#include "platform/framework/core/WindowMessage.h"

#include <QEvent>
#include <QObject>

#include <memory>
#include <mutex>

namespace {

// WM_FOLDER_EVENT with the event in lParam. It owns the event until it is taken, so that one
// never delivered (the queue is dropped at exit) is still freed.
class FolderEventMessage : public CWndMessageEvent {
public:
    explicit FolderEventMessage(CFolderEvent* event)
        : CWndMessageEvent(WM_FOLDER_EVENT, 0, reinterpret_cast<LPARAM>(event)), m_event(event)
    {
    }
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
        // Only folder-event messages are handled here; every other event, including other window
        // messages, falls through to QObject.
        auto* message = e->type() == CWndMessageEvent::Type() ? dynamic_cast<FolderEventMessage*>(e) : nullptr;
        if (!message)
            return QObject::event(e);
        // Take releases ownership before Deliver, so the message's destructor does not free the
        // event again.
        if (CFolderEvent* folderEvent = message->Take())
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
        PostEvent(m_window, new FolderEventMessage(event));
    else
        event->m_pSink->Deliver(event);
}

#pragma once
// A window stand-in that records the messages background tasks post to it, and a wait that
// keeps the event loop turning, bounded so a loaded machine cannot hang a test.

#include "platform/framework/core/WindowMessage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>

#include <functional>
#include <vector>

class TaskReceiver : public QObject {
public:
    struct Got {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Got> got;
    // Called for each message as it arrives, on the interface thread.
    std::function<void(const Got&)> onMessage;

    HWND Hwnd() { return GetSafeHwnd(this); }

    bool event(QEvent* e) override
    {
        if (e->type() != CWndMessageEvent::Type())
            return QObject::event(e);
        const auto* m = static_cast<CWndMessageEvent*>(e);
        got.push_back({m->message, m->wParam, m->lParam});
        if (onMessage)
            onMessage(got.back());
        return true;
    }
};

// Turns the event loop until `done` or 20 s; returns `done()`.
inline bool ProcessUntil(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

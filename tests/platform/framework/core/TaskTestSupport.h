#pragma once
// A window stand-in that records the messages background tasks post to it.

#include "platform/framework/core/WindowMessage.h"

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

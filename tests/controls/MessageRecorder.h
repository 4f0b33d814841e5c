/*
 * Records each CWndMessageEvent that reaches the widget as a Message, in arrival order, and
 * consumes it. All other events go on to QWidget, so the window still resizes and paints. Only
 * picks out one message id. SendMouse delivers a mouse event synchronously, so state and recorded
 * messages are settled when it returns.
 */
#pragma once
// A parent window that keeps every window message sent or posted to it.

#include "platform/framework/core/WindowMessage.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include <vector>

namespace lxtest {

struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class MessageRecorder : public QWidget {
public:
    std::vector<Message> messages;

    std::vector<Message> Only(UINT message) const
    {
        std::vector<Message> out;
        for (const Message& m : messages)
            if (m.message == message)
                out.push_back(m);
        return out;
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == CWndMessageEvent::Type()) {
            auto* m = static_cast<CWndMessageEvent*>(e);
            messages.push_back({m->message, m->wParam, m->lParam});
            return true;
        }
        return QWidget::event(e);
    }
};

// `buttons` is the set held after the event, so callers pass Qt::NoButton on a release. The
// changed button is the left one, except on moves, which carry none.
inline void SendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons = Qt::LeftButton)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace lxtest

/*
 * Refuses a window's closes while scan code runs: the outermost Begin filters the window's events,
 * the filter ignores each close and gives up the window's waits on the first one, and the last End
 * removes the filter and replays a held close through a queued call.
 */
#include "platform/scanner/CloseHold.h"

#include "platform/scanner/WorkerCall.h"

#include <QCloseEvent>
#include <QDialog>

CCloseHold::Scope::Scope(CCloseHold& hold, QWidget* widget) : m_hold(hold)
{
    m_hold.Begin(widget);
}

CCloseHold::Scope::~Scope()
{
    m_hold.End();
}

void CCloseHold::Begin(QWidget* widget)
{
    if (m_depth++ > 0 || !widget)
        return;
    m_window = widget->window();
    m_closeHeld = false;
    m_window->installEventFilter(this);
}

void CCloseHold::End()
{
    if (--m_depth > 0 || !m_window)
        return;
    m_window->removeEventFilter(this);
    if (m_closeHeld)
        QMetaObject::invokeMethod(m_window, &QWidget::close, Qt::QueuedConnection);
    m_closeHeld = false;
    m_window = nullptr;
}

bool CCloseHold::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || event->type() != QEvent::Close)
        return QObject::eventFilter(watched, event);
    event->ignore();
    if (!m_closeHeld) {
        m_closeHeld = true;
        GiveUpWaits();
    }
    return true;
}

void CCloseHold::GiveUpWaits()
{
    CWorkerCall::GiveUp(m_window);
    for (QDialog* dialog : m_window->findChildren<QDialog*>())
        if (dialog->isVisible())
            dialog->reject();
}

#pragma once
// Waiting in tests, with or without a display: running the event loop until a condition holds
// or a deadline passes, or for a set time so that events still on their way arrive.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>

#include <chrono>
#include <functional>

namespace lxtest {

// Runs the event loop until `done` holds or `limit` passes; the final answer of `done`.
inline bool ProcessEventsUntil(const std::function<bool()>& done,
                               std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const QDeadlineTimer deadline(limit);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Runs the event loop, deferred deletions included, until `object` is deleted or `limit` passes.
template <class T>
inline bool ProcessEventsUntilDeleted(const QPointer<T>& object, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    return ProcessEventsUntil([&object] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return object.isNull();
    }, limit);
}

// Runs the event loop for `span`, so that late events (a timer's, a worker's) arrive.
inline void ProcessEventsFor(std::chrono::milliseconds span)
{
    ProcessEventsUntil([] { return false; }, span);
}

// Delivers the events already posted and those their handlers post in turn, a few rounds deep,
// without waiting for anything.
inline void ProcessPostedEvents()
{
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
}

}   // namespace lxtest

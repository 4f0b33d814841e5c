#pragma once
// A window's hold on SANE. It is taken on a worker, so that a slow sane_init (a network backend
// looking for its hosts) never holds the window up, and given up on a worker, so that a slow
// sane_exit never holds its closing either; the process's exit waits a bounded time for what
// is left (CSaneLibrary). The window hears on the interface thread whether SANE started.

#include "platform/framework/core/BackgroundTask.h"

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>

class CSaneSession : public QObject {
public:
    // Starts SANE; `started` is called on the interface thread with whether it did, unless the
    // session is gone by then.
    explicit CSaneSession(std::function<void(bool started)> started);
    // Gives SANE up: at once when it has started, else as soon as its start ends.
    ~CSaneSession() override;
    CSaneSession(const CSaneSession&) = delete;
    CSaneSession& operator=(const CSaneSession&) = delete;

protected:
    bool event(QEvent* event) override;

private:
    // What the worker, which may outlive the session, shares with it.
    struct Hold {
        std::mutex mutex;   // guards what follows
        bool givenUp = false;
        bool started = false;
    };

    std::shared_ptr<Hold> m_hold = std::make_shared<Hold>();
    std::function<void(bool)> m_started;
    CBackgroundTask m_task;
};

#pragma once
// A window's hold on SANE. It is taken on a worker, so that a slow sane_init (a network backend
// looking for its hosts) never holds the window up, and given up on a worker, so that a slow
// sane_exit never holds its closing either; the process's exit waits a bounded time for what
// is being given up (CSaneLibrary). The window hears on the interface thread how the start went.

#include "platform/framework/core/BackgroundTask.h"

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>

class CSaneSession : public QObject {
public:
    enum class Start { Started, Failed, NoWorker };

    // Starts SANE; `started` is called on the interface thread with how that went (NoWorker:
    // no worker could be made to start it), unless the session is gone by then.
    explicit CSaneSession(std::function<void(Start)> started);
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
        bool ended = false;               // the start has ended, its report posted
        std::shared_ptr<void> exitHold;   // keeps the exit waiting for the worker's sane_exit
    };

    std::shared_ptr<Hold> m_hold = std::make_shared<Hold>();
    std::function<void(Start)> m_started;
    CBackgroundTask m_task;
};

#pragma once

#include <QList>

#include <memory>
#include <mutex>

class CMimePartHandler;

// The process-wide list of part handlers, looked up by part type. It owns the handlers.
class CMimePartRegistry {
public:
    static CMimePartRegistry& Instance();

    // A null handler is ignored.
    void Register(std::unique_ptr<CMimePartHandler> handler);
    // The first handler registered for the type; null when there is none.
    CMimePartHandler* FindHandler(int type) const;
    int Count() const;

    CMimePartRegistry();
    ~CMimePartRegistry();

private:
    mutable std::mutex m_lock;
    QList<CMimePartHandler*> m_handlers;
};

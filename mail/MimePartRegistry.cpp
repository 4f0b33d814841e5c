/*
 * Keeps one process-wide, mutex-guarded list of part handlers that it owns; lookups return the
 * first handler of a type.
 */
#include "mail/MimePartRegistry.h"

#include "mail/MimePartHandler.h"

CMimePartRegistry::CMimePartRegistry() = default;

CMimePartRegistry::~CMimePartRegistry()
{
    qDeleteAll(m_handlers);
}

CMimePartRegistry& CMimePartRegistry::Instance()
{
    static CMimePartRegistry registry;
    return registry;
}

void CMimePartRegistry::Register(std::unique_ptr<CMimePartHandler> handler)
{
    if (!handler)
        return;
    std::lock_guard guard(m_lock);
    // The registry takes ownership here; its destructor deletes every handler.
    m_handlers.append(handler.release());
}

CMimePartHandler* CMimePartRegistry::FindHandler(int type) const
{
    std::lock_guard guard(m_lock);
    for (CMimePartHandler* handler : m_handlers) {
        if (handler->HasType(type))
            return handler;
    }
    return nullptr;
}

int CMimePartRegistry::Count() const
{
    std::lock_guard guard(m_lock);
    return static_cast<int>(m_handlers.size());
}

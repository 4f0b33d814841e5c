#include "platform/scanner/core/SaneLibrary.h"

#include <dlfcn.h>
#include <pthread.h>

// Backends that read on a thread of their own end it on sane_cancel with pthread_cancel, after
// asking for asynchronous cancellation. A thread cancelled that way inside malloc or free dies
// holding the allocator's lock and then waits for that lock itself while it exits, so the
// sane_cancel that joins it never returns: a scan that fails at once (a jammed feeder) held
// its worker, and 取消 the window, for good. Deferred cancellation ends the thread at its next
// read, write or sleep instead. This definition takes the place of the C library's for every
// library loaded later (the build exports it from each program that links the scanner).
extern "C" __attribute__((visibility("default"))) int pthread_setcanceltype(int, int* oldType)
{
    using Entry = int (*)(int, int*);
    static const auto real = reinterpret_cast<Entry>(dlsym(RTLD_NEXT, "pthread_setcanceltype"));
    return real(PTHREAD_CANCEL_DEFERRED, oldType);
}

namespace {

std::string& LibraryName()
{
    static std::string name = "libsane.so.1";
    return name;
}

template <class F>
bool Resolve(void* library, const char* symbol, F& entry)
{
    entry = reinterpret_cast<F>(dlsym(library, symbol));
    return entry != nullptr;
}

}   // namespace

CSaneLibrary& CSaneLibrary::Instance()
{
    static CSaneLibrary library;
    return library;
}

void CSaneLibrary::SetLibraryName(const std::string& name)
{
    CSaneLibrary& library = Instance();
    std::lock_guard lock(library.m_mutex);
    LibraryName() = name;
    if (library.m_users == 0 && library.m_library) {
        dlclose(library.m_library);
        library.m_library = nullptr;
        library.m_api = {};
    }
}

bool CSaneLibrary::OpenLibrary()
{
    m_library = dlopen(LibraryName().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_library)
        return false;
    const bool complete = Resolve(m_library, "sane_init", m_api.init) && Resolve(m_library, "sane_exit", m_api.exit) &&
                          Resolve(m_library, "sane_get_devices", m_api.get_devices) &&
                          Resolve(m_library, "sane_open", m_api.open) && Resolve(m_library, "sane_close", m_api.close) &&
                          Resolve(m_library, "sane_get_option_descriptor", m_api.get_option_descriptor) &&
                          Resolve(m_library, "sane_control_option", m_api.control_option) &&
                          Resolve(m_library, "sane_get_parameters", m_api.get_parameters) &&
                          Resolve(m_library, "sane_start", m_api.start) && Resolve(m_library, "sane_read", m_api.read) &&
                          Resolve(m_library, "sane_cancel", m_api.cancel) &&
                          Resolve(m_library, "sane_strstatus", m_api.strstatus);
    if (!complete) {
        dlclose(m_library);
        m_library = nullptr;
        m_api = {};
    }
    return complete;
}

bool CSaneLibrary::IsLoaded() const
{
    std::lock_guard lock(m_mutex);
    return m_users > 0;
}

bool CSaneLibrary::Load()
{
    std::lock_guard lock(m_mutex);
    if (m_users > 0) {
        ++m_users;
        return true;
    }
    // The library stays mapped once opened: backends it loaded may keep threads or handlers
    // that outlive sane_exit.
    if (!m_library && !OpenLibrary())
        return false;
    SANE_Int version = 0;
    if (m_api.init(&version, nullptr) != SANE_STATUS_GOOD)
        return false;
    m_users = 1;
    return true;
}

void CSaneLibrary::Unload()
{
    std::lock_guard lock(m_mutex);
    if (m_users == 0)
        return;
    if (--m_users == 0)
        m_api.exit();
}

std::string CSaneLibrary::StatusText(SANE_Status status) const
{
    if (m_api.strstatus)
        if (const char* text = m_api.strstatus(status))
            return text;
    return "SANE status " + std::to_string(static_cast<int>(status));
}

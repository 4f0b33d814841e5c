#include "platform/scanner/core/SaneLibrary.h"

#include <atomic>
#include <cstdlib>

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

// How long the exit waits for the devices being let go to close (a read ending after 取消), and
// then for the last sane_exit: a device or backend that does not answer cannot hold the exit.
constexpr std::chrono::milliseconds kDevicesAtExit{3000};
constexpr std::chrono::milliseconds kSaneExitAtExit{1000};
// SANE's text for a status waits no longer than this for a call that still runs.
constexpr std::chrono::milliseconds kStatusTextWait{100};

std::atomic<void (*)()>& AfterEachCall()
{
    static std::atomic<void (*)()> hook{nullptr};
    return hook;
}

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
    // Never destroyed: a worker that outlives the exit's wait may still be in a call.
    static CSaneLibrary* const library = [] {
        std::atexit(&CSaneLibrary::FinishAtExit);
        return new CSaneLibrary;
    }();
    return *library;
}

bool CSaneLibrary::SetLibraryName(const std::string& name)
{
    CSaneLibrary& library = Instance();
    if (!library.WaitUntilIdle(std::chrono::seconds(30)))
        return false;
    std::lock_guard lock(library.m_mutex);
    LibraryName() = name;
    return true;
}

bool CSaneLibrary::OpenLibrary()
{
    if (m_library && m_libraryName == LibraryName())
        return true;
    if (m_library)
        dlclose(m_library);
    m_api = {};
    m_libraryName = LibraryName();
    m_library = dlopen(m_libraryName.c_str(), RTLD_NOW | RTLD_LOCAL);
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
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_changing; });
    if (m_users > 0) {
        ++m_users;
        return true;
    }
    // The library stays mapped once opened (unless another file is asked for): backends it
    // loaded may keep threads or handlers that outlive sane_exit.
    if (!OpenLibrary())
        return false;
    // sane_init may take seconds (a network backend looking for its hosts): others wait for
    // its end, not for the lock.
    m_changing = true;
    lock.unlock();
    SANE_Int version = 0;
    const bool started = Call([&version](const SaneEntries& api) { return api.init(&version, nullptr); }) == SANE_STATUS_GOOD;
    lock.lock();
    m_changing = false;
    m_users = started ? 1 : 0;
    m_changed.notify_all();
    return started;
}

void CSaneLibrary::Unload()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_changing; });
    if (m_users == 0 || --m_users > 0)
        return;
    m_changing = true;
    lock.unlock();
    Call([](const SaneEntries& api) { api.exit(); });
    lock.lock();
    m_changing = false;
    m_changed.notify_all();
}

void CSaneLibrary::EnterGate() const
{
    std::unique_lock lock(m_gateMutex);
    m_gateLeft.wait(lock, [this] { return !m_inGate; });
    m_inGate = true;
}

bool CSaneLibrary::EnterGate(std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_gateMutex);
    if (!m_gateLeft.wait_for(lock, limit, [this] { return !m_inGate; }))
        return false;
    m_inGate = true;
    return true;
}

void CSaneLibrary::SetAfterEachCall(void (*hook)())
{
    AfterEachCall().store(hook);
}

void CSaneLibrary::LeaveGate() const
{
    if (void (*const hook)() = AfterEachCall().load())
        hook();
    {
        std::lock_guard lock(m_gateMutex);
        m_inGate = false;
    }
    m_gateLeft.notify_all();
}

bool CSaneLibrary::WaitUntilIdle(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [this] { return m_users == 0 && !m_changing; });
}

bool CSaneLibrary::ClaimDevice(const std::string& device, std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    if (m_notAnswering.contains(device))
        return false;
    if (!m_changed.wait_for(lock, limit, [&] { return !m_openDevices.contains(device); })) {
        m_notAnswering.insert(device);
        return false;
    }
    m_openDevices.insert(device);
    return true;
}

void CSaneLibrary::ReleaseDevice(const std::string& device)
{
    std::lock_guard lock(m_mutex);
    m_openDevices.erase(device);
    m_notAnswering.erase(device);
    m_changed.notify_all();
}

bool CSaneLibrary::IsNotAnswering(const std::string& device) const
{
    std::lock_guard lock(m_mutex);
    return m_notAnswering.contains(device);
}

std::shared_ptr<void> CSaneLibrary::HoldExit(ExitWait kind)
{
    const auto index = static_cast<std::size_t>(kind);
    {
        std::lock_guard lock(m_mutex);
        ++m_exitHolds[index];
    }
    return std::shared_ptr<void>(nullptr, [this, index](void*) {
        std::lock_guard lock(m_mutex);
        --m_exitHolds[index];
        m_changed.notify_all();
    });
}

CSaneLibrary::ExitWaits CSaneLibrary::WaitedAtExit()
{
    CSaneLibrary& library = Instance();
    std::lock_guard lock(library.m_mutex);
    return library.m_waitedAtExit;
}

void CSaneLibrary::FinishAtExit()
{
    CSaneLibrary& library = Instance();
    std::unique_lock lock(library.m_mutex);
    const auto devicesLetGo = [&] { return library.m_exitHolds[std::size_t(ExitWait::Device)] == 0; };
    const auto saneLetGo = [&] { return library.m_exitHolds[std::size_t(ExitWait::Sane)] == 0 && !library.m_changing; };
    library.m_waitedAtExit = {!devicesLetGo(), !saneLetGo()};
    library.m_changed.wait_for(lock, kDevicesAtExit, devicesLetGo);
    library.m_changed.wait_for(lock, kSaneExitAtExit, saneLetGo);
}

std::string CSaneLibrary::StatusText(SANE_Status status) const
{
    const char* text = nullptr;
    if (m_api.strstatus)
        CallWithin(kStatusTextWait, [&](const SaneEntries& api) { text = api.strstatus(status); });
    return text ? std::string(text) : "SANE status " + std::to_string(static_cast<int>(status));
}

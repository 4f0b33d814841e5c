#pragma once
// SANE's library, opened at run time so that the program runs where no scanner software is
// installed. SANE is initialised once per process however many users hold it (windows, open
// devices, a device search): the first user loads the library and calls sane_init, the last
// one calls sane_exit.
//
// Load and Unload may come from any thread; as they may call into SANE, which can take seconds,
// the interface thread leaves them to a worker. The entries may be called while a user holds
// the library.

#include <sane/sane.h>

#include <mutex>
#include <string>

struct SaneEntries {
    decltype(&::sane_init) init = nullptr;
    decltype(&::sane_exit) exit = nullptr;
    decltype(&::sane_get_devices) get_devices = nullptr;
    decltype(&::sane_open) open = nullptr;
    decltype(&::sane_close) close = nullptr;
    decltype(&::sane_get_option_descriptor) get_option_descriptor = nullptr;
    decltype(&::sane_control_option) control_option = nullptr;
    decltype(&::sane_get_parameters) get_parameters = nullptr;
    decltype(&::sane_start) start = nullptr;
    decltype(&::sane_read) read = nullptr;
    decltype(&::sane_cancel) cancel = nullptr;
    decltype(&::sane_strstatus) strstatus = nullptr;
};

class CSaneLibrary {
public:
    static CSaneLibrary& Instance();

    // Adds a user: the first one opens the library and initialises SANE. False (and no user
    // added) when the library or one of its entries is missing or sane_init fails.
    bool Load();
    // Removes a user; the last one calls sane_exit.
    void Unload();
    bool IsLoaded() const;
    const SaneEntries& Api() const { return m_api; }
    // SANE's own text for a status, in English when the library is not loaded.
    std::string StatusText(SANE_Status status) const;

    // The file opened by the next first Load; "libsane.so.1" unless changed. A library opened
    // before is closed when no one uses it.
    static void SetLibraryName(const std::string& name);

private:
    CSaneLibrary() = default;
    bool OpenLibrary();

    mutable std::mutex m_mutex;   // guards what follows
    void* m_library = nullptr;
    SaneEntries m_api;
    int m_users = 0;
};

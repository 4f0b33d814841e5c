#pragma once
// SANE's library, opened at run time so that the program runs where no scanner software is
// installed. SANE is initialised once per process however many users hold it (windows, open
// devices, a device search): the first user loads the library and calls sane_init, the last
// one calls sane_exit.
//
// Calls into SANE run one at a time, whoever makes them (Call): a device that is still ending
// a cancelled read is never called into by a new scan meanwhile, which SANE does not allow,
// and a device is opened only once the same device, opened before, is closed (ClaimDevice), so
// a new scan waits for the old one instead of finding the device busy. sane_cancel alone may
// come at any time, as SANE allows. A wait the user started (opening, the options, listing)
// is bounded (CallWithin, ClaimDevice): a device whose cancelled read never returns holds its
// worker, not the program, and is told as not answering until it lets go.
//
// Load and Unload may come from any thread; as they may call into SANE, which can take seconds,
// the interface thread leaves them to a worker. At the process's exit only the work that still
// lets go of a device or of SANE (HoldExit) is given a bounded time to end; with none the exit
// does not wait.

#include <sane/sane.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <set>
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
    // The entries, for sane_cancel; every other call goes through Call.
    const SaneEntries& Api() const { return m_api; }
    // Runs `call` with the entries once no other call into SANE runs.
    template <class F>
    auto Call(F&& call) const
    {
        EnterGate();
        const GateLeaver leave{*this};
        return call(m_api);
    }
    // As Call, but gives up when another call still runs after `limit` (a device that does not
    // answer): false, and `call` is not made.
    template <class F>
    bool CallWithin(std::chrono::milliseconds limit, F&& call) const
    {
        if (!EnterGate(limit))
            return false;
        const GateLeaver leave{*this};
        call(m_api);
        return true;
    }
    // Runs `hook` on the calling thread after every call into SANE: a backend may change
    // process-wide state (its threads set signal handling as they like) that the program
    // puts back there.
    static void SetAfterEachCall(void (*hook)());

    // SANE's own text for a status, in English when the library is not loaded or busy.
    std::string StatusText(SANE_Status status) const;

    // Waits at most `limit` until no open device has the name `device`, then counts it as open.
    // False when it is still open then: the device is not answering (its cancelled read has not
    // returned), and later claims fail at once until it is released.
    bool ClaimDevice(const std::string& device, std::chrono::milliseconds limit);
    void ReleaseDevice(const std::string& device);
    bool IsNotAnswering(const std::string& device) const;

    // What the process's exit waits for, in this order: work that lets go of a device (a scan
    // ending after 取消, a device closing), then work that lets go of SANE (the last sane_exit).
    enum class ExitWait { Device, Sane };
    // Counts a piece of such work until the returned token is destroyed. Taken before the
    // work is left to a worker, so the exit never misses it.
    std::shared_ptr<void> HoldExit(ExitWait kind);
    // What the exit found still running when it began (for the exit's tests).
    struct ExitWaits {
        bool devices = false;
        bool sane = false;
    };
    static ExitWaits WaitedAtExit();

    // The file opened by the next first Load; "libsane.so.1" unless changed. Waits (at most
    // 30 s) until no one uses SANE, so that the next Load opens the new file; false when
    // someone still does.
    static bool SetLibraryName(const std::string& name);

private:
    // One call into SANE at a time: a caller enters the gate, waiting (at most `limit`) while
    // another call runs, and leaves it after its call.
    void EnterGate() const;
    bool EnterGate(std::chrono::milliseconds limit) const;
    void LeaveGate() const;
    struct GateLeaver {
        const CSaneLibrary& library;
        ~GateLeaver() { library.LeaveGate(); }
    };

    CSaneLibrary() = default;
    bool OpenLibrary();
    // Waits at most `limit` until nothing uses SANE and no sane_init or sane_exit runs.
    bool WaitUntilIdle(std::chrono::milliseconds limit);
    // At the process's exit: the devices being let go get a few seconds to close, SANE being
    // let go a second more; nothing else is waited for.
    static void FinishAtExit();

    mutable std::mutex m_mutex;   // guards what follows
    std::condition_variable m_changed;
    void* m_library = nullptr;
    std::string m_libraryName;   // of m_library
    SaneEntries m_api;
    int m_users = 0;
    bool m_changing = false;   // sane_init or sane_exit runs
    std::set<std::string> m_openDevices;
    std::set<std::string> m_notAnswering;   // open, and their claim ran out
    int m_exitHolds[2] = {0, 0};             // by ExitWait
    ExitWaits m_waitedAtExit;

    mutable std::mutex m_gateMutex;   // guards what follows
    mutable std::condition_variable m_gateLeft;
    mutable bool m_inGate = false;
};

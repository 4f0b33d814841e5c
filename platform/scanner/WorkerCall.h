#pragma once
// A call into SANE made for the interface thread: it runs on a worker, since a device may take
// seconds to answer (a network scanner opening, every option read over the network), while the
// interface thread waits.

#include <functional>

class CSaneCall {
public:
    // Waits under a busy cursor with the windows painting; input waits until the call ends, so
    // no command re-enters the scanner meanwhile.
    static void Run(const std::function<void()>& call);
    // Waits without turning the event loop, for the window's construction and destruction,
    // when its half-made or half-gone parts must not see an event.
    static void RunBlocking(const std::function<void()>& call);
};

#pragma once
// Work the interface thread needs done that may take seconds: a call into SANE (a network
// scanner opening, every option read over the network, a device still ending a cancelled
// read), or the save of a scanned page. It runs on a worker; when no worker can be made, it runs
// on the calling thread: it is done all the same, and nothing waits for a worker that never comes.

#include <functional>

class CWorkerCall {
public:
    // Waits under a busy cursor with the windows painting; input waits until the work ends, so
    // no command re-enters the scanner meanwhile.
    static void Run(const std::function<void()>& work);
    // Returns at once and leaves the work to end by itself, for a window that is going (what
    // it lets go of in SANE); the work owns everything it uses.
    static void RunDetached(std::function<void()> work);
};

#pragma once
// Work the interface thread needs done that may take seconds: a call into SANE (a network
// scanner opening, every option read over the network, a device still ending a cancelled
// read), or the save of a scanned page. It runs on a worker; when no worker can be made, it runs
// on the calling thread: it is done all the same, and nothing waits for a worker that never comes.
//
// While it waits, the windows paint under a busy cursor and the user's input reaches only the
// modal dialog the wait began under (the scan's progress, whose 取消 is taken at once) and the
// wait's own busy indicator: no command re-enters the scanner meanwhile. A window's close is
// not input: it reaches the window, whose owner decides (CCloseHold).

#include <functional>

class QWidget;

class CWorkerCall {
public:
    // For work that ends by itself (a page's save): waits until it has.
    static void Run(const std::function<void()>& work);
    // For a wait on a device, which may never answer: after a moment a busy indicator over
    // `owner` offers 取消, which gives the wait up, as GiveUp and the program's quitting do.
    // False when given up: the work goes on alone and owns everything it uses.
    static bool RunUntilGivenUp(QWidget* owner, std::function<void()> work);
    // Gives up the waits whose owner is in `window`.
    static void GiveUp(QWidget* window);
    // Returns at once and leaves the work to end by itself, for a window that is going (what
    // it lets go of in SANE); the work owns everything it uses.
    static void RunDetached(std::function<void()> work);
};

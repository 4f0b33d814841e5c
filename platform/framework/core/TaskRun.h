#pragma once
// One run of a background task, as its work function sees it: the run's generation number,
// its cancel flag, cancel scopes for the images the work decodes or transforms, posting of
// reports, and a question to the user.
//
// Cancel() may come from any thread. It sets the flag the work polls, raises the cancel byte
// of every image inside a CancelScope (decoders and operations poll that byte between rows,
// so they stop within a row), and wakes a question that waits for its answer.

#include "platform/framework/core/WindowMessage.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

class CTaskRun {
public:
    explicit CTaskRun(unsigned generation) : m_generation(generation) {}
    CTaskRun(const CTaskRun&) = delete;
    CTaskRun& operator=(const CTaskRun&) = delete;

    // Unique in the process and never 0, so a report names the run that made it.
    unsigned Generation() const { return m_generation; }
    bool IsCancelled() const { return m_cancelled.load(); }
    // The flag itself, for calls that poll a flag of their own.
    const std::atomic<bool>& CancelFlag() const { return m_cancelled; }
    // Any thread. Idempotent.
    void Cancel();

    // Posts `message` to `target` with wParam = the generation. False when the window is gone.
    bool Post(HWND target, UINT message, LPARAM lParam = 0) const;

    // Asks the interface a question and waits for its answer: posts `message` (wParam = the
    // generation) and blocks until the handler calls CBackgroundTask::Answer. Returns
    // `ifStopped` when the run is cancelled before or during the wait, or the window is gone,
    // so stopping the task never deadlocks on a question. This is the one wait on the interface
    // a worker may make; the handler may run a modal dialog. Questions of a pool's threads
    // are asked one after another.
    int Ask(HWND target, UINT message, LPARAM lParam, int ifStopped);
    // Interface thread: gives the waiting question its answer; false when none waits.
    bool Answer(int answer);

    // While a scope lives, cancelling the run raises `cancelByte` (an image's bCancel); a run
    // already cancelled raises it at once. The byte is left raised: the caller clears it if
    // the image is used again.
    class CancelScope {
    public:
        CancelScope(CTaskRun& run, std::atomic<BYTE>& cancelByte);
        ~CancelScope();
        CancelScope(const CancelScope&) = delete;
        CancelScope& operator=(const CancelScope&) = delete;

    private:
        CTaskRun& m_run;
        std::atomic<BYTE>& m_byte;
    };

private:
    const unsigned m_generation;
    std::atomic<bool> m_cancelled{false};

    std::mutex m_mutex;   // guards what follows
    std::vector<std::atomic<BYTE>*> m_scoped;
    std::condition_variable m_answered;
    bool m_asking = false;
    std::optional<int> m_answer;

    std::mutex m_oneQuestion;
};

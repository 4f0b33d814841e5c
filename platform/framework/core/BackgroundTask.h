#pragma once
// The one way to run work off the interface thread. A task owns its threads and the current
// run (CTaskRun, with its generation number and cancel flag); every background job of the
// program is a work function started on a task.
//
// Contract:
// - Start(work) stops the run before (cancel + join), then runs `work(run)` on a new thread
//   under a new generation number, unique in the process. StartPool runs the same work on
//   several threads at once, sharing one run (they divide a job list among themselves), and
//   runs `whenDone` once, on the last thread to finish.
// - A thread that cannot be made (the address space or the threads are used up) is a failure
//   the caller tells, never something to wait for: a start that made no thread returns 0 and
//   nothing runs, so no report will come; the caller shows ThreadStartFailureText(). A pool
//   that made some of its threads runs on those.
// - The work never touches a widget and never waits for the interface thread (the one
//   exception is CTaskRun::Ask, which a stop always ends). It polls run.IsCancelled() and puts
//   every image it decodes or transforms under a CTaskRun::CancelScope, so that a cancel stops
//   the decoder within a row.
// - It reports by posting window messages, keeping the program's message ids, with the run's
//   generation carried (run.Post puts it in wParam; a message with its own layout packs it
//   itself). Values travel in a CTaskOutbox or in a result the work owns and the interface takes
//   after joining. The handler on the interface thread first checks IsCurrent(generation) and
//   drops a report of a stopped or replaced run.
// - Stop() = cancel + join; it returns once no thread of the task runs, and reports of the
//   stopped run are stale from then on. The destructor stops. Join() waits for a run that is
//   ending by itself (after its closing report) and keeps its generation current.
// - Release() cancels the run and leaves its threads to end by themselves, for work blocked in
//   a call only its device can end (a scanner read) or not worth a wait (an unwanted preview
//   decode): the caller goes on at once. Such work owns everything it uses (it captures shared
//   owners, never the task's owner), and its reports are stale from then on.
// - All members are for the owner's thread (the interface thread), except that the work gets
//   its run.
//
// A worker that must ask the user (a replace question, say) calls run.Ask(target, message,
// lParam, ifStopped); the window's handler asks on the interface thread, modally if it likes,
// and calls Answer(generation, answer). Stopping the task meanwhile makes Ask return
// `ifStopped`, so a stop never deadlocks on a question.

#include "platform/framework/core/TaskRun.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QString>

// What the user is told when a worker could not start: the program is out of memory.
QString ThreadStartFailureText();

class CBackgroundTask {
public:
    using Work = std::function<void(CTaskRun& run)>;

    CBackgroundTask() = default;
    ~CBackgroundTask();
    CBackgroundTask(const CBackgroundTask&) = delete;
    CBackgroundTask& operator=(const CBackgroundTask&) = delete;

    // Returns the generation of the new run, 0 when no thread could be made.
    [[nodiscard]] unsigned Start(Work work);
    // `threads` is raised to 1; `whenDone` may be empty. 0 when no thread could be made.
    [[nodiscard]] unsigned StartPool(int threads, Work work, Work whenDone = {});
    void Stop();
    void Join();
    void Release();

    // From a start until Stop or Join.
    bool IsRunning() const { return !m_threads.empty(); }
    // Every thread of the current run has returned from its work (and `whenDone`).
    bool IsFinished() const { return m_progress->finished.load(); }
    // Waits at most `ms` for IsFinished.
    bool WaitFinished(int ms);
    // The current run's generation; 0 after Stop and before the first start.
    unsigned Generation() const { return m_run ? m_run->Generation() : 0; }
    bool IsCurrent(WPARAM generation) const { return generation != 0 && generation == Generation(); }
    // Answers the question of the current run asked with `generation`; false when none waits.
    bool Answer(WPARAM generation, int answer);

    // The number of threads the machine runs at once, at least 1.
    static int ProcessorCount();

private:
    // What the threads of a run share with the task; a released run keeps its own.
    struct Progress {
        // Opened once the run's threads are made and counted, so none ends the run early.
        std::latch counted{1};
        std::atomic<int> running{0};
        std::atomic<bool> finished{false};
        std::mutex mutex;
        std::condition_variable finishedChanged;
        void Finished();
    };

    // Adds a thread of the current run; false when it cannot be made.
    bool MakeThread(const Work& work, const Work& whenDone);

    std::shared_ptr<CTaskRun> m_run;
    std::vector<std::thread> m_threads;
    std::shared_ptr<Progress> m_progress = std::make_shared<Progress>();
};

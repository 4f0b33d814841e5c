#pragma once
// Clocks for bounds on what the program does, which a busy machine's scheduler does not move.
//
// ThreadOwnClock: how long the calling thread took, leaving out the time a busy machine kept it waiting for a
// processor: wall-clock time less the thread's wait on the kernel's run queue
// (/proc/thread-self/schedstat). It still counts the thread's own work, its sleeps and what it
// waited for, so a bound on it checks what the program does, not what the scheduler decides.
// Without schedstat it is a plain wall clock. What it waited for includes other threads that a
// busy machine keeps from running, so it still grows under load.
//
// ThreadCpuClock: the processor time the calling thread itself used, and nothing it waited for:
// what a step made the interface thread do, whatever else runs.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <fstream>

#include <sys/resource.h>

namespace lxtest {

class ThreadOwnClock {
public:
    ThreadOwnClock() { Restart(); }

    // The milliseconds since the last restart, and starts again.
    std::int64_t Restart()
    {
        const auto now = std::chrono::steady_clock::now();
        const std::int64_t queued = QueuedNs();
        const std::int64_t elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - m_start).count();
        const std::int64_t ms = std::max<std::int64_t>(0, elapsed - (queued - m_queued)) / 1000000;
        m_start = now;
        m_queued = queued;
        return ms;
    }

private:
    // Nanoseconds this thread has spent runnable but not running.
    static std::int64_t QueuedNs()
    {
        std::int64_t onCpu = 0, queued = 0;
        std::ifstream("/proc/thread-self/schedstat") >> onCpu >> queued;
        return queued;
    }

    std::chrono::steady_clock::time_point m_start;
    std::int64_t m_queued = 0;
};

class ThreadCpuClock {
public:
    ThreadCpuClock() { Restart(); }

    // The milliseconds since the last restart, and starts again.
    std::int64_t Restart()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        const std::int64_t us = std::int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
        const std::int64_t ms = (us - m_start) / 1000;
        m_start = us;
        return ms;
    }

private:
    std::int64_t m_start = 0;
};

// The processor time all of this process's threads used since the last restart, those that
// ended meanwhile included: the work a step cost, whether it ran here or on a worker the step
// waited for.
class ProcessCpuClock {
public:
    ProcessCpuClock() { Restart(); }

    // The milliseconds since the last restart, and starts again.
    std::int64_t Restart()
    {
        const std::int64_t now = UsedUs();
        const std::int64_t ms = (now - m_start) / 1000;
        m_start = now;
        return ms;
    }

private:
    static std::int64_t UsedUs()
    {
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        const auto us = [](const timeval& t) { return std::int64_t(t.tv_sec) * 1000000 + t.tv_usec; };
        return us(usage.ru_utime) + us(usage.ru_stime);
    }

    std::int64_t m_start = 0;
};

} // namespace lxtest

#pragma once
// Waiting for a child process a test forked: with a deadline, after which the child is killed
// and the wait fails naming what the child was doing. Running one test of this program again in
// a child process, for a test that changes what a process may do (an address-space cap).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <csignal>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lxtest {

inline testing::AssertionResult WaitForChild(pid_t child, int& status, const std::string& what,
                                             std::chrono::seconds limit = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return testing::AssertionFailure() << "the child process " << what << " did not end within "
                                               << limit.count() << " s";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return testing::AssertionSuccess();
}

// What RunTestInChild saw: the child's wait status and its output.
struct ChildTestRun {
    int status = -1;
    std::string output;
};

// Runs the test `name` ("Suite.Test") of this program in a child process with `environment`
// ("NAME=value ...") added to its own, writing its output to `outputFile`. Waits for the child
// itself, not for the end of its output (which a process it started could hold open), and no
// longer than `limitSeconds` (exit status 124 then).
inline ChildTestRun RunTestInChild(const std::string& name, const std::string& environment,
                                   const std::filesystem::path& outputFile, int limitSeconds)
{
    const std::string command = environment + " timeout -k 5 " + std::to_string(limitSeconds) + " /proc/" +
                                std::to_string(getpid()) + "/exe --gtest_filter=" + name + " > '" + outputFile.string() +
                                "' 2>&1";
    ChildTestRun run;
    run.status = std::system(command.c_str());
    std::ifstream in(outputFile);
    run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return run;
}

// Whether the child's test passed and the child ended by itself (124: it ran out of time).
inline testing::AssertionResult ChildPassed(const ChildTestRun& run)
{
    if (!WIFEXITED(run.status))
        return testing::AssertionFailure() << "the child ended by signal " << WTERMSIG(run.status) << "\n" << run.output;
    if (WEXITSTATUS(run.status) != 0 || run.output.find("[  PASSED  ] 1 test") == std::string::npos)
        return testing::AssertionFailure() << "the child ended with " << WEXITSTATUS(run.status) << "\n" << run.output;
    return testing::AssertionSuccess();
}

// The line the child printed after "outcome: ", or "?" when it printed none.
inline std::string ChildOutcome(const ChildTestRun& run)
{
    const auto start = run.output.find("outcome: ");
    if (start == std::string::npos)
        return "?";
    const auto text = start + 9;
    return run.output.substr(text, run.output.find('\n', text) - text);
}

// Bytes of address space this process uses now.
inline std::size_t AddressSpaceInUse()
{
    std::size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    return pages * std::size_t(sysconf(_SC_PAGESIZE));
}

// A size field of /proc/self/status ("VmPeak:", "VmHWM:") in bytes.
inline std::size_t StatusBytes(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    for (std::string field; status >> field;)
        if (field == name) {
            std::size_t kb = 0;
            status >> kb;
            return kb << 10;
        }
    return 0;
}

// Gives the threads this process makes from now on stacks larger than any it made before and
// returns their size: none can then reuse the stack of a thread that ended (the C library
// keeps those), so each new thread needs fresh address space, as in a process that made no
// thread before.
inline std::size_t MakeThreadStacksNew()
{
    pthread_attr_t attributes;
    std::size_t size = 0;
    pthread_getattr_default_np(&attributes);
    pthread_attr_getstacksize(&attributes, &size);
    size *= 2;
    pthread_attr_setstacksize(&attributes, size);
    pthread_setattr_default_np(&attributes);
    pthread_attr_destroy(&attributes);
    return size;
}

// The most bytes of address space this process has used.
inline std::size_t PeakAddressSpace()
{
    return StatusBytes("VmPeak:");
}

// The most bytes of memory this process has held since it started or since
// ResetResidentPeak.
inline std::size_t ResidentPeak()
{
    return StatusBytes("VmHWM:");
}

inline bool ResetResidentPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return bool(clear.flush());
}

// Caps this process's address space at what it uses now plus `headroom` bytes.
inline bool CapAddressSpace(std::size_t headroom)
{
    const rlim_t limit = AddressSpaceInUse() + headroom;
    const rlimit cap{limit, limit};
    return setrlimit(RLIMIT_AS, &cap) == 0;
}

} // namespace lxtest

#pragma once

// Starting a measured program from a benchmark: its wall time, processor time and peak memory,
// with its output thrown away or sent to a file the caller reads afterwards.
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench {

struct Child {
    pid_t pid = 0;  // 0 when the program could not be started
    std::chrono::steady_clock::time_point start;
};

struct ChildRun {
    double ms = 0;     // wall time
    double cpuMs = 0;  // user + system time
    double mb = 0;     // peak resident size
    bool ok = false;   // started and exited with 0
};

struct ChildOptions {
    std::vector<std::string> extraEnv;  // "NAME=value" entries that win over the inherited ones
    int stdoutFd = -1;                  // -1 throws standard output away
    bool quietErrors = false;           // throws standard error away as well
};

inline Child StartChild(const std::vector<std::string>& args, const ChildOptions& options = {})
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envStore(options.extraEnv);
    for (char** e = environ; *e; ++e)
        envStore.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, options.stdoutFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (options.quietErrors)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Child child;
    child.start = std::chrono::steady_clock::now();
    if (posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        child.pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

inline double Millis(const timeval& t)
{
    return t.tv_sec * 1e3 + t.tv_usec / 1e3;
}

inline ChildRun WaitChild(const Child& child)
{
    ChildRun run;
    if (!child.pid)
        return run;
    int status = 0;
    struct rusage usage {};
    wait4(child.pid, &status, 0, &usage);
    run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - child.start).count();
    run.cpuMs = Millis(usage.ru_utime) + Millis(usage.ru_stime);
    run.mb = usage.ru_maxrss / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

inline ChildRun RunChild(const std::vector<std::string>& args, const ChildOptions& options = {})
{
    return WaitChild(StartChild(args, options));
}

// The machine's load averages over 1, 5 and 15 minutes, for printing beside the figures.
inline std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

} // namespace bench

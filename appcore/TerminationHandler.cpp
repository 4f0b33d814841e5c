#include "appcore/TerminationHandler.h"

#include "platform/scanner/core/SaneLibrary.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// How long the interface thread has to take a request before the watchdog looks at it; a
// thread that kept a processor busy meanwhile (it is working, not stuck in a call) gets more
// of the same, up to the last.
constexpr unsigned kGraceSeconds = 1;
constexpr int kMostGraces = 10;
// Processor time, in clock ticks, that shows a thread working through a grace period.
constexpr long kWorkingTicks = 2;

int g_pipe[2] = {-1, -1};
char g_statPath[64];                         // /proc's status of the interface thread
volatile sig_atomic_t g_firstSignal = 0;     // the signal of the first request
volatile sig_atomic_t g_graces = 0;
volatile long g_ticksSeen = -1;              // the interface thread's processor time, last seen
bool g_requested = false;
volatile sig_atomic_t g_kept = 0;            // the termination signals are the program's

using SigactionEntry = int (*)(int, const struct sigaction*, struct sigaction*);
using SignalEntry = sighandler_t (*)(int, sighandler_t);

// The C library's sigaction, which the program's own calls use. Resolved before any signal
// can come, so a handler only reads it.
SigactionEntry RealSigaction()
{
    static const auto real = reinterpret_cast<SigactionEntry>(dlsym(RTLD_NEXT, "sigaction"));
    return real;
}

// The C library's functions of the older form, which set a handler without going through
// sigaction's entry point.
SignalEntry RealSignalEntry(const char* name)
{
    return reinterpret_cast<SignalEntry>(dlsym(RTLD_NEXT, name));
}

bool IsTermination(int signal)
{
    return signal == SIGTERM || signal == SIGHUP || signal == SIGINT;
}

// Ends the process as the signal would have without a handler. Async-signal-safe.
void EndBy(int signal)
{
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    RealSigaction()(signal, &fallback, nullptr);
    raise(signal);
}

// The interface thread's processor time (user and system), in clock ticks; -1 when /proc does
// not tell. Async-signal-safe.
long InterfaceThreadTicks()
{
    char text[1024];
    const int fd = open(g_statPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0)
        return -1;
    text[n] = 0;
    // After the name in parentheses, fields 14 and 15 are the user and the system time.
    const char* end = strrchr(text, ')');
    if (!end)
        return -1;
    long used[2] = {0, 0};
    int field = 2;
    for (const char* c = end + 1; *c && field <= 15; ++c) {
        if (*c == ' ')
            ++field;
        else if ((field == 14 || field == 15) && *c >= '0' && *c <= '9')
            used[field - 14] = used[field - 14] * 10 + (*c - '0');
    }
    return used[0] + used[1];
}

void OnSignal(int signal)
{
    // Only async-signal-safe work here: the event loop does the rest.
    if (g_firstSignal != 0)
        EndBy(signal);   // asked a second time
    g_firstSignal = signal;
    g_ticksSeen = InterfaceThreadTicks();
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
    alarm(kGraceSeconds);
}

void OnGraceOver(int)
{
    const long ticks = InterfaceThreadTicks();
    const bool working = ticks >= 0 && g_ticksSeen >= 0 && ticks - g_ticksSeen >= kWorkingTicks;
    if (working && g_graces + 1 < kMostGraces) {
        g_graces = g_graces + 1;
        g_ticksSeen = ticks;
        alarm(kGraceSeconds);
        return;
    }
    EndBy(g_firstSignal != 0 ? int(g_firstSignal) : SIGTERM);
}

void Handle(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    RealSigaction()(signal, &action, nullptr);
}

} // namespace

// Libraries loaded later change signal handling as they like: a scanner backend's reader thread
// sets SIGTERM back to its default, which would end the program on the next request without
// its settings. Once the program handles the termination signals, a change to them by anyone
// else is dropped (the caller hears of the program's handling as the old one); every other
// signal is the C library's business. The build exports this definition to every library.
extern "C" __attribute__((visibility("default"))) int sigaction(int signal, const struct sigaction* action,
                                                                struct sigaction* old)
{
    if (action && g_kept && IsTermination(signal))
        return RealSigaction()(signal, nullptr, old);
    return RealSigaction()(signal, action, old);
}

extern "C" __attribute__((visibility("default"))) int __sigaction(int signal, const struct sigaction* action,
                                                                  struct sigaction* old)
{
    return sigaction(signal, action, old);
}

// The other forms a library may use: the C library sets their handler without calling the
// exported sigaction, so each is kept the same way.
namespace {

sighandler_t KeptSignal(SignalEntry real, int signal, sighandler_t handler)
{
    if (g_kept && IsTermination(signal)) {
        struct sigaction current {};
        return RealSigaction()(signal, nullptr, &current) == 0 ? current.sa_handler : SIG_ERR;
    }
    return real ? real(signal, handler) : SIG_ERR;
}

// Puts the program's handling of the termination signals back where something changed it.
void KeepTerminationSignals()
{
    if (!g_kept)
        return;
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        struct sigaction current {};
        if (RealSigaction()(signal, nullptr, &current) == 0 && current.sa_handler != OnSignal)
            Handle(signal, OnSignal);
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) sighandler_t signal(int signal, sighandler_t handler)
{
    static const SignalEntry real = RealSignalEntry("signal");
    return KeptSignal(real, signal, handler);
}

extern "C" __attribute__((visibility("default"))) sighandler_t sysv_signal(int signal, sighandler_t handler)
{
    static const SignalEntry real = RealSignalEntry("sysv_signal");
    return KeptSignal(real, signal, handler);
}

extern "C" __attribute__((visibility("default"))) sighandler_t bsd_signal(int signal, sighandler_t handler)
{
    static const SignalEntry real = RealSignalEntry("bsd_signal");
    return KeptSignal(real, signal, handler);
}

extern "C" __attribute__((visibility("default"))) sighandler_t sigset(int signal, sighandler_t handler)
{
    static const SignalEntry real = RealSignalEntry("sigset");
    return KeptSignal(real, signal, handler);
}

extern "C" __attribute__((visibility("default"))) int sigignore(int signal)
{
    static const SignalEntry real = RealSignalEntry("signal");
    return KeptSignal(real, signal, SIG_IGN) == SIG_ERR ? -1 : 0;
}

void InstallTerminationHandler()
{
    if (g_pipe[0] >= 0 || !RealSigaction() || pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    std::snprintf(g_statPath, sizeof g_statPath, "/proc/self/task/%d/stat", int(gettid()));
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        // The interface thread runs: the close in order takes over from the watchdog.
        alarm(0);
        char buffer[16];
        while (read(g_pipe[0], buffer, sizeof buffer) > 0) {
        }
        g_requested = true;
        QApplication::closeAllWindows();
        QApplication::quit();
    });
    Handle(SIGALRM, OnGraceOver);
    sigset_t termination;
    sigemptyset(&termination);
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        Handle(signal, OnSignal);
        sigaddset(&termination, signal);
    }
    // A mask inherited from the parent or set by a library before the program started would
    // leave a request pending for ever; the threads started later inherit this one.
    pthread_sigmask(SIG_UNBLOCK, &termination, nullptr);
    g_kept = 1;
    CSaneLibrary::SetAfterEachCall(&KeepTerminationSignals);
    ::signal(SIGXFSZ, SIG_IGN);
}

bool TerminationRequested()
{
    return g_requested;
}

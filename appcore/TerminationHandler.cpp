#include "appcore/TerminationHandler.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// How long the interface thread has to take a request before the process ends anyway.
constexpr unsigned kGraceSeconds = 1;

int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_firstSignal = 0;   // the signal of the first request
bool g_requested = false;

// Ends the process as the signal would have without a handler. Async-signal-safe.
void EndBy(int signal)
{
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

void OnSignal(int signal)
{
    // Only async-signal-safe work here: the event loop does the rest.
    if (g_firstSignal != 0)
        EndBy(signal);   // asked a second time
    g_firstSignal = signal;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
    alarm(kGraceSeconds);
}

void OnGraceOver(int)
{
    EndBy(g_firstSignal != 0 ? int(g_firstSignal) : SIGTERM);
}

void Handle(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

} // namespace

void InstallTerminationHandler()
{
    if (g_pipe[0] >= 0 || pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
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
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        Handle(signal, OnSignal);
    ::signal(SIGXFSZ, SIG_IGN);
}

bool TerminationRequested()
{
    return g_requested;
}

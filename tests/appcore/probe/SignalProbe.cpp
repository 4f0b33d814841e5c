// The program's start with its signal handling installed, then one of two things on the
// interface thread:
//   signal_probe block FIFO        opens the FIFO for reading, which blocks until a writer
//                                  comes (none does); "blocking" on the standard output says
//                                  the open is next;
//   signal_probe busy              works for three seconds without taking events ("busy"
//                                  says it begins), then runs the event loop;
//   signal_probe copy FILE FOLDER  copies the file into the folder under a file-size limit of
//                                  1 MiB and writes what the copy reported.

#include "appcore/TerminationHandler.h"
#include "platform/fileops/FileOperation.h"
#include "platform/scanner/core/SaneLibrary.h"

#include <QApplication>
#include <QElapsedTimer>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <dlfcn.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>

namespace {

int Block(const char* fifo)
{
    std::puts("blocking");
    std::fflush(stdout);
    return ::open(fifo, O_RDONLY | O_CLOEXEC) >= 0 ? 0 : 1;
}

int BusyThenLoop()
{
    std::puts("busy");
    std::fflush(stdout);
    QElapsedTimer clock;
    clock.start();
    volatile unsigned spin = 0;
    while (clock.elapsed() < 3000)
        spin = spin + 1;
    return QApplication::exec();
}

int CopyUnderLimit(const QString& file, const QString& folder)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 1 << 20;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 2;
    const FileOpResult result = CopyFiles({file}, folder, {});
    std::printf("failed %d: %s\n", int(result.failed.size()), result.error.toUtf8().constData());
    return 0;
}

// SIGTERM set back to its default (or ignored) by one of the C library's entry points, found as
// a library finds it, or by the system call itself.
bool ResetBy(const char* entry)
{
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    if (std::strcmp(entry, "syscall") == 0)
        return ::syscall(SYS_rt_sigaction, SIGTERM, &fallback, nullptr, sizeof(std::uint64_t)) == 0;
    void* const function = dlsym(RTLD_DEFAULT, entry);
    if (!function)
        return false;
    if (std::strcmp(entry, "sigaction") == 0 || std::strcmp(entry, "__sigaction") == 0)
        reinterpret_cast<int (*)(int, const struct sigaction*, struct sigaction*)>(function)(SIGTERM, &fallback, nullptr);
    else if (std::strcmp(entry, "sigignore") == 0)
        reinterpret_cast<int (*)(int)>(function)(SIGTERM);
    else
        reinterpret_cast<sighandler_t (*)(int, sighandler_t)>(function)(SIGTERM, SIG_DFL);
    return true;
}

// A scanner backend changes SIGTERM's handling during a call into SANE, then the program runs
// its event loop.
int ResetThenLoop(const char* entry)
{
    bool reset = false;
    CSaneLibrary::Instance().Call([&](const SaneEntries&) { reset = ResetBy(entry); });
    if (!reset)
        return 2;
    std::puts("reset");
    std::fflush(stdout);
    return QApplication::exec();
}

// SIGTERM blocked before the program started, as a parent or a library may leave it.
int BlockedBeforeTheStart(int argc, char** argv)
{
    sigset_t termination;
    sigemptyset(&termination);
    sigaddset(&termination, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &termination, nullptr);
    QApplication app(argc, argv);
    InstallTerminationHandler();
    std::puts("started");
    std::fflush(stdout);
    return QApplication::exec();
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "blocked") == 0)
        return BlockedBeforeTheStart(argc, argv);
    QApplication app(argc, argv);
    InstallTerminationHandler();
    if (argc == 3 && std::strcmp(argv[1], "block") == 0)
        return Block(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "busy") == 0)
        return BusyThenLoop();
    if (argc == 3 && std::strcmp(argv[1], "reset") == 0)
        return ResetThenLoop(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "copy") == 0)
        return CopyUnderLimit(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    return 2;
}

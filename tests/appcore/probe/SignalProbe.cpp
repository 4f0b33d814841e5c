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

#include <QApplication>
#include <QElapsedTimer>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <dlfcn.h>

#include <fcntl.h>
#include <sys/resource.h>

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

// A library of the process sets SIGTERM back to its default by one of the C library's entry
// points, found as a library finds it, then the program runs its event loop.
int ResetThenLoop(const char* entry)
{
    void* const function = dlsym(RTLD_DEFAULT, entry);
    if (!function)
        return 2;
    if (std::strcmp(entry, "sigaction") == 0) {
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        reinterpret_cast<int (*)(int, const struct sigaction*, struct sigaction*)>(function)(SIGTERM, &fallback,
                                                                                            nullptr);
    } else {
        reinterpret_cast<sighandler_t (*)(int, sighandler_t)>(function)(SIGTERM, SIG_DFL);
    }
    std::puts("reset");
    std::fflush(stdout);
    return QApplication::exec();
}

}   // namespace

int main(int argc, char** argv)
{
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

#include "appcore/TerminationHandler.h"

#include "support/Sanitizers.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <sys/syscall.h>

namespace {

QString ProbePath()
{
    return QStringLiteral(LUMRIX_BINARY_DIR "/tests/appcore/signal_probe");
}

// Whether the process is in the system call `number` (as /proc shows its current call).
bool InSystemCall(qint64 pid, long number)
{
    QFile syscall(QStringLiteral("/proc/%1/syscall").arg(pid));
    return syscall.open(QIODevice::ReadOnly)
           && syscall.readAll().startsWith(QByteArray::number(qlonglong(number)) + ' ');
}

// Whether `signal` waits to be delivered to the process (as /proc shows its pending sets).
bool Pending(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigPnd:") || line.startsWith("ShdPnd:")) {
            if (line.mid(7).trimmed().toULongLong(nullptr, 16) & (1ull << (signal - 1)))
                return true;
        }
    }
    return false;
}

// Starts the probe with `arguments` and waits until it says what it is about to do.
void StartProbe(QProcess& program, const QStringList& arguments)
{
    program.start(ProbePath(), arguments);
    ASSERT_TRUE(program.waitForStarted(10000)) << "the probe did not start";
    ASSERT_TRUE(program.waitForReadyRead(lxtest::AtOnceMs(10000))) << "the probe said nothing";
}

// A program whose interface thread is stuck in open() of a FIFO ends by the signal that asks it
// to: its grace is a second; the bound leaves a loaded machine's scheduler ample room, and a
// program that waits for its interface thread would never end.
TEST(TerminationHandlerTest, BlockedInterfaceThreadStillEnds)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        lxtest::TempDir dir;
        const std::string fifo = (dir / "HKEY_CURRENT_USER.reg").string();
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        QProcess program;
        ASSERT_NO_FATAL_FAILURE(StartProbe(program, {QStringLiteral("block"), QString::fromStdString(fifo)}));
        EXPECT_EQ(program.readAllStandardOutput().trimmed(), "blocking");
        const QDeadlineTimer deadline(10000);
        while (!InSystemCall(program.processId(), SYS_openat) && !deadline.hasExpired())
            QThread::msleep(5);
        ASSERT_TRUE(InSystemCall(program.processId(), SYS_openat)) << "the probe never blocked in open()";

        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(program.processId()), signal);
        ASSERT_TRUE(program.waitForFinished(lxtest::AtOnceMs(10000))) << "still running " << clock.elapsed() << " ms after the signal";
        EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(program.exitCode(), signal);
    }
}

// A second request, once the first was delivered, ends the program at once, even while its
// interface thread works on and would otherwise be waited for.
TEST(TerminationHandlerTest, SecondRequestEndsAtOnce)
{
    QProcess program;
    ASSERT_NO_FATAL_FAILURE(StartProbe(program, {QStringLiteral("busy")}));
    const auto pid = pid_t(program.processId());
    ::kill(pid, SIGTERM);
    const QDeadlineTimer deadline(10000);
    while (Pending(pid, SIGTERM) && !deadline.hasExpired())
        QThread::msleep(1);
    ASSERT_FALSE(Pending(pid, SIGTERM)) << "the first request was never delivered";
    ::kill(pid, SIGTERM);
    ASSERT_TRUE(program.waitForFinished(30000)) << "the probe did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(program.exitCode(), SIGTERM);
}

// A request that comes while the interface thread is busy working (not stuck) waits for it: the
// program then ends in order, as after a normal close.
TEST(TerminationHandlerTest, BusyInterfaceThreadEndsInOrder)
{
    QProcess program;
    ASSERT_NO_FATAL_FAILURE(StartProbe(program, {QStringLiteral("busy")}));
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(30000)) << "the probe did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

// A scanner backend that sets SIGTERM back to its default or ignores it during a call, by any
// of the C library's entry points or by the system call, leaves the request the program's: it
// still ends in order. So does a SIGTERM blocked before the program started.
TEST(TerminationHandlerTest, LibraryResettingTheSignalLeavesItTheProgramsToo)
{
    for (const char* entry : {"sigaction", "__sigaction", "signal", "sysv_signal", "bsd_signal", "sigset",
                              "sigignore", "syscall", "blocked"}) {
        SCOPED_TRACE(entry);
        QProcess program;
        const QString form = QString::fromLatin1(entry);
        ASSERT_NO_FATAL_FAILURE(StartProbe(program, form == QStringLiteral("blocked")
                                                        ? QStringList{form}
                                                        : QStringList{QStringLiteral("reset"), form}));
        program.terminate();
        ASSERT_TRUE(program.waitForFinished(30000)) << "the probe did not end";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }
}

// A copy that writes past the file-size limit fails with the system's text for EFBIG instead of
// ending the program, and leaves nothing half-written behind.
TEST(TerminationHandlerTest, FileSizeLimitFailsTheCopyAndTheProgramGoesOn)
{
    lxtest::TempDir dir;
    const std::string big(3 << 20, 'x');
    lxtest::WriteFile(dir / "big.tif", big);
    std::filesystem::create_directories(dir / "dst");
    QProcess program;
    program.start(ProbePath(), {QStringLiteral("copy"), QString::fromStdString((dir / "big.tif").string()),
                                QString::fromStdString((dir / "dst").string())});
    ASSERT_TRUE(program.waitForFinished(lxtest::AtOnceMs(20000))) << "the copy did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const QString said = QString::fromUtf8(program.readAllStandardOutput());
    EXPECT_TRUE(said.startsWith("failed 1: ") && said.contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
        << said.toStdString();
    EXPECT_TRUE(std::filesystem::is_empty(dir / "dst"));
    EXPECT_EQ(lxtest::ReadFile(dir / "big.tif"), big);
}

}   // namespace

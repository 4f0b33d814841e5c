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
#include <vector>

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

struct SignalCase {
    const char* name;
    std::vector<int> sent;   // the signals, one after the other
};

// A program whose interface thread is stuck in open() of a FIFO ends within two seconds of
// the signal that asks it to, by that signal.
TEST(TerminationHandlerTest, BlockedInterfaceThreadStillEnds)
{
    const SignalCase cases[] = {
        {"SIGTERM", {SIGTERM}},
        {"SIGINT", {SIGINT}},
        {"SIGHUP", {SIGHUP}},
        {"SIGTERM twice", {SIGTERM, SIGTERM}},
    };
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(c.name);
        lxtest::TempDir dir;
        const std::string fifo = (dir / "HKEY_CURRENT_USER.reg").string();
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        QProcess program;
        program.start(ProbePath(), {QStringLiteral("block"), QString::fromStdString(fifo)});
        ASSERT_TRUE(program.waitForStarted(10000)) << "the probe did not start";
        ASSERT_TRUE(program.waitForReadyRead(lxtest::AtOnceMs(10000))) << "the probe never said it was about to block";
        EXPECT_EQ(program.readAllStandardOutput().trimmed(), "blocking");
        const QDeadlineTimer deadline(10000);
        while (!InSystemCall(program.processId(), SYS_openat) && !deadline.hasExpired())
            QThread::msleep(5);
        ASSERT_TRUE(InSystemCall(program.processId(), SYS_openat)) << "the probe never blocked in open()";

        QElapsedTimer clock;
        clock.start();
        for (const int signal : c.sent)
            ::kill(pid_t(program.processId()), signal);
        ASSERT_TRUE(program.waitForFinished(lxtest::AtOnceMs(2000))) << "still running " << clock.elapsed() << " ms after the signal";
        EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(program.exitCode(), c.sent.front());
    }
}

// A request that comes while the interface thread is busy working (not stuck) waits for it: the
// program then ends in order, as after a normal close.
TEST(TerminationHandlerTest, BusyInterfaceThreadEndsInOrder)
{
    QProcess program;
    program.start(ProbePath(), {QStringLiteral("busy")});
    ASSERT_TRUE(program.waitForStarted(10000)) << "the probe did not start";
    ASSERT_TRUE(program.waitForReadyRead(lxtest::AtOnceMs(10000))) << "the probe never said it was busy";
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(30000)) << "the probe did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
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

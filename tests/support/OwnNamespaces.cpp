#include "support/OwnNamespaces.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

namespace lxtest {

namespace {

constexpr char kChildMark[] = "LUMRIX_TEST_OWN_NAMESPACES";

// The initial user namespace maps every id onto itself; an own one maps fewer.
bool InInitialUserNamespace()
{
    std::ifstream map("/proc/self/uid_map");
    long inside = -1, outside = -1, count = -1;
    map >> inside >> outside >> count;
    return count == 4294967295L;
}

QString CurrentTestFilter()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return QString::fromStdString(std::string(info->test_suite_name()) + "." + info->name());
}

int RunUnshare(const QStringList& command, QString* output)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildMark), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("unshare"), QStringList{"--user", "--map-root-user", "--mount"} + command);
    if (!process.waitForFinished(240000))
        process.kill();
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

NamespaceRun RunInOwnNamespaces()
{
    if (qEnvironmentVariableIsSet(kChildMark)) {
        // Changing a limit outside an own namespace would change it for the whole machine.
        if (InInitialUserNamespace()) {
            ADD_FAILURE() << "meant to run in an own user namespace";
            return NamespaceRun::ChildFinished;
        }
        return NamespaceRun::InChild;
    }
    if (RunUnshare({QStringLiteral("true")}, nullptr) != 0)
        return NamespaceRun::Unavailable;
    QString output;
    const int code = RunUnshare({QCoreApplication::applicationFilePath(),
                                 "--gtest_filter=" + CurrentTestFilter()}, &output);
    EXPECT_EQ(code, 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    return NamespaceRun::ChildFinished;
}

bool SetUserLimit(const std::string& name, long value)
{
    std::ofstream limit("/proc/sys/user/" + name);
    limit << value;
    limit.flush();
    return limit.good();
}

WatchHog::WatchHog(const std::filesystem::path& room) : m_fd(inotify_init1(IN_CLOEXEC))
{
    for (int i = 0; m_fd >= 0 && i < 65536; ++i) {
        const std::filesystem::path folder = room / ("hog" + std::to_string(i));
        std::filesystem::create_directories(folder);
        if (inotify_add_watch(m_fd, folder.c_str(), IN_CREATE) < 0) {
            m_full = errno == ENOSPC;
            return;
        }
    }
}

WatchHog::~WatchHog()
{
    if (m_fd >= 0)
        close(m_fd);
}

} // namespace lxtest

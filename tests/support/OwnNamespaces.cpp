#include "support/OwnNamespaces.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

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

std::string CurrentTestFilter()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

// Runs `command` through unshare in an own user namespace and those `spaces` name, with the
// child's mark set; its exit code, or -1. A plain fork and exec: a process started the way
// QProcess does it would share the memory of the parent until it execs, which confuses
// ThreadSanitizer's view of the parent.
int RunUnshare(const std::vector<std::string>& spaces, const std::vector<std::string>& command, std::string* output)
{
    std::vector<std::string> args = {"unshare", "--user", "--map-root-user"};
    args.insert(args.end(), spaces.begin(), spaces.end());
    args.insert(args.end(), command.begin(), command.end());
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::string mark = std::string(kChildMark) + "=1";
    std::vector<char*> envp = {mark.data()};
    for (char** var = environ; *var; ++var)
        envp.push_back(*var);
    envp.push_back(nullptr);

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(pipeFds[1]);
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        if (output)
            output->append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

NamespaceRun RunInNamespaces(const std::vector<std::string>& spaces)
{
    if (getenv(kChildMark)) {
        // Changing a limit outside an own namespace would change it for the whole machine.
        if (InInitialUserNamespace()) {
            ADD_FAILURE() << "meant to run in an own user namespace";
            return NamespaceRun::ChildFinished;
        }
        return NamespaceRun::InChild;
    }
    if (RunUnshare(spaces, {"true"}, nullptr) != 0)
        return NamespaceRun::Unavailable;
    std::string output;
    const int code = RunUnshare(spaces, {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=" + CurrentTestFilter()}, &output);
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    return NamespaceRun::ChildFinished;
}

} // namespace

NamespaceRun RunInOwnNamespaces()
{
    return RunInNamespaces({"--mount"});
}

NamespaceRun RunInOwnPidNamespace()
{
    return RunInNamespaces({"--pid", "--fork"});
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

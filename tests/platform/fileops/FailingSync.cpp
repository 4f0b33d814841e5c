#include "FailingSync.h"

#include <cerrno>
#include <mutex>
#include <string>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lxtest {

namespace {

std::mutex g_mutex;
std::filesystem::path g_folder;   // empty when nothing fails
FailingSync::Of g_what = FailingSync::Of::Folder;
int g_failures = 0;

// The path an open file descriptor names, as the kernel sees it.
std::filesystem::path PathOf(int fd)
{
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
}

bool ShouldFail(int fd)
{
    std::lock_guard lock(g_mutex);
    if (g_folder.empty())
        return false;
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        return false;
    const std::filesystem::path path = PathOf(fd);
    const bool fails = g_what == FailingSync::Of::Folder ? S_ISDIR(st.st_mode) && path == g_folder
                                                         : S_ISREG(st.st_mode) && path.parent_path() == g_folder;
    g_failures += fails;
    return fails;
}

} // namespace

FailingSync::FailingSync(const std::filesystem::path& folder, Of what)
{
    std::lock_guard lock(g_mutex);
    // The folder may not exist yet: what is there of it is resolved, as the kernel names it.
    g_folder = std::filesystem::weakly_canonical(folder);
    g_what = what;
    g_failures = 0;
}

FailingSync::~FailingSync()
{
    std::lock_guard lock(g_mutex);
    g_folder.clear();
}

int FailingSync::Failures() const
{
    std::lock_guard lock(g_mutex);
    return g_failures;
}

} // namespace lxtest

extern "C" int fsync(int fd)
{
    if (lxtest::ShouldFail(fd)) {
        errno = EIO;
        return -1;
    }
    static const auto next = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    return next(fd);
}

#include "support/FailingDisk.h"

#include <cerrno>
#include <mutex>

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lxtest {

namespace {

struct Failing {
    std::filesystem::path folder;   // empty when nothing fails
    FailingDisk::Fails what = FailingDisk::Fails::SyncOfFolder;
    std::string name;
    int failures = 0;
};

std::mutex g_mutex;
Failing g_failing;

// The path an open file descriptor names, as the kernel sees it.
std::filesystem::path PathOf(int fd)
{
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
}

// Whether a call on `fd` fails, counting it when it does.
bool CallFails(int fd, FailingDisk::Fails call, bool folderItself, const char* name = "")
{
    std::lock_guard lock(g_mutex);
    if (g_failing.folder.empty() || g_failing.what != call || name != g_failing.name)
        return false;
    const std::filesystem::path path = PathOf(fd);
    const bool fails = (folderItself ? path : path.parent_path()) == g_failing.folder;
    g_failing.failures += fails;
    return fails;
}

bool SyncFails(int fd)
{
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) ? CallFails(fd, FailingDisk::Fails::SyncOfFolder, true)
                               : CallFails(fd, FailingDisk::Fails::SyncOfFilesIn, false);
}

template <class Function>
Function* Next(const char* symbol)
{
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, symbol));
}

} // namespace

FailingDisk::FailingDisk(const std::filesystem::path& folder, Fails what, const std::string& name)
{
    std::lock_guard lock(g_mutex);
    // The folder may not exist yet: what there is of it is resolved, as the kernel names it.
    g_failing = {std::filesystem::weakly_canonical(folder), what, name, 0};
}

FailingDisk::~FailingDisk()
{
    std::lock_guard lock(g_mutex);
    g_failing = {};
}

int FailingDisk::Failures() const
{
    std::lock_guard lock(g_mutex);
    return g_failing.failures;
}

} // namespace lxtest

extern "C" int fsync(int fd)
{
    if (lxtest::SyncFails(fd)) {
        errno = EIO;
        return -1;
    }
    static auto* const next = lxtest::Next<int(int)>("fsync");
    return next(fd);
}

extern "C" dirent* readdir(DIR* dir)
{
    static auto* const next = lxtest::Next<dirent*(DIR*)>("readdir");
    dirent* entry = next(dir);
    if (entry && lxtest::CallFails(::dirfd(dir), lxtest::FailingDisk::Fails::ListingAtName, true, entry->d_name)) {
        errno = EIO;
        return nullptr;
    }
    return entry;
}

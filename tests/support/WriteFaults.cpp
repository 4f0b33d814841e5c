/*
 * While a WriteFaults object lives, the wrappers for pwrite, ftruncate, fchmod and flock act out
 * its fault; otherwise each one forwards to the C library's entry, which it looks up once. The
 * constructor stores the target file's device and inode in a global guarded by a mutex, and the
 * destructor resets that global to inactive. pwrite asks Allowed how many bytes to pass on, and
 * raises SIGKILL after a short write for the kill faults.
 */
#include "support/WriteFaults.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lxtest {

namespace {

// The file is matched by device and inode, not by path, so a write through any descriptor or name
// of the same file counts.
struct Faulting {
    bool active = false;
    WriteFaults::Fault fault = WriteFaults::Fault::KilledAtFirstBytes;
    dev_t device = 0;
    ino_t inode = 0;
    int writes = 0;   // writes at the file's start so far
};

std::mutex g_faultingMutex;
Faulting g_faulting;

template <class Function>
Function* NextEntry(const char* symbol)
{
    // RTLD_NEXT finds the next definition in load order, the C library's, so a wrapper never calls
    // itself.
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, symbol));
}

// What to do with a write of `size` bytes at `offset` in `fd`: the bytes to write (`size`
// when nothing fails), and whether the call fails for space instead.
std::size_t Allowed(int fd, std::size_t size, off_t offset, bool& noSpace)
{
    noSpace = false;
    std::lock_guard lock(g_faultingMutex);
    struct stat st {};
    if (!g_faulting.active || g_faulting.fault == WriteFaults::Fault::LocksOfTheProcess
        || g_faulting.fault == WriteFaults::Fault::KilledAtFirstModeChange || ::fstat(fd, &st) != 0)
        return size;
    const bool theFile = st.st_dev == g_faulting.device && st.st_ino == g_faulting.inode;
    // In this fault the target file is spared and any other file gets half: a 4096-byte write
    // elsewhere passes 2048, and pwrite then kills the process.
    if (g_faulting.fault == WriteFaults::Fault::KilledWritingAnotherFile)
        return theFile ? size : size / 2;
    if (!theFile)
        return size;
    // Only writes at offset 0 are counted, and the first is cut to half (100 bytes become 50). A
    // later write at offset 0 raises the count to 2, and after that nothing is cut and no space
    // fault follows.
    if (offset == 0)
        ++g_faulting.writes;
    if (g_faulting.writes == 1 && offset == 0)
        return size / 2;
    // The write after the first half fails for space, once: space freed after is there.
    noSpace = (g_faulting.fault == WriteFaults::Fault::NoSpaceAfterFirstBytes
               || g_faulting.fault == WriteFaults::Fault::NoSpaceEvenToEmpty)
              && g_faulting.writes == 1;
    // The next write at another offset, for example the second half at offset 50, gets ENOSPC.
    // Setting the count to 2 lets every write after it pass.
    if (noSpace)
        g_faulting.writes = 2;
    return size;
}

bool Faulting(WriteFaults::Fault fault)
{
    std::lock_guard lock(g_faultingMutex);
    return g_faulting.active && g_faulting.fault == fault;
}

} // namespace

WriteFaults::WriteFaults(Fault fault, const std::filesystem::path& file)
{
    struct stat st {};
    // An empty path leaves device and inode at zero; the mode-change and lock faults never look at
    // them.
    if (!file.empty())
        ::stat(file.c_str(), &st);
    std::lock_guard lock(g_faultingMutex);
    g_faulting = {true, fault, st.st_dev, st.st_ino, 0};
}

WriteFaults::~WriteFaults()
{
    std::lock_guard lock(g_faultingMutex);
    g_faulting = {};
}

} // namespace lxtest

extern "C" ssize_t pwrite(int fd, const void* data, size_t size, off_t offset)
{
    static auto* const next = lxtest::NextEntry<ssize_t(int, const void*, size_t, off_t)>("pwrite");
    bool noSpace = false;
    const std::size_t allowed = lxtest::Allowed(fd, size, offset, noSpace);
    if (noSpace) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t written = next(fd, data, allowed, offset);
    // The kill comes only after the short write has reached the file, so the file holds half the
    // bytes, as after a crash. The no-space faults return the short count instead.
    if (allowed < size && written >= 0 && !noSpace) {
        std::lock_guard lock(lxtest::g_faultingMutex);
        if (lxtest::g_faulting.fault == lxtest::WriteFaults::Fault::KilledAtFirstBytes
            || lxtest::g_faulting.fault == lxtest::WriteFaults::Fault::KilledWritingAnotherFile)
            ::raise(SIGKILL);
    }
    return written;
}

extern "C" int ftruncate(int fd, off_t length)
{
    static auto* const next = lxtest::NextEntry<int(int, off_t)>("ftruncate");
    struct stat st {};
    // Only a cut to length 0 of the target file fails; other lengths and other files go through.
    if (length == 0 && lxtest::Faulting(lxtest::WriteFaults::Fault::NoSpaceEvenToEmpty) && ::fstat(fd, &st) == 0
        && st.st_dev == lxtest::g_faulting.device && st.st_ino == lxtest::g_faulting.inode) {
        errno = ENOSPC;
        return -1;
    }
    return next(fd, length);
}

extern "C" int fchmod(int fd, mode_t mode)
{
    static auto* const next = lxtest::NextEntry<int(int, mode_t)>("fchmod");
    // In this fault any fchmod, on any file, kills the process.
    if (lxtest::Faulting(lxtest::WriteFaults::Fault::KilledAtFirstModeChange))
        ::raise(SIGKILL);
    return next(fd, mode);
}

extern "C" int flock(int fd, int operation)
{
    static auto* const next = lxtest::NextEntry<int(int, int)>("flock");
    if (!lxtest::Faulting(lxtest::WriteFaults::Fault::LocksOfTheProcess))
        return next(fd, operation);
    // As NFS keeps them: a lock of the process, taken only on a file open for writing.
    struct flock lock {};
    // LOCK_EX maps to a write lock, LOCK_UN to unlock and anything else to a read lock. With
    // l_start and l_len left at zero, the lock spans the whole file, and LOCK_NB chooses F_SETLK,
    // which does not wait, over F_SETLKW.
    lock.l_type = short((operation & LOCK_UN) ? F_UNLCK : (operation & LOCK_EX) ? F_WRLCK : F_RDLCK);
    lock.l_whence = SEEK_SET;
    const int rc = ::fcntl(fd, (operation & LOCK_NB) ? F_SETLK : F_SETLKW, &lock);
    // fcntl may report a lock held elsewhere as EACCES, but flock's callers look for EWOULDBLOCK.
    if (rc != 0 && errno == EACCES)
        errno = EWOULDBLOCK;
    return rc;
}

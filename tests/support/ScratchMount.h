#pragma once
// Second mounts for tests, each on a fresh folder and undone when the object goes:
// ScratchMount, a second file system (a small tmpfs); BindMount, the same file system reached
// through a second mount (a folder bound onto the fresh one: both places keep one device
// number, yet a rename from one to the other fails with EXDEV). Mounting needs root (or a user
// namespace); where the machine refuses, the object says why and the test skips itself with
// that text.

#include "support/TempDir.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/mount.h>

namespace lxtest {

class MountedFolder {
public:
    ~MountedFolder()
    {
        if (m_mounted)
            ::umount2(m_dir.path().c_str(), MNT_DETACH);
    }
    MountedFolder(const MountedFolder&) = delete;
    MountedFolder& operator=(const MountedFolder&) = delete;

    bool Mounted() const { return m_mounted; }
    // Why there is no mount; empty when there is one.
    const std::string& Why() const { return m_why; }
    const std::filesystem::path& path() const { return m_dir.path(); }
    std::filesystem::path operator/(const std::string& name) const { return m_dir / name; }

protected:
    // Mounts `source` on the fresh folder; `refused` names what could not be done.
    MountedFolder(const char* source, const char* type, unsigned long flags, const char* data, const char* refused)
    {
        if (::mount(source, m_dir.path().c_str(), type, flags, data) == 0)
            m_mounted = true;
        else
            m_why = "this machine cannot " + std::string(refused) + " (" + std::strerror(errno) + ")";
    }

private:
    TempDir m_dir;
    bool m_mounted = false;
    std::string m_why;
};

class ScratchMount : public MountedFolder {
public:
    explicit ScratchMount(const char* size = "size=256m")
        : MountedFolder("tmpfs", "tmpfs", 0, size, "mount a tmpfs for the tests across two file systems")
    {
    }
};

class BindMount : public MountedFolder {
public:
    explicit BindMount(const std::filesystem::path& source)
        : MountedFolder(source.c_str(), nullptr, MS_BIND, nullptr,
                        "bind a folder for the tests through a second mount")
    {
    }
};

} // namespace lxtest

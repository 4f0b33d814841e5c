#pragma once
// A second file system for tests: a small tmpfs mounted on a fresh folder and unmounted when
// the object goes. Mounting needs root (or a user namespace); where the machine refuses, the
// object says why and the test skips itself with that text.

#include "support/TempDir.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/mount.h>

namespace lxtest {

class ScratchMount {
public:
    explicit ScratchMount(const char* size = "size=256m")
    {
        if (::mount("tmpfs", m_dir.path().c_str(), "tmpfs", 0, size) == 0)
            m_mounted = true;
        else
            m_why = "this machine cannot mount a tmpfs (" + std::string(std::strerror(errno))
                    + "), so the tests across two file systems do not run";
    }
    ~ScratchMount()
    {
        if (m_mounted)
            ::umount2(m_dir.path().c_str(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool Mounted() const { return m_mounted; }
    // Why there is no mount; empty when there is one.
    const std::string& Why() const { return m_why; }
    const std::filesystem::path& path() const { return m_dir.path(); }
    std::filesystem::path operator/(const std::string& name) const { return m_dir / name; }

private:
    TempDir m_dir;
    bool m_mounted = false;
    std::string m_why;
};

} // namespace lxtest

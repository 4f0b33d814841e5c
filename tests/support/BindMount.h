#pragma once
// The same file system reached through a second mount: a folder bound onto a fresh folder and
// unbound when the object goes. Both places keep one device number, yet a rename from one to
// the other fails with EXDEV. Binding needs root (or a user namespace); where the machine
// refuses, the object says why and the test skips itself with that text.

#include "support/TempDir.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/mount.h>

namespace lxtest {

class BindMount {
public:
    explicit BindMount(const std::filesystem::path& source)
    {
        if (::mount(source.c_str(), m_dir.path().c_str(), nullptr, MS_BIND, nullptr) == 0)
            m_mounted = true;
        else
            m_why = "this machine cannot bind a folder (" + std::string(std::strerror(errno))
                    + "), so the tests through a second mount do not run";
    }
    ~BindMount()
    {
        if (m_mounted)
            ::umount2(m_dir.path().c_str(), MNT_DETACH);
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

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

#pragma once
// Running a test where it may change what the kernel allows a user (the inotify limits under
// /proc/sys/user) and mount file systems, without touching the rest of the machine: the test
// runs again in a child process with a user and a mount namespace of its own.
//
//   TEST(Suite, Name)
//   {
//       LXTEST_RUN_IN_OWN_NAMESPACES();
//       ... // runs in the child only
//   }

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace lxtest {

enum class NamespaceRun {
    InChild,        // this is the child: the test goes on here
    ChildFinished,  // this is the parent: the child ran the test and its failures were reported
    Unavailable,    // the system refuses user namespaces
};

NamespaceRun RunInOwnNamespaces();
// The same with a PID namespace of its own in place of the mount namespace: there the
// processes of this one have no pid, as for a program in a container or on another machine.
NamespaceRun RunInOwnPidNamespace();

// Sets one of the kernel's per-user limits of the own namespace ("max_inotify_watches", ...).
bool SetUserLimit(const std::string& name, long value);

// Uses up what is left of the inotify watches the user may have, on watches of folders it
// makes in `room`, and gives them back when it goes.
class WatchHog {
public:
    explicit WatchHog(const std::filesystem::path& room);
    ~WatchHog();
    WatchHog(const WatchHog&) = delete;
    WatchHog& operator=(const WatchHog&) = delete;

    // Whether the kernel refused a watch for want of watches.
    bool Full() const { return m_full; }

private:
    int m_fd;
    bool m_full = false;
};

} // namespace lxtest

#define LXTEST_RUN_IN_OWN_NAMESPACES()                                            \
    switch (lxtest::RunInOwnNamespaces()) {                                       \
    case lxtest::NamespaceRun::InChild: break;                                    \
    case lxtest::NamespaceRun::ChildFinished: return;                             \
    case lxtest::NamespaceRun::Unavailable: GTEST_SKIP() << "no user namespaces"; \
    }

#pragma once
// Waiting for a child process a test forked: with a deadline, after which the child is killed
// and the wait fails naming what the child was doing.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include <csignal>
#include <sys/wait.h>

namespace lxtest {

inline testing::AssertionResult WaitForChild(pid_t child, int& status, const std::string& what,
                                             std::chrono::seconds limit = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return testing::AssertionFailure() << "the child process " << what << " did not end within "
                                               << limit.count() << " s";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return testing::AssertionSuccess();
}

} // namespace lxtest

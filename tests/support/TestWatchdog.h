#pragma once
// Ends a test that runs past its deadline, naming it, before CTest's time-out would end it
// without a word. A widget test also hears which windows were open: the usual hang is a modal
// dialog nobody answered, or one that was answered and did not close.
//
// The deadline comes from LUMRIX_TEST_DEADLINE (seconds), which the build sets a quarter under
// each program's CTest time-out; without it the watchdog does nothing.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace lxtest {

class TestWatchdog : public testing::EmptyTestEventListener {
public:
    explicit TestWatchdog(std::chrono::seconds deadline);
    ~TestWatchdog() override;

    void OnTestStart(const testing::TestInfo& test) override;
    void OnTestEnd(const testing::TestInfo& test) override;

    // Installs one for this program when LUMRIX_TEST_DEADLINE is set.
    static void InstallFromEnvironment();

private:
    void Watch();
    [[noreturn]] void Expire(const std::string& test);

    const std::chrono::seconds m_deadline;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_running;   // the test under way, empty between tests
    std::chrono::steady_clock::time_point m_due;
    bool m_quit = false;
    std::thread m_thread;
};

} // namespace lxtest

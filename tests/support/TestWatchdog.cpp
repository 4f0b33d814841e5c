#include "support/TestWatchdog.h"

#include <QCoreApplication>
#include <QMetaObject>
#ifdef LUMRIX_TEST_WIDGETS
#include <QApplication>
#include <QWidget>
#endif

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace lxtest {

namespace {

// What a stuck widget test was showing: the modal window first, then every visible window.
std::string OpenWindows()
{
    std::string text;
#ifdef LUMRIX_TEST_WIDGETS
    const auto describe = [](QWidget* w) {
        return std::string(w->metaObject()->className()) + " \"" + w->windowTitle().toStdString() + "\" ("
            + w->objectName().toStdString() + ")";
    };
    if (QWidget* modal = QApplication::activeModalWidget())
        text += "  modal window: " + describe(modal) + "\n";
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            text += "  open window: " + describe(w) + "\n";
    }
#endif
    return text.empty() ? "  no window open\n" : text;
}

// Ends the programs the test started: they share its output, and CTest waits for the output
// to close before it notices that the test has ended.
void KillChildren()
{
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream children(task.path() / "children");
        for (pid_t child; children >> child;)
            ::kill(child, SIGKILL);
    }
}

} // namespace

TestWatchdog::TestWatchdog(std::chrono::seconds deadline)
    : m_deadline(deadline), m_thread([this] { Watch(); })
{
}

TestWatchdog::~TestWatchdog()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void TestWatchdog::InstallFromEnvironment()
{
    const char* seconds = std::getenv("LUMRIX_TEST_DEADLINE");
    if (!seconds || std::atoi(seconds) <= 0)
        return;
    testing::UnitTest::GetInstance()->listeners().Append(new TestWatchdog(std::chrono::seconds(std::atoi(seconds))));
}

void TestWatchdog::OnTestStart(const testing::TestInfo& test)
{
    {
        std::lock_guard lock(m_mutex);
        m_running = std::string(test.test_suite_name()) + "." + test.name();
        m_due = std::chrono::steady_clock::now() + m_deadline;
    }
    m_changed.notify_all();
}

void TestWatchdog::OnTestEnd(const testing::TestInfo&)
{
    {
        std::lock_guard lock(m_mutex);
        m_running.clear();
    }
    m_changed.notify_all();
}

void TestWatchdog::Watch()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_quit)
            return;
        if (m_running.empty()) {
            m_changed.wait(lock);
            continue;
        }
        const auto due = m_due;
        if (m_changed.wait_until(lock, due) == std::cv_status::timeout && !m_running.empty() && m_due == due) {
            const std::string test = m_running;
            lock.unlock();
            Expire(test);
        }
    }
}

// The test thread describes its windows if its event loop still turns (a nested one of a modal
// dialog does); if it does not within a few seconds it is stuck outside any event loop.
void TestWatchdog::Expire(const std::string& test)
{
    std::fprintf(stderr, "\n%s did not end within %lld s\n", test.c_str(), static_cast<long long>(m_deadline.count()));
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, [] {
            std::fprintf(stderr, "%s", OpenWindows().c_str());
            std::fflush(stderr);
            KillChildren();
            std::_Exit(124);
        }, Qt::QueuedConnection);
        std::this_thread::sleep_for(std::chrono::seconds(5));
    }
    std::fprintf(stderr, "  the test's thread is blocked outside the event loop\n");
    std::fflush(stderr);
    KillChildren();
    std::_Exit(124);
}

} // namespace lxtest

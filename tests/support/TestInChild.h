#pragma once
// One test of this test program run again in a child process beside the test that starts it,
// with variables added to its environment: the parent reads the lines it prints, writes lines
// to its input and waits for its end, every wait with a deadline. A child still running when
// the object goes is killed.

#include "support/EventLoopWait.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>

namespace lxtest {

class TestInChild {
public:
    TestInChild(const QString& testFilter, const QProcessEnvironment& added)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(added);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + testFilter});
    }
    ~TestInChild()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    TestInChild(const TestInChild&) = delete;
    TestInChild& operator=(const TestInChild&) = delete;

    // Waits for a whole line of output that begins with `start`; `rest` gets what follows it.
    testing::AssertionResult WaitForLine(const QByteArray& start, std::chrono::seconds limit, QByteArray* rest = nullptr)
    {
        qsizetype from = -1, end = -1;
        const auto printed = [&] {
            m_output += m_process.readAll();
            from = m_output.startsWith(start) ? 0 : m_output.indexOf('\n' + start);
            end = from < 0 ? -1 : m_output.indexOf('\n', from + 1);
            return end > 0;
        };
        if (!ProcessEventsUntil(printed, limit))
            return testing::AssertionFailure() << "the child never printed \"" << start.toStdString() << "\":\n"
                                               << m_output.toStdString();
        const qsizetype text = from + (from > 0) + start.size();
        if (rest)
            *rest = m_output.mid(text, end - text);
        return testing::AssertionSuccess();
    }

    void Tell(const QByteArray& line) { m_process.write(line + '\n'); }
    void CloseInput() { m_process.closeWriteChannel(); }

    // Waits for the child to end; success only when its test passed.
    testing::AssertionResult WaitEnded(std::chrono::seconds limit)
    {
        const bool ended = ProcessEventsUntil([this] { return m_process.state() == QProcess::NotRunning; }, limit);
        m_output += m_process.readAll();
        if (!ended)
            return testing::AssertionFailure() << "the child did not end:\n" << m_output.toStdString();
        if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0
            || !m_output.contains("[  PASSED  ] 1 test"))
            return testing::AssertionFailure() << "the child's test failed:\n" << m_output.toStdString();
        return testing::AssertionSuccess();
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

} // namespace lxtest

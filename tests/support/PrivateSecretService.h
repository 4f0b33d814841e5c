#pragma once

// A secret service of the test's own: a private D-Bus session bus with gnome-keyring-daemon
// on it, its keyring unlocked in a temporary folder. While the object lives,
// DBUS_SESSION_BUS_ADDRESS points at that bus; the processes end with the object.

#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QThread>

#include <cstdlib>
#include <functional>
#include <string>

namespace lxtest {

class PrivateSecretService {
public:
    // ready: tells whether the service answers; polled until it does or 20 s have passed.
    explicit PrivateSecretService(const std::function<bool()>& ready)
    {
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        while (m_bus.waitForStarted(10000) && !m_bus.canReadLine() && m_bus.waitForReadyRead(10000)) {
        }
        const QByteArray address = m_bus.readLine().trimmed();
        if (address.isEmpty()) {
            m_error = QStringLiteral("dbus-daemon did not start: ") + m_bus.errorString();
            return;
        }
        const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        m_hadAddress = old != nullptr;
        m_oldAddress = old ? old : "";
        setenv("DBUS_SESSION_BUS_ADDRESS", address.constData(), 1);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), QString::fromStdString(m_home.path().string()));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString((m_home / "data").string()));
        m_keyring.setProcessEnvironment(environment);
        // --unlock creates the login keyring with the password read from standard input.
        m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                        {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        if (!m_keyring.waitForStarted(10000)) {
            m_error = QStringLiteral("gnome-keyring-daemon did not start: ") + m_keyring.errorString();
            return;
        }
        m_keyring.write("test keyring password");
        m_keyring.waitForBytesWritten(10000);
        m_keyring.closeWriteChannel();
        QElapsedTimer clock;
        clock.start();
        while (!ready() && clock.elapsed() < 20000)
            QThread::msleep(50);
        if (!ready())
            m_error = QStringLiteral("the secret service never answered");
    }

    ~PrivateSecretService()
    {
        for (QProcess* process : {&m_keyring, &m_bus}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10000);
            }
        }
        if (m_hadAddress)
            setenv("DBUS_SESSION_BUS_ADDRESS", m_oldAddress.c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    bool IsRunning() const { return m_error.isEmpty(); }
    QString Error() const { return m_error; }

private:
    TempDir m_home;
    QProcess m_bus;
    QProcess m_keyring;
    QString m_error;
    bool m_hadAddress = false;
    std::string m_oldAddress;
};

} // namespace lxtest

#pragma once

// Servers and settings the mail tests share: a scripted SMTP server on a thread, the real
// SMTP server of Python's aiosmtpd in a child process, and a Chinese locale built on the fly.

#include "support/QtPrinters.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace mailtest {

// Answers one connection on 127.0.0.1 from a script. Each client line is answered by the
// first reply whose command begins the line ("." stands for the end of the data); lines no
// reply names get 250 (354 for DATA, 221 for QUIT). A reply ending in "<close>" closes the
// connection after the text before it; "<silent>" never answers again. A reply beginning
// with "<trickle>" sends the rest one byte every 200 ms, and one beginning with "<endless>"
// sends the rest every 100 ms, over and over until the client goes away.
class ScriptedSmtpServer {
public:
    // everyAddress listens on all addresses of the machine, not only the loopback.
    using Replies = std::vector<std::pair<std::string, std::string>>;
    ScriptedSmtpServer(std::string greeting, std::vector<std::pair<std::string, std::string>> replies,
                       bool everyAddress = false);
    ~ScriptedSmtpServer();

    quint16 Port() const { return m_port; }
    // Everything the client sent so far.
    std::string Received() const;

private:
    void Serve();
    bool SendText(int fd, const std::string& text);
    // Sends text over and over in pieces of `piece` bytes, one piece per interval.
    void Stream(int fd, const std::string& text, size_t piece, int intervalMs);

    std::string m_greeting;
    std::vector<std::pair<std::string, std::string>> m_replies;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    std::string m_received;
    std::thread m_thread;
};

// aiosmtpd on 127.0.0.1 (or every address) with a free port, storing each message it takes
// as <n>.eml and its envelope as <n>.json in a folder.
class PythonSmtpServer {
public:
    struct Options {
        QString login{};        // with a login, AUTH is offered and checked
        QString password{};
        QString certificate{};  // with a certificate and key, STARTTLS is offered and required
        QString key{};
        bool implicitTls = false; // with them, TLS from the first byte instead of STARTTLS
        bool everyAddress = false;
        quint16 port = 0;         // 0: a free one
    };
    PythonSmtpServer(const std::filesystem::path& folder, const Options& options);
    ~PythonSmtpServer();

    bool IsRunning() const { return m_port != 0; }
    quint16 Port() const { return m_port; }
    QString StartError() const { return m_error; }

private:
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};

// Runs a Python script of the test folder with arguments; its standard output, or empty.
QByteArray RunPythonScript(const QString& script, const QStringList& arguments);

// Files of a test certificate authority and a server certificate it signed.
struct TestCertificates {
    QString authority;   // the authority's certificate, which a client may trust
    QString certificate; // the server's, for "localhost" and 127.0.0.1
    QString key;         // the server's key
};

// Makes a certificate authority and a server certificate signed by it in folder with
// openssl; false when openssl cannot.
bool MakeCertificates(const std::filesystem::path& folder, TestCertificates& files);

// Switches LC_ALL to zh_CN.UTF-8, built once into a private folder; false when it cannot.
bool UseChineseLocale();
void UseCLocale();

// Sets TZ for the lifetime of the object.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();

private:
    std::string m_old;
    bool m_hadOld;
};

} // namespace mailtest

/*
 * Implements the mail-test helpers: a socket server on its own thread that replays scripted SMTP
 * replies, a wrapper that launches a Python SMTP sink and reads its port from the first line it
 * prints, and small runners for Python scripts and openssl. ScriptedSmtpServer binds and listens
 * in its constructor, so Port() is valid as soon as construction returns. Its thread accepts one
 * client and answers line by line until the client leaves, a reply closes, or the destructor sets
 * the stop flag. Received() reads the transcript the thread fills, under the shared mutex. The
 * locale and time-zone helpers change process-wide environment and C library state.
 */
#include "MailTestSupport.h"

#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <stdexcept>

namespace mailtest {

namespace {

// The interpreter for every Python helper, given as an absolute path so no PATH lookup is
// involved.
const QString kPython = QStringLiteral("/usr/bin/python3");

QString ScriptPath(const QString& script)
{
    // LUMRIX_SOURCE_DIR is pasted next to a string literal, so it must itself be a literal; the
    // two join at compile time into the tests/mail folder of the source tree.
    return QStringLiteral(LUMRIX_SOURCE_DIR "/tests/mail/") + script;
}

} // namespace

ScriptedSmtpServer::ScriptedSmtpServer(std::string greeting,
                                       std::vector<std::pair<std::string, std::string>> replies,
                                       bool everyAddress)
    : m_greeting(std::move(greeting)), m_replies(std::move(replies))
{
    // SOCK_CLOEXEC keeps the listener out of child processes started later, such as the Python and
    // openssl runs below.
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(everyAddress ? INADDR_ANY : INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // sin_port is still 0 from the zeroed address, so bind picks a free port and getsockname
    // writes it back into address. A backlog of 1 is enough because Serve accepts a single
    // connection. Any failed step throws, so a constructed server always has a port.
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listener, 1) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on the loopback");
    m_port = ntohs(address.sin_port);
    // The thread starts only after the listener and port are set, because Serve reads m_listener.
    // The lambda captures this, so the destructor must join before members go away.
    m_thread = std::thread([this] { Serve(); });
}

ScriptedSmtpServer::~ScriptedSmtpServer()
{
    // Setting m_stop first ends Serve's 20 ms polling loops, any Stream loop and the silent wait.
    // join then returns within about one sleep interval, and the listener is closed only once
    // nothing polls it.
    m_stop = true;
    m_thread.join();
    ::close(m_listener);
}

std::string ScriptedSmtpServer::Received() const
{
    // Pairs with the append in Serve. A copy is returned, so the caller's string never changes
    // under it.
    std::lock_guard guard(m_lock);
    return m_received;
}

void ScriptedSmtpServer::Stream(int fd, const std::string& text, size_t piece, int intervalMs)
{
    // Walks through text from offset at and wraps with the modulo; with piece 1 and text "ab" it
    // sends a, b, a, b, ... It returns once m_stop is set or a send fails because the client left.
    for (size_t at = 0; !m_stop; at = (at + piece) % text.size()) {
        // std::min shortens the last piece, so when piece equals the text size the whole text goes
        // out each turn. MSG_NOSIGNAL turns a write to a closed peer into an error instead of a
        // SIGPIPE.
        if (::send(fd, text.data() + at, std::min(piece, text.size() - at), MSG_NOSIGNAL) < 0)
            return;
        ::usleep(static_cast<useconds_t>(intervalMs) * 1000);
    }
}

// Returns whether the connection should stay open. The <trickle> and <endless> forms return only
// after stop or a failed send, and then report it closed.
bool ScriptedSmtpServer::SendText(int fd, const std::string& text)
{
    const std::string trickle = "<trickle>", endless = "<endless>";
    if (text.rfind(trickle, 0) == 0) {
        // One byte every 200 ms, cycling through the text, so bytes keep arriving but a reply
        // lacking CR LF never completes.
        Stream(fd, text.substr(trickle.size()), 1, 200);
        return false;
    }
    if (text.rfind(endless, 0) == 0) {
        const std::string lines = text.substr(endless.size());
        // The whole text every 100 ms. A continuation such as "250-and more\r\n" therefore repeats
        // without end, and the reply never reaches its final line.
        Stream(fd, lines, lines.size(), 100);
        return false;
    }
    const std::string marker = "<close>";
    // The size check keeps compare from being handed a start position before the beginning of
    // text.
    const bool close = text.size() >= marker.size()
        && text.compare(text.size() - marker.size(), marker.size(), marker) == 0;
    const std::string bytes = close ? text.substr(0, text.size() - marker.size()) : text;
    // An empty remainder, as for a bare "<close>", sends nothing and only closes; "250-<close>"
    // sends "250-" first.
    if (!bytes.empty())
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    return !close;
}

void ScriptedSmtpServer::Serve()
{
    pollfd waiting{m_listener, POLLIN, 0};
    // Polls in 20 ms slices instead of blocking in accept, so the stop flag is seen even when no
    // client ever connects.
    while (!m_stop && ::poll(&waiting, 1, 20) <= 0) {
    }
    if (m_stop)
        return;
    const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    // A "<silent>" greeting sends nothing and keeps the socket open. Any other greeting goes
    // through SendText and may itself close or trickle, which ends the session before any command
    // is read.
    bool open = m_greeting == "<silent>" || SendText(fd, m_greeting);
    // Once set, silent suppresses every later reply, and the socket stays open until stop.
    bool silent = m_greeting == "<silent>";
    // True after DATA was accepted with a 354 reply; while it holds, lines are swallowed until the
    // lone ".".
    bool inData = false;
    std::string pending;
    while (open && !m_stop) {
        pollfd readable{fd, POLLIN, 0};
        // A quiet slice, or a poll error, only rechecks m_stop.
        if (::poll(&readable, 1, 20) <= 0)
            continue;
        char buffer[65536];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        // Zero means the client closed and negative means a read error; either ends the session.
        if (got <= 0)
            break;
        {
            std::lock_guard guard(m_lock);
            // Every byte goes into the transcript before parsing, message body included, so tests
            // can search the raw wire.
            m_received.append(buffer, static_cast<size_t>(got));
        }
        // pending carries an unfinished last line across reads. Only CR LF ends a line, so a bare
        // LF stays inside it.
        pending.append(buffer, static_cast<size_t>(got));
        // The loop stops at the first reply that closes, so later lines from the same read get no
        // answer.
        for (size_t end; open && (end = pending.find("\r\n")) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 2);
            if (inData && line != ".")
                continue;
            // The end-of-data dot is looked up as ".", which is how scripts name the reply after
            // the message.
            const std::string command = inData ? "." : line;
            inData = false;
            std::string reply;
            // The first matching prefix wins, so a full "RCPT TO: <...>" entry listed before a
            // bare "RCPT" answers that one recipient differently from all the others.
            for (const auto& [prefix, text] : m_replies) {
                if (command.rfind(prefix, 0) == 0) {
                    reply = text;
                    break;
                }
            }
            // Defaults for commands no entry names. QUIT's default closes the connection after
            // 221.
            if (reply.empty())
                reply = command.rfind("DATA", 0) == 0 ? "354 Go ahead\r\n"
                      : command.rfind("QUIT", 0) == 0 ? "221 Bye\r\n<close>"
                                                      : "250 OK\r\n";
            // "<silent>" is never sent as text; it stops all answers from here on.
            if (reply == "<silent>")
                silent = true;
            if (silent)
                continue;
            // Data mode starts only when DATA was actually accepted with 354. A scripted refusal
            // leaves the server reading commands.
            inData = command.rfind("DATA", 0) == 0 && reply.rfind("354", 0) == 0;
            open = SendText(fd, reply);
        }
    }
    // A silent server holds the socket open without reading. The client therefore runs into its
    // own deadline instead of seeing a close, and only the destructor's stop ends this wait.
    while (silent && !m_stop)
        ::usleep(10000);
    ::close(fd);
}

PythonSmtpServer::PythonSmtpServer(const std::filesystem::path& folder, const Options& options)
{
    // The storage folder is always the first script argument; each option is appended only when it
    // is set.
    QStringList arguments{ScriptPath(QStringLiteral("smtp_sink.py")), QString::fromStdString(folder.string())};
    if (!options.login.isEmpty())
        arguments << QStringLiteral("--login") << options.login << options.password;
    if (!options.certificate.isEmpty())
        arguments << QStringLiteral("--tls") << options.certificate << options.key;
    if (options.implicitTls)
        arguments << QStringLiteral("--implicit-tls");
    if (options.everyAddress)
        arguments << QStringLiteral("--every-address");
    if (options.port != 0)
        arguments << QStringLiteral("--port") << QString::number(options.port);
    m_process.start(kPython, arguments);
    // If the interpreter cannot start, m_port stays 0, so IsRunning is false and StartError holds
    // QProcess's text.
    if (!m_process.waitForStarted(10000)) {
        m_error = m_process.errorString();
        return;
    }
    // Waits for a whole line. The loop also ends when 15 s pass without output or the process
    // exits, and readLine then yields whatever is there, possibly nothing.
    while (!m_process.canReadLine() && m_process.waitForReadyRead(15000)) {
    }
    const QByteArray line = m_process.readLine().trimmed();
    // The first line must be the port in decimal. Anything else, including an empty line, parses
    // to 0, and then that line plus the script's standard error become the start error.
    m_port = static_cast<quint16>(line.toUInt());
    if (m_port == 0)
        m_error = QString::fromUtf8(line + m_process.readAllStandardError());
}

PythonSmtpServer::~PythonSmtpServer()
{
    // There is nothing to stop if the server never started or has already exited.
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Closes the script's standard input and gives it 5 s to exit; after that it is killed and
    // given another 5 s.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QByteArray RunPythonScript(const QString& script, const QStringList& arguments)
{
    QProcess process;
    process.start(kPython, QStringList{ScriptPath(script)} + arguments);
    // A failed start, a timeout and a non-zero exit code all give an empty result, the same as a
    // script that prints nothing.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

namespace {

bool RunOpenSsl(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("openssl"), arguments);
    // Success needs a normal exit with code 0 within 30 s. If openssl cannot be started,
    // waitForFinished returns false.
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

} // namespace

bool MakeCertificates(const std::filesystem::path& folder, TestCertificates& files)
{
    const auto file = [&folder](const char* name) { return QString::fromStdString((folder / name).string()); };
    // The output paths are filled in before openssl runs, so files names them even when a step
    // fails.
    files = {file("authority.pem"), file("server.pem"), file("server.key")};
    const QString authorityKey = file("authority.key"), request = file("server.csr");
    // Three steps, each run only if the one before succeeded. First a self-signed authority with
    // CA rights, then a server key and signing request for localhost and the loopback address.
    // Last, the request is signed by the authority, with its extensions copied into the
    // certificate.
    return RunOpenSsl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Lumrix Test CA",
                       "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign",
                       "-keyout", authorityKey, "-out", files.authority})
        && RunOpenSsl({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-addext",
                       "subjectAltName=DNS:localhost,IP:127.0.0.1", "-keyout", files.key, "-out", request})
        && RunOpenSsl({"x509", "-req", "-in", request, "-CA", files.authority, "-CAkey", authorityKey,
                       "-CAcreateserial", "-days", "2", "-copy_extensions", "copyall", "-out", files.certificate});
}

bool UseChineseLocale()
{
    // Function-local statics, so the folder and the compiled locale are made once per process. The
    // folder lives until exit, so LOCPATH keeps pointing at a directory that exists.
    static lxtest::TempDir folder;
    static const bool built = [] {
        const std::string target = (folder / "zh_CN.UTF-8").string();
        QProcess process;
        process.start(QStringLiteral("localedef"),
                      {QStringLiteral("-i"), QStringLiteral("zh_CN"), QStringLiteral("-f"),
                       QStringLiteral("UTF-8"), QString::fromStdString(target)});
        // Success is judged only by whether the compiled locale exists after at most 60 s; the
        // exit code is not checked.
        return process.waitForFinished(60000) && std::filesystem::exists(target);
    }();
    if (!built)
        return false;
    // LOCPATH makes setlocale look in the private folder. It is set on every call because
    // UseCLocale removes it.
    setenv("LOCPATH", folder.path().c_str(), 1);
    return std::setlocale(LC_ALL, "zh_CN.UTF-8") != nullptr;
}

void UseCLocale()
{
    // Restores the C locale before dropping LOCPATH, which undoes UseChineseLocale.
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
}

ScopedTimeZone::ScopedTimeZone(const char* zone)
{
    // setenv may invalidate the pointer getenv returns, so the value is copied into m_old first.
    // m_hadOld tells an unset TZ apart from an empty one.
    const char* old = std::getenv("TZ");
    m_hadOld = old != nullptr;
    if (old)
        m_old = old;
    setenv("TZ", zone, 1);
    // tzset makes the C library reread TZ now, so local-time conversions use the new zone at once.
    tzset();
}

ScopedTimeZone::~ScopedTimeZone()
{
    if (m_hadOld)
        setenv("TZ", m_old.c_str(), 1);
    else
        unsetenv("TZ");
    // Leaves TZ exactly as it was found: the old value, or no TZ at all.
    tzset();
}

} // namespace mailtest

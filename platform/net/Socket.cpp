/*
 * Gives blocking, line-oriented calls over a Qt TCP socket that can use TLS. Each call starts an
 * operation on the Qt socket and then calls WaitUntil. WaitUntil runs a local event loop until its
 * condition holds, or fails on abort, on the socket becoming unconnected, on the idle time-out or
 * on the overall deadline. Received bytes are moved into m_incoming, from which ReadLine cuts
 * lines, and failures record a status and text through Fail. Abort may be called while a wait is
 * running; Close drops the socket and any buffered input.
 */
#include "platform/net/Socket.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QSslSocket>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <utility>

namespace {

// A write to a peer that closed the connection must fail, not end the process.
void IgnoreBrokenPipes()
{
    // The handler is changed only while it is still the default, so a handler the program set
    // itself is kept.
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        std::signal(SIGPIPE, SIG_IGN);
}

} // namespace

CSocket::CSocket() = default;

CSocket::~CSocket()
{
    Close();
}

bool CSocket::SupportsEncryption()
{
    return QSslSocket::supportsSsl();
}

// Always returns false, so callers can return it directly.
bool CSocket::Fail(Status status, const QString& text)
{
    m_status = status;
    m_strError = text;
    return false;
}

bool CSocket::IsOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool CSocket::IsEncrypted() const
{
    auto* ssl = qobject_cast<QSslSocket*>(m_socket.get());
    return ssl && ssl->isEncrypted();
}

bool CSocket::IsPeerLocal() const
{
    return IsOpen() && m_socket->peerAddress().isLoopback();
}

void CSocket::TakeIncoming()
{
    if (m_socket && m_socket->bytesAvailable() > 0)
        m_incoming += m_socket->readAll();
}

bool CSocket::WaitUntil(const std::function<bool()>& done)
{
    // An abort sets a flag that is checked before and during each wait, so later calls fail as
    // cancelled until Connect clears it.
    if (m_bAborted)
        return Fail(Status::Cancelled, QStringLiteral("Cancelled"));
    TakeIncoming();
    if (done())
        return true;
    // A second wait started from inside the first wait's event loop is refused instead of nesting
    // loops.
    if (m_bWaiting)
        return Fail(Status::Failed, QStringLiteral("The socket is already waiting"));
    m_bWaiting = true;

    QEventLoop loop;
    QTimer idle;
    idle.setSingleShot(true);
    QTimer deadline;
    deadline.setSingleShot(true);
    bool timedOut = false;
    // Any sign of life from the peer restarts the idle time-out, never the deadline.
    const auto progress = [&] {
        idle.start(m_nTimeoutMs);
        loop.quit();
    };
    const auto wake = [&] { loop.quit(); };
    const auto expire = [&] {
        timedOut = true;
        loop.quit();
    };
    QObject::connect(&idle, &QTimer::timeout, &loop, expire);
    QObject::connect(&deadline, &QTimer::timeout, &loop, expire);
    // Signals only wake the loop, and the loop then tests everything again. A wake-up with nothing
    // new just waits again.
    QObject::connect(m_socket.get(), &QIODevice::readyRead, &loop, progress);
    QObject::connect(m_socket.get(), &QIODevice::bytesWritten, &loop, progress);
    QObject::connect(m_socket.get(), &QAbstractSocket::stateChanged, &loop, wake);
    QObject::connect(m_socket.get(), &QAbstractSocket::errorOccurred, &loop, wake);
    if (auto* ssl = qobject_cast<QSslSocket*>(m_socket.get()))
        QObject::connect(ssl, &QSslSocket::encrypted, &loop, wake);
    idle.start(m_nTimeoutMs);
    // remainingTime gives what is left of the overall deadline at the moment this wait starts.
    if (!m_deadline.isForever())
        deadline.start(std::chrono::milliseconds(m_deadline.remainingTime()));

    bool ok = false;
    for (;;) {
        TakeIncoming();
        if (m_bAborted) {
            Fail(Status::Cancelled, QStringLiteral("Cancelled"));
            break;
        }
        if (done()) {
            ok = true;
            break;
        }
        if (m_socket->state() == QAbstractSocket::UnconnectedState) {
            // An unknown error on an unconnected socket counts as a close by the peer, not as a
            // failure.
            const bool closedByPeer = m_socket->error() == QAbstractSocket::RemoteHostClosedError
                || m_socket->error() == QAbstractSocket::UnknownSocketError;
            Fail(closedByPeer ? Status::Closed : Status::Failed, m_socket->errorString());
            break;
        }
        if (timedOut || m_deadline.hasExpired()) {
            Fail(Status::TimedOut, QStringLiteral("Timed out"));
            break;
        }
        loop.exec();
    }
    m_bWaiting = false;
    return ok;
}

bool CSocket::Connect(const QString& host, quint16 port, bool encrypted)
{
    Close();
    IgnoreBrokenPipes();
    m_bAborted = false;
    m_status = Status::Ok;
    m_strError.clear();
    if (encrypted) {
        if (!SupportsEncryption())
            return Fail(Status::Failed, QStringLiteral("TLS is not available"));
        auto ssl = std::make_unique<QSslSocket>();
        ssl->connectToHostEncrypted(host, port);
        m_socket = std::move(ssl);
        return WaitUntil([this] { return IsEncrypted(); });
    }
    // A plain connection still uses an SSL socket when TLS is available, so StartClientEncryption
    // can upgrade it later.
    if (SupportsEncryption())
        m_socket = std::make_unique<QSslSocket>();
    else
        m_socket = std::make_unique<QTcpSocket>();
    m_socket->connectToHost(host, port);
    return WaitUntil([this] { return m_socket->state() == QAbstractSocket::ConnectedState; });
}

bool CSocket::Send(const QByteArray& bytes)
{
    if (!IsOpen())
        return Fail(Status::Closed, QStringLiteral("Not connected"));
    // A short write counts as a failure. The wait then lasts until Qt has passed every queued byte
    // to the system.
    if (m_socket->write(bytes) != bytes.size())
        return Fail(Status::Failed, m_socket->errorString());
    return WaitUntil([this] { return m_socket->bytesToWrite() == 0; });
}

bool CSocket::ReadLine(QByteArray& line)
{
    if (!m_socket)
        return Fail(Status::Closed, QStringLiteral("Not connected"));
    qsizetype end = -1;
    const bool ok = WaitUntil([&] {
        end = m_incoming.indexOf('\n');
        // The wait also stops when the buffer grows past kMaxLineLength without a newline, so the
        // buffer cannot grow without end.
        return end >= 0 || m_incoming.size() > kMaxLineLength;
    });
    if (!ok)
        return false;
    // Fails both when no newline came and when the first newline lies beyond kMaxLineLength.
    if (end < 0 || end > kMaxLineLength)
        return Fail(Status::Failed, QStringLiteral("Line too long"));
    line = m_incoming.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    // The newline is removed along with the line; bytes after it stay buffered for the next call.
    m_incoming.remove(0, end + 1);
    return true;
}

QByteArray CSocket::TakePartialLine(qsizetype most)
{
    TakeIncoming();
    // The whole buffer is taken, and bytes beyond `most` are dropped rather than kept.
    QByteArray partial = std::exchange(m_incoming, {});
    partial.truncate(most);
    return partial;
}

bool CSocket::StartClientEncryption(const QString& host)
{
    auto* ssl = qobject_cast<QSslSocket*>(m_socket.get());
    if (!ssl || !IsOpen())
        return Fail(Status::Failed, QStringLiteral("TLS is not available"));
    // Whatever arrived before the handshake was not protected; a peer must not be able to
    // slip replies in ahead of it.
    m_incoming.clear();
    // This discards bytes still waiting in Qt's own buffer, which clearing m_incoming does not
    // reach.
    ssl->readAll();
    // The peer's certificate is verified against this name instead of the address that was
    // connected to.
    ssl->setPeerVerifyName(host);
    ssl->startClientEncryption();
    return WaitUntil([ssl] { return ssl->isEncrypted(); });
}

void CSocket::Abort()
{
    m_bAborted = true;
    // The socket object stays: a wait that is running still looks at it.
    if (m_socket)
        m_socket->abort();
}

void CSocket::Close()
{
    if (m_socket) {
        // abort closes the connection at once and drops any unsent output.
        m_socket->abort();
        m_socket.reset();
    }
    m_incoming.clear();
}

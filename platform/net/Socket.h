#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <functional>
#include <memory>

class QTcpSocket;

// A blocking stream socket for line-based protocols. Every call waits for its result, but
// while it waits a nested event loop keeps the thread's events flowing, so windows still
// repaint. A wait ends at the idle time-out (the time allowed without any progress) or at the
// deadline, whichever comes first, so a peer that trickles bytes cannot hold it for ever.
// Writes go out whole; a peer that closed the connection gives an error, never SIGPIPE.
class CSocket {
public:
    enum class Status { Ok, TimedOut, Closed, Cancelled, Failed };

    static constexpr int kDefaultTimeoutMs = 60000;
    // Longest line ReadLine accepts; a peer that sends more without a line break fails.
    static constexpr qsizetype kMaxLineLength = 64 * 1024;

    CSocket();
    ~CSocket();
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;

    void SetTimeout(int milliseconds) { m_nTimeoutMs = milliseconds; }
    // Every wait from now on ends at the latest this many milliseconds from now.
    void SetDeadline(int milliseconds) { m_deadline = QDeadlineTimer(milliseconds); }

    // encrypted: TLS from the first byte, checking the peer's certificate against host.
    bool Connect(const QString& host, quint16 port, bool encrypted = false);
    // Sends all bytes; returns once the system has taken every one of them.
    bool Send(const QByteArray& bytes);
    // One line without its line break (LF or CR LF).
    bool ReadLine(QByteArray& line);
    // The bytes received after the last whole line, which ReadLine did not return because the
    // peer never ended the line or made it too long: at most `most` of them, the rest dropped.
    QByteArray TakePartialLine(qsizetype most);
    // Turns the open connection into a TLS one, checking the peer's certificate against host.
    bool StartClientEncryption(const QString& host);
    void Close();
    // Drops the connection at once, also from an event handled while a call waits: that call
    // and every later one fail with Status::Cancelled.
    void Abort();

    bool IsOpen() const;
    bool IsEncrypted() const;
    // True when the peer is this machine (a loopback address).
    bool IsPeerLocal() const;
    static bool SupportsEncryption();

    Status LastStatus() const { return m_status; }
    QString ErrorString() const { return m_strError; }

private:
    bool WaitUntil(const std::function<bool()>& done);
    void TakeIncoming();
    bool Fail(Status status, const QString& text);

    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_incoming;
    int m_nTimeoutMs = kDefaultTimeoutMs;
    QDeadlineTimer m_deadline{QDeadlineTimer::Forever};
    bool m_bWaiting = false;
    bool m_bAborted = false;
    Status m_status = Status::Ok;
    QString m_strError;
};

#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QTcpSocket;

// A blocking stream socket for line-based protocols. Every call waits for its result, but
// while it waits a nested event loop keeps the thread's events flowing, so windows still
// repaint. Each wait ends after the idle time-out: the time allowed without any progress.
// Writes go out whole; a peer that closed the connection gives an error, never SIGPIPE.
class CSocket {
public:
    enum class Status { Ok, TimedOut, Closed, Failed };

    static constexpr int kDefaultTimeoutMs = 60000;
    // Longest line ReadLine accepts; a peer that sends more without a line break fails.
    static constexpr qsizetype kMaxLineLength = 64 * 1024;

    CSocket();
    ~CSocket();
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;

    void SetTimeout(int milliseconds) { m_nTimeoutMs = milliseconds; }
    int Timeout() const { return m_nTimeoutMs; }

    bool Connect(const QString& host, quint16 port);
    // Sends all bytes; returns once the system has taken every one of them.
    bool Send(const QByteArray& bytes);
    // One line without its line break (LF or CR LF).
    bool ReadLine(QByteArray& line);
    // Turns the open connection into a TLS one, checking the peer's certificate against host.
    bool StartClientEncryption(const QString& host);
    void Close();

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
    bool m_bWaiting = false;
    Status m_status = Status::Ok;
    QString m_strError;
};

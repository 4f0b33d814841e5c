#pragma once

#include "platform/net/Socket.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class CSmtpMessage;

// The code expected at each step of the dialogue and the text shown when another comes.
struct SmtpReplyExpectation {
    int code;
    const char* failureText;
};

// How long each step of a send may take, in milliseconds. The idle time ends a wait without
// any progress; the other limits end a step however the server trickles its bytes.
struct SmtpTimeouts {
    int connectMs = 30000;      // connection and TLS handshake
    int idleMs = 60000;
    int replyMs = 5 * 60000;    // one whole reply, or one command without its data
    int quitMs = 5000;          // QUIT and its reply
};

// Delivers one composed message to an SMTP server: greeting, EHLO (HELO where the server
// knows no EHLO), STARTTLS when offered, "AUTH LOGIN" when the account logs in, sender,
// recipients, data, QUIT. Port 465 speaks TLS from the first byte. Calls block but keep the
// interface's events flowing; every wait has a time-out and can be cancelled.
class CSmtpClient {
public:
    enum ReplyStep { StepOk = 0, StepGreeting = 1, StepData = 2, StepQuit = 3 };

    CSmtpClient(const QString& host, int port);
    virtual ~CSmtpClient();
    CSmtpClient(const CSmtpClient&) = delete;
    CSmtpClient& operator=(const CSmtpClient&) = delete;

    void SetCredentials(const QByteArray& login, const QByteArray& password, bool authenticate);
    // Lets the password go over a connection without TLS to another machine.
    void SetAllowPlainLogin(bool allow) { m_bAllowPlainLogin = allow; }
    void SetTimeouts(const SmtpTimeouts& timeouts);
    // Ends a running send at once, from an event handled while it waits; no QUIT is sent.
    void Cancel();

    bool OpenSession();
    bool Deliver(CSmtpMessage& message);
    virtual bool ComposeForSending(CSmtpMessage& message);
    virtual bool RunMailTransaction(CSmtpMessage& message);
    bool CloseSession();

    // The first error of this client; "OK" while there was none.
    QString ErrorText() const { return m_strError; }
    // Recipients the server refused while it took others; empty when it took them all.
    QString WarningText() const { return m_strWarning; }
    QString ServerHost() const { return m_strHost; }
    int ServerPort() const { return m_nPort; }

    static const SmtpReplyExpectation kReplyExpectations[4];
    static constexpr int kImplicitTlsPort = 465;

protected:
    bool ExpectReply(int step);
    QByteArray EscapeDots(const CSmtpMessage& message) const;

private:
    // Reads one reply, its continuation lines included. A reply the server left unended (it
    // closed the connection, or time ran out) keeps what came of it for the error text.
    bool ReadReply();
    void AddReplyLine(const QByteArray& line);
    // How many bytes one more line of the reply may hold within the reply's bound.
    qsizetype ReplyRoom() const;
    // Whether the reply read last has the step's code; if not, the error text gives the code,
    // the step's failure text and the server's reply.
    bool ReplyIsExpected(int step);
    // false only when the wait timed out or was cancelled: a connection the peer closed shows
    // at the reply.
    bool SendCommand(const QByteArray& command);
    bool SendCommandWithin(const QByteArray& command, int milliseconds);
    QString SocketFailureText() const;
    bool Greet();
    bool SecureSession();
    // Whether what must be encrypted (the password; the message, once the server refused the
    // encryption it offered) may go in clear: to this machine, or where the account allows it.
    bool MayGoInClear() const;
    bool Authenticate();
    // The refused recipients with the server's replies, as many as fit one reply's bound
    // (the first one cut to it); the others are only counted.
    struct RefusedList {
        QString text;
        int unlisted = 0;
        void Add(const QString& entry);
        QString Text() const;
    };
    bool SendRecipients(const CSmtpMessage& message);
    void SetError(const QString& text);

    bool m_bAuthenticate = false;
    QByteArray m_strLogin;
    QByteArray m_strPassword;
    bool m_bAllowPlainLogin = false;
    QString m_strError = QStringLiteral("OK");
    bool m_bFailed = false;
    QString m_strWarning;
    bool m_bConnected = false;
    int m_nPort;
    QString m_strHost;
    SmtpTimeouts m_timeouts;
    CSocket m_socket;
    int m_nReplyCode = 0;
    QByteArray m_strReply;
    bool m_bReplyCut = false;   // the server closed the connection inside the reply
    QByteArrayList m_extensions;
};

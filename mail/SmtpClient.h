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

// Delivers one composed message to an SMTP server: greeting, HELO (EHLO, STARTTLS and
// "AUTH LOGIN" when the account logs in), sender, recipients, data, QUIT. Calls block but
// keep the interface's events flowing; every wait has a time-out.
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
    void SetTimeout(int milliseconds) { m_socket.SetTimeout(milliseconds); }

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
    bool IsConnected() const { return m_bConnected; }
    bool IsEncrypted() const { return m_socket.IsEncrypted(); }

    static const SmtpReplyExpectation kReplyExpectations[4];

protected:
    bool ExpectReply(int step);
    QByteArray EscapeDots(const CSmtpMessage& message) const;

private:
    bool ReadReply();
    // false only when the wait timed out: a connection the peer closed shows at the reply.
    bool SendCommand(const QByteArray& command);
    bool Greet();
    bool SecureSession();
    bool Authenticate();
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
    CSocket m_socket;
    int m_nReplyCode = 0;
    QByteArray m_strReply;
    QByteArrayList m_extensions;
};

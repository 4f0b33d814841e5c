#include "mail/SmtpClient.h"

#include "mail/Base64Coder.h"
#include "mail/HeaderText.h"
#include "mail/SmtpMessage.h"

#include <algorithm>
#include <cstdio>

namespace {

// A reply longer than this is not an SMTP reply.
constexpr qsizetype kMaxReplyBytes = 64 * 1024;

const QString kTimedOut = QStringLiteral("Timed out waiting for the server");
const QString kCancelled = QStringLiteral("Cancelled");
const QString kReplyNotEnded = QStringLiteral("Timed out waiting for the end of the server's reply");
const QString kClosedInReply = QStringLiteral("The server closed the connection");

// Data goes out at least this fast, in bytes per millisecond (8 KB/s), before a send of it
// counts as stuck.
constexpr qsizetype kSlowestUploadBytesPerMs = 8;

bool IsUsableAddress(const QByteArray& address)
{
    return !address.contains('\r') && !address.contains('\n') && !address.contains('\0');
}

// Data lines as RFC 5321 wants them: CR LF line ends, and one more "." in front of every
// line that begins with "." so that no line of the text can end the data early.
QByteArray ToDataLines(const QByteArray& text)
{
    QByteArray lines = ToCrLfLines(text);
    if (lines.startsWith('.'))
        lines.prepend('.');
    return lines.replace("\r\n.", "\r\n..");
}

} // namespace

const SmtpReplyExpectation CSmtpClient::kReplyExpectations[4] = {
    {250, "SMTP server error"},
    {220, "SMTP server not available"},
    {354, "SMTP server not ready for data"},
    {221, "SMTP server didn't terminate session"},
};

CSmtpClient::CSmtpClient(const QString& host, int port) : m_nPort(port), m_strHost(host)
{
    m_socket.SetTimeout(m_timeouts.idleMs);
}

void CSmtpClient::SetTimeouts(const SmtpTimeouts& timeouts)
{
    m_timeouts = timeouts;
    m_socket.SetTimeout(timeouts.idleMs);
}

void CSmtpClient::Cancel()
{
    SetError(kCancelled);
    m_socket.Abort();
}

CSmtpClient::~CSmtpClient()
{
    CloseSession();
}

void CSmtpClient::SetCredentials(const QByteArray& login, const QByteArray& password,
                                 bool authenticate)
{
    m_strLogin = login;
    m_strPassword = password;
    m_bAuthenticate = authenticate;
}

void CSmtpClient::SetError(const QString& text)
{
    if (m_bFailed)
        return;
    m_strError = text;
    m_bFailed = true;
}

QString CSmtpClient::SocketFailureText() const
{
    switch (m_socket.LastStatus()) {
    case CSocket::Status::TimedOut:
        return kTimedOut;
    case CSocket::Status::Cancelled:
        return kCancelled;
    default:
        return QStringLiteral("Socket Error");
    }
}

bool CSmtpClient::SendCommand(const QByteArray& command)
{
    return SendCommandWithin(command,
                             m_timeouts.replyMs + static_cast<int>(command.size() / kSlowestUploadBytesPerMs));
}

bool CSmtpClient::SendCommandWithin(const QByteArray& command, int milliseconds)
{
    // The deadline covers the command and the reply read after it.
    m_socket.SetDeadline(milliseconds);
    if (m_socket.Send(command))
        return true;
    const CSocket::Status status = m_socket.LastStatus();
    if (status != CSocket::Status::TimedOut && status != CSocket::Status::Cancelled)
        return true;
    SetError(SocketFailureText());
    return false;
}

void CSmtpClient::AddReplyLine(const QByteArray& line)
{
    if (!m_strReply.isEmpty())
        m_strReply += '\n';
    m_strReply += line;
}

qsizetype CSmtpClient::ReplyRoom() const
{
    const qsizetype separator = m_strReply.isEmpty() ? 0 : 1;
    return std::max<qsizetype>(0, kMaxReplyBytes - m_strReply.size() - separator);
}

bool CSmtpClient::ReadReply()
{
    m_strReply.clear();
    m_nReplyCode = 0;
    m_bReplyCut = false;
    QByteArray line;
    for (;;) {
        if (!m_socket.ReadLine(line)) {
            const QByteArray partial = m_socket.TakePartialLine(ReplyRoom());
            if (!partial.isEmpty())
                AddReplyLine(partial);
            // A peer that closed the connection gave no reply, or only the start of one:
            // either counts as code 0, told with what it sent.
            if (m_socket.LastStatus() == CSocket::Status::Closed) {
                m_bReplyCut = true;
                return true;
            }
            // Bytes without the end of their reply are no answer, but not silence either.
            if (m_socket.LastStatus() == CSocket::Status::TimedOut && !m_strReply.isEmpty())
                SetError(kReplyNotEnded + QLatin1Char('\n') + QString::fromUtf8(m_strReply));
            else
                SetError(SocketFailureText());
            return false;
        }
        if (line.size() > ReplyRoom()) {
            SetError(QStringLiteral("Socket Error"));
            return false;
        }
        AddReplyLine(line);
        // "250-..." continues a reply, "250 ..." or "250" ends it.
        if (line.size() < 4 || line[3] != '-')
            break;
    }
    const QByteArray digits = m_strReply.left(3);
    if (std::sscanf(digits.constData(), "%d", &m_nReplyCode) != 1)
        m_nReplyCode = 0;
    return true;
}

bool CSmtpClient::ExpectReply(int step)
{
    return ReadReply() && ReplyIsExpected(step);
}

bool CSmtpClient::ReplyIsExpected(int step)
{
    const SmtpReplyExpectation& expected = kReplyExpectations[step];
    // A login's intermediate replies pass every check, as the dialogue knows no other.
    if (m_nReplyCode == expected.code
        || (m_bAuthenticate && (m_nReplyCode == 334 || m_nReplyCode == 235)))
        return true;
    QString text = QStringLiteral("%1:%2").arg(m_nReplyCode).arg(QLatin1String(expected.failureText));
    if (!m_strReply.isEmpty())
        text += QLatin1Char('\n') + QString::fromUtf8(m_strReply);
    if (m_bReplyCut)
        text += QLatin1Char('\n') + kClosedInReply;
    SetError(text);
    return false;
}

bool CSmtpClient::OpenSession()
{
    if (m_bConnected)
        return true;
    m_extensions.clear();
    const bool implicitTls = m_nPort == kImplicitTlsPort;
    m_socket.SetDeadline(m_timeouts.connectMs);
    if (m_nPort < 0 || m_nPort > 65535
        || !m_socket.Connect(m_strHost, static_cast<quint16>(m_nPort), implicitTls)) {
        QString text = QStringLiteral("Unable to connect to server");
        if (implicitTls)
            text += QLatin1Char('\n') + m_socket.ErrorString();
        SetError(text);
        m_socket.Close();
        return false;
    }
    m_socket.SetDeadline(m_timeouts.replyMs);
    const bool failedBefore = m_bFailed;
    if (!ExpectReply(StepGreeting)) {
        // A server that answered is told in its own words; only silence is told as such.
        if (!failedBefore && m_strReply.isEmpty())
            m_strError = QStringLiteral("Server didn't respond.");
        m_socket.Close();
        return false;
    }
    if (!Greet() || !SecureSession()) {
        m_socket.Close();
        return false;
    }
    m_bConnected = true;
    return true;
}

bool CSmtpClient::Greet()
{
    const QByteArray host = LocalDomainName();
    // The extended greeting tells whether the server offers STARTTLS; a server that knows
    // no EHLO gets the plain HELO dialogue.
    if (!SendCommand("EHLO " + host + "\r\n") || !ReadReply())
        return false;
    if (m_nReplyCode == 250) {
        m_extensions = m_strReply.toUpper().split('\n');
        return true;
    }
    // A server that closed the connection within its reply takes no HELO either: what it
    // said before it closed is the error.
    if (m_socket.LastStatus() == CSocket::Status::Closed)
        return ReplyIsExpected(StepOk);
    return SendCommand("HELO " + host + "\r\n") && ExpectReply(StepOk);
}

bool CSmtpClient::SecureSession()
{
    bool offered = false;
    for (const QByteArray& line : m_extensions)
        offered = offered || line.mid(4).trimmed() == "STARTTLS";
    if (!offered || m_socket.IsEncrypted() || !CSocket::SupportsEncryption())
        return true;
    if (!SendCommand("STARTTLS\r\n") || !ReadReply())
        return false;
    // Refused after it was offered: the message goes in clear only where a password may.
    if (m_nReplyCode != 220 && !MayGoInClear()) {
        SetError(QStringLiteral("The server refused the encrypted connection it offered; the message was not sent"));
        return false;
    }
    if (m_nReplyCode != 220)
        return true;
    m_socket.SetDeadline(m_timeouts.connectMs);
    if (!m_socket.StartClientEncryption(m_strHost)) {
        SetError(QStringLiteral("Unable to establish a secure connection: ") + m_socket.ErrorString());
        return false;
    }
    m_extensions.clear();
    if (!SendCommand("EHLO " + LocalDomainName() + "\r\n") || !ExpectReply(StepOk))
        return false;
    m_extensions = m_strReply.toUpper().split('\n');
    return true;
}

bool CSmtpClient::MayGoInClear() const
{
    return m_socket.IsPeerLocal() || m_bAllowPlainLogin;
}

bool CSmtpClient::Authenticate()
{
    if (!m_socket.IsEncrypted() && !MayGoInClear()) {
        SetError(QStringLiteral("The server offers no encrypted connection; the password was not sent"));
        return false;
    }
    return SendCommand("AUTH LOGIN\r\n") && ExpectReply(StepOk)
        && SendCommand(CBase64Coder::Encode(m_strLogin) + "\r\n") && ExpectReply(StepOk)
        && SendCommand(CBase64Coder::Encode(m_strPassword) + "\r\n") && ExpectReply(StepOk);
}

bool CSmtpClient::Deliver(CSmtpMessage& message)
{
    if (!m_bConnected) {
        SetError(QStringLiteral("Must be connected"));
        return false;
    }
    return ComposeForSending(message) && RunMailTransaction(message);
}

bool CSmtpClient::ComposeForSending(CSmtpMessage& message)
{
    // Empty entries (a trailing ";") name nobody.
    bool anyTo = false;
    for (const MailRecipient& recipient : message.m_arrTo)
        anyTo = anyTo || !recipient.address.trimmed().isEmpty();
    if (!anyTo) {
        SetError(QStringLiteral("No Recipients"));
        return false;
    }
    bool usable = IsUsableAddress(message.m_strFrom);
    for (const int kind : {RecipientTo, RecipientCc, RecipientBcc}) {
        for (const MailRecipient& recipient : *message.Recipients(kind))
            usable = usable && IsUsableAddress(recipient.address);
    }
    if (!usable) {
        SetError(QStringLiteral("Invalid email address"));
        return false;
    }
    message.ComposeMessage();
    if (!message.m_strComposeError.isEmpty()) {
        SetError(QString::fromUtf8(message.m_strComposeError));
        return false;
    }
    return true;
}

void CSmtpClient::RefusedList::Add(const QString& entry)
{
    const qsizetype separator = text.isEmpty() ? 0 : 2;
    if (!text.isEmpty() && text.size() + separator + entry.size() > kMaxReplyBytes) {
        ++unlisted;
        return;
    }
    if (separator)
        text += QStringLiteral(", ");
    text += entry.left(kMaxReplyBytes);
}

QString CSmtpClient::RefusedList::Text() const
{
    return unlisted == 0 ? text : text + QStringLiteral(" and %1 more").arg(unlisted);
}

bool CSmtpClient::SendRecipients(const CSmtpMessage& message)
{
    int accepted = 0;
    RefusedList refused;
    for (const int kind : {RecipientTo, RecipientCc, RecipientBcc}) {
        for (const MailRecipient& recipient : *message.Recipients(kind)) {
            const QByteArray address = recipient.address.trimmed();
            if (address.isEmpty())
                continue;
            if (!SendCommand("RCPT TO: <" + address + ">\r\n") || !ReadReply())
                return false;
            // No reply at all is no refusal: it ends the send.
            if (m_nReplyCode == 0)
                return ReplyIsExpected(StepOk);
            if (m_nReplyCode == 250 || m_nReplyCode == 251)
                ++accepted;
            else
                refused.Add(QString::fromUtf8(address + " (" + m_strReply + ")"));
        }
    }
    if (accepted == 0) {
        SetError(QStringLiteral("No recipient was accepted: ") + refused.Text());
        return false;
    }
    if (!refused.text.isEmpty())
        m_strWarning = QStringLiteral("Some recipients were refused: ") + refused.Text();
    return true;
}

bool CSmtpClient::RunMailTransaction(CSmtpMessage& message)
{
    if (!m_bConnected) {
        SetError(QStringLiteral("Must be connected"));
        return false;
    }
    if (m_bAuthenticate && !Authenticate())
        return false;
    if (!SendCommand("MAIL From: <" + message.m_strFrom.trimmed() + ">\r\n") || !ExpectReply(StepOk))
        return false;
    if (!SendRecipients(message))
        return false;
    if (!SendCommand("DATA\r\n") || !ExpectReply(StepData))
        return false;
    return SendCommand(ToDataLines(message.m_strHeader) + EscapeDots(message) + "\r\n.\r\n")
        && ExpectReply(StepOk);
}

QByteArray CSmtpClient::EscapeDots(const CSmtpMessage& message) const
{
    return ToDataLines(message.m_strBody);
}

bool CSmtpClient::CloseSession()
{
    if (!m_bConnected)
        return true;
    // After a time-out or a cancel the server is not waited for again; otherwise QUIT gets
    // a few seconds at most.
    const CSocket::Status status = m_socket.LastStatus();
    bool ok = false;
    if (m_socket.IsOpen() && status != CSocket::Status::TimedOut && status != CSocket::Status::Cancelled) {
        m_socket.SetTimeout(m_timeouts.quitMs);
        ok = SendCommandWithin("QUIT\r\n", m_timeouts.quitMs) && ExpectReply(StepQuit);
    }
    m_socket.Close();
    m_bConnected = false;
    return ok;
}

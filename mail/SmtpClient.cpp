#include "mail/SmtpClient.h"

#include "mail/Base64Coder.h"
#include "mail/HeaderText.h"
#include "mail/SmtpMessage.h"

#include <QSysInfo>

#include <cctype>
#include <cstdio>

namespace {

// A reply longer than this is not an SMTP reply.
constexpr qsizetype kMaxReplyBytes = 64 * 1024;
constexpr int kLongestHostName = 80;

const QString kTimedOut = QStringLiteral("Timed out waiting for the server");

// The name given in HELO/EHLO: this machine's name when it is a plain domain name.
QByteArray LocalHostName()
{
    const QByteArray name = QSysInfo::machineHostName().toUtf8().left(kLongestHostName);
    if (name.isEmpty())
        return "localhost";
    for (const char ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-' && ch != '.')
            return "localhost";
    }
    return name;
}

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

CSmtpClient::CSmtpClient(const QString& host, int port) : m_nPort(port), m_strHost(host) {}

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

bool CSmtpClient::SendCommand(const QByteArray& command)
{
    if (m_socket.Send(command) || m_socket.LastStatus() != CSocket::Status::TimedOut)
        return true;
    SetError(kTimedOut);
    return false;
}

bool CSmtpClient::ReadReply()
{
    m_strReply.clear();
    m_nReplyCode = 0;
    QByteArray line;
    for (;;) {
        if (!m_socket.ReadLine(line)) {
            if (m_socket.LastStatus() == CSocket::Status::Closed)
                break;
            SetError(m_socket.LastStatus() == CSocket::Status::TimedOut ? kTimedOut
                                                                         : QStringLiteral("Socket Error"));
            return false;
        }
        if (!m_strReply.isEmpty())
            m_strReply += '\n';
        m_strReply += line;
        if (m_strReply.size() > kMaxReplyBytes) {
            SetError(QStringLiteral("Socket Error"));
            return false;
        }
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
    if (!ReadReply())
        return false;
    const SmtpReplyExpectation& expected = kReplyExpectations[step];
    // A login's intermediate replies pass every check, as the dialogue knows no other.
    if (m_nReplyCode == expected.code
        || (m_bAuthenticate && (m_nReplyCode == 334 || m_nReplyCode == 235)))
        return true;
    QString text = QStringLiteral("%1:%2").arg(m_nReplyCode).arg(QLatin1String(expected.failureText));
    if (!m_strReply.isEmpty())
        text += QLatin1Char('\n') + QString::fromUtf8(m_strReply);
    SetError(text);
    return false;
}

bool CSmtpClient::OpenSession()
{
    if (m_bConnected)
        return true;
    m_extensions.clear();
    if (m_nPort < 0 || m_nPort > 65535 || !m_socket.Connect(m_strHost, static_cast<quint16>(m_nPort))) {
        SetError(QStringLiteral("Unable to connect to server"));
        m_socket.Close();
        return false;
    }
    const bool failedBefore = m_bFailed;
    if (!ExpectReply(StepGreeting)) {
        if (!failedBefore)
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
    const QByteArray host = LocalHostName();
    // A login needs the extended greeting; without one the plain HELO dialogue stays.
    if (m_bAuthenticate) {
        if (!SendCommand("EHLO " + host + "\r\n") || !ReadReply())
            return false;
        if (m_nReplyCode == 250) {
            m_extensions = m_strReply.toUpper().split('\n');
            return true;
        }
    }
    return SendCommand("HELO " + host + "\r\n") && ExpectReply(StepOk);
}

bool CSmtpClient::SecureSession()
{
    bool offered = false;
    for (const QByteArray& line : m_extensions)
        offered = offered || line.mid(4).trimmed() == "STARTTLS";
    if (!offered || !CSocket::SupportsEncryption())
        return true;
    if (!SendCommand("STARTTLS\r\n") || !ReadReply())
        return false;
    if (m_nReplyCode != 220)
        return true;
    if (!m_socket.StartClientEncryption(m_strHost)) {
        SetError(QStringLiteral("Unable to establish a secure connection: ") + m_socket.ErrorString());
        return false;
    }
    m_extensions.clear();
    if (!SendCommand("EHLO " + LocalHostName() + "\r\n") || !ExpectReply(StepOk))
        return false;
    m_extensions = m_strReply.toUpper().split('\n');
    return true;
}

bool CSmtpClient::Authenticate()
{
    // A password only travels encrypted, to this machine, or where the account allows it.
    if (!m_socket.IsEncrypted() && !m_socket.IsPeerLocal() && !m_bAllowPlainLogin) {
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

bool CSmtpClient::SendRecipients(const CSmtpMessage& message)
{
    int accepted = 0;
    QStringList refused;
    for (const int kind : {RecipientTo, RecipientCc, RecipientBcc}) {
        for (const MailRecipient& recipient : *message.Recipients(kind)) {
            const QByteArray address = recipient.address.trimmed();
            if (address.isEmpty())
                continue;
            if (!SendCommand("RCPT TO: <" + address + ">\r\n") || !ReadReply())
                return false;
            if (m_nReplyCode == 0) {
                SetError(QStringLiteral("0:%1").arg(QLatin1String(kReplyExpectations[StepOk].failureText)));
                return false;
            }
            if (m_nReplyCode == 250 || m_nReplyCode == 251)
                ++accepted;
            else
                refused << QString::fromUtf8(address + " (" + m_strReply + ")");
        }
    }
    if (accepted == 0) {
        SetError(QStringLiteral("No recipient was accepted: ") + refused.join(QStringLiteral(", ")));
        return false;
    }
    if (!refused.isEmpty())
        m_strWarning = QStringLiteral("Some recipients were refused: ") + refused.join(QStringLiteral(", "));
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
    const bool ok = SendCommand("QUIT\r\n") && ExpectReply(StepQuit);
    m_socket.Close();
    m_bConnected = false;
    return ok;
}

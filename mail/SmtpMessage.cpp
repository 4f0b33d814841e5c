/*
 * Holds one outgoing message's recipients in three lists chosen by RecipientKind and turns the
 * sender, subject and recipients into a CRLF header block. ComposeMessage runs the overridable
 * steps in a fixed order: clear the header, build its lines, close it with a blank line, then end
 * the body with CRLF. Recipients are added one by one or parsed from typed text; the Bcc list is
 * kept but is not written into the header.
 */
#include "mail/SmtpMessage.h"

#include "mail/HeaderText.h"

CSmtpMessage::CSmtpMessage() = default;
CSmtpMessage::~CSmtpMessage() = default;

QList<MailRecipient>* CSmtpMessage::RecipientList(int kind)
{
    // Removing const is sound here because Recipients only points at this object's own non-const
    // lists.
    return const_cast<QList<MailRecipient>*>(Recipients(kind));
}

const QList<MailRecipient>* CSmtpMessage::Recipients(int kind) const
{
    switch (kind) {
    case RecipientTo:
        return &m_arrTo;
    case RecipientCc:
        return &m_arrCc;
    case RecipientBcc:
        return &m_arrBcc;
    default:
        // Any other kind gives null, which the callers turn into false, a count of 0 or no append.
        return nullptr;
    }
}

bool CSmtpMessage::AppendRecipient(const QByteArray& address, const QByteArray& name, int kind)
{
    if (auto* list = RecipientList(kind))
        list->append({address, name});
    return true;
}

bool CSmtpMessage::RecipientAt(QByteArray& address, QByteArray& name, int index, int kind) const
{
    const auto* list = Recipients(kind);
    if (!list || index < 0 || index >= list->size())
        return false;
    address = list->at(index).address;
    name = list->at(index).name;
    return true;
}

int CSmtpMessage::RecipientCount(int kind) const
{
    const auto* list = Recipients(kind);
    return list ? static_cast<int>(list->size()) : 0;
}

bool CSmtpMessage::ParseRecipientList(const QByteArray& text, int kind)
{
    // The end of the text ends the last entry just as a ";" does.
    for (const QByteArray& entry : text.split(';')) {
        const qsizetype open = entry.indexOf('<');
        if (open < 0) {
            // An empty entry, as after a trailing ";", is appended too, with an empty address.
            AppendRecipient(entry, {}, kind);
            continue;
        }
        const qsizetype close = entry.indexOf('>');
        // close is -1 when there is no '>', so that case and a '>' before the '<' both stop here.
        if (close < open)
            return false;
        // Example: "Ann <a@x>" gives address "a@x" and name "Ann " with its space kept; the
        // address is trimmed only when the header is built.
        AppendRecipient(entry.mid(open + 1, close - open - 1), entry.left(open), kind);
    }
    return true;
}

void CSmtpMessage::ComposeMessage()
{
    m_strComposeError.clear();
    ClearHeader();
    BuildHeaderLines();
    CloseHeader();
    FinishBody();
}

void CSmtpMessage::ClearHeader()
{
    m_strHeader.clear();
}

void CSmtpMessage::AppendHeaderLine(const QByteArray& line)
{
    m_strHeader += line + "\r\n";
}

void CSmtpMessage::CloseHeader()
{
    m_strHeader += "\r\n";
}

void CSmtpMessage::FinishBody()
{
    // "Hi" becomes "Hi\r\n"; an empty body becomes a bare "\r\n".
    if (!m_strBody.endsWith("\r\n"))
        m_strBody += "\r\n";
}

QByteArray CSmtpMessage::RecipientHeaderValue(const QList<MailRecipient>& recipients) const
{
    QByteArray value;
    for (const MailRecipient& recipient : recipients) {
        const QByteArray address = recipient.address.trimmed();
        // Blank addresses are skipped, so a list of "a@x" and " " gives one mailbox with no comma.
        if (address.isEmpty())
            continue;
        if (!value.isEmpty())
            value += ',';
        value += FormatMailbox(recipient.name, address);
    }
    return value;
}

void CSmtpMessage::BuildHeaderLines()
{
    AppendHeaderLine(FoldHeaderLine("From: " + EncodeHeaderText(m_strFrom)));
    AppendHeaderLine(FoldHeaderLine("To: " + RecipientHeaderValue(m_arrTo), true));
    AppendHeaderLine(FoldHeaderLine("Cc: " + RecipientHeaderValue(m_arrCc), true));
    // The date is taken anew each time the message is composed and kept in m_timeDate.
    m_timeDate = std::time(nullptr);
    AppendHeaderLine("Date: " + FormatMailDate(m_timeDate));
    AppendHeaderLine(FoldHeaderLine("Subject: " + EncodeHeaderText(m_strSubject)));
    AppendHeaderLine(FoldHeaderLine("X-Mailer: " + EncodeHeaderText(m_strXMailer)));
    // Large mail services refuse a message without one.
    AppendHeaderLine("Message-ID: " + MakeMessageId());
}

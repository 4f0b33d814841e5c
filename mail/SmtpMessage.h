#pragma once

#include <QByteArray>
#include <QList>

#include <ctime>

// One recipient of a message; the name may be empty.
struct MailRecipient {
    QByteArray address;
    QByteArray name;
};

enum RecipientKind { RecipientTo = 0, RecipientCc = 1, RecipientBcc = 2 };

// One outgoing mail message: sender, subject, recipients, body and the header block sent in
// front of the body. Text is UTF-8, the system's code page here.
class CSmtpMessage {
public:
    CSmtpMessage();
    virtual ~CSmtpMessage();

    bool AppendRecipient(const QByteArray& address, const QByteArray& name, int kind);
    bool RecipientAt(QByteArray& address, QByteArray& name, int index, int kind) const;
    int RecipientCount(int kind) const;
    // Splits typed text at ";" into entries "address" or "name<address>" of one kind;
    // false when an entry has "<" without a ">" after it (the entries before it stay).
    bool ParseRecipientList(const QByteArray& text, int kind);
    const QList<MailRecipient>* Recipients(int kind) const;

    // Builds the header block and the final body, through the overridable steps below.
    void ComposeMessage();

    void SetLineWidth(int width) { m_nLineWidth = width; }
    int LineWidth() const { return m_nLineWidth; }

    virtual void BuildHeaderLines();
    virtual void FinishBody();
    virtual void CloseHeader();
    virtual void ClearHeader();
    virtual void AppendHeaderLine(const QByteArray& line);

    QByteArray m_strFrom;
    QByteArray m_strSubject;
    QByteArray m_strXMailer = "QK Mail";
    QByteArray m_strHeader;
    std::time_t m_timeDate = 0;
    QByteArray m_strBody;
    // Why composing fell short (a part whose content could not be read); empty when it did not.
    QByteArray m_strComposeError;
    int m_nLineWidth = 76;
    QList<MailRecipient> m_arrTo;
    QList<MailRecipient> m_arrCc;
    QList<MailRecipient> m_arrBcc;

private:
    QList<MailRecipient>* RecipientList(int kind);
    QByteArray RecipientHeaderValue(const QList<MailRecipient>& recipients) const;
};

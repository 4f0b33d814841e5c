#pragma once

#include "mail/MimePartHandler.h"
#include "mail/SmtpMessage.h"

#include <memory>


// One part of a multipart message, written by the handler of its type.
struct MimePartEntry {
    int encoding = 0;
    int type = 0;
    QByteArray parameters;
    bool isPath = false;
    QByteArray content;
};

// A "multipart/mixed" message: the text as the first part, then one Base64 part per file.
class CMimeMultipartMessage : public CSmtpMessage {
public:
    CMimeMultipartMessage();
    ~CMimeMultipartMessage() override;

    // Text parts go to the front, every other part to the end; content is trimmed.
    bool InsertPart(const QByteArray& content, int type, const QByteArray& parameters,
                    int encoding, bool isPath);

    void BuildHeaderLines() override;
    void FinishBody() override;
    virtual void AppendParts();

    void AppendBoundaryLine(QByteArray& text) const;
    void AppendClosingBoundary(QByteArray& text) const;
    static void RegisterPartHandler(std::unique_ptr<CMimePartHandler> handler);

    QByteArray m_strPreamble = "This is a multi-part message in MIME format.";
    QByteArray m_strBoundary = "QK_MAIL_PaRt_BoUnDaRy_05151998";
    QByteArray m_strContentType = "multipart/mixed";

private:
    QList<MimePartEntry> m_listParts;
};

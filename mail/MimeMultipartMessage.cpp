/*
 * Builds a "multipart/mixed" message. The constructor puts a text and an attachment handler into
 * the process-wide registry if none is there yet, and InsertPart queues part entries. FinishBody
 * turns the typed body into the first text part, then rebuilds the body as the preamble, each part
 * after a boundary line, and the closing boundary, before the base class finishes it.
 * BuildHeaderLines adds the MIME headers naming the same boundary.
 */
#include "mail/MimeMultipartMessage.h"

#include "mail/MimeAttachmentPart.h"
#include "mail/MimePartRegistry.h"
#include "mail/MimeTextPart.h"

namespace {

// A boundary line must begin a line of its own.
void EndWithLineBreak(QByteArray& text)
{
    if (!text.endsWith("\r\n"))
        text += "\r\n";
}

} // namespace

CMimeMultipartMessage::CMimeMultipartMessage()
{
    // The first message built supplies the process's one handler of each type.
    auto& registry = CMimePartRegistry::Instance();
    // Only the first message's LineWidth() counts; later messages reuse its text handler.
    if (!registry.FindHandler(MimePartText))
        RegisterPartHandler(std::make_unique<CMimeTextPart>(LineWidth()));
    if (!registry.FindHandler(MimePartAttachment))
        RegisterPartHandler(std::make_unique<CMimeAttachmentPart>());
}

CMimeMultipartMessage::~CMimeMultipartMessage() = default;

void CMimeMultipartMessage::RegisterPartHandler(std::unique_ptr<CMimePartHandler> handler)
{
    CMimePartRegistry::Instance().Register(std::move(handler));
}

bool CMimeMultipartMessage::InsertPart(const QByteArray& content, int type,
                                       const QByteArray& parameters, int encoding, bool isPath)
{
    // The content, a path for attachments, is trimmed of surrounding whitespace.
    const MimePartEntry entry{encoding, type, parameters, isPath, content.trimmed()};
    // Several text parts end up in the reverse order of their insertion.
    if (type == MimePartText)
        m_listParts.prepend(entry);
    else
        m_listParts.append(entry);
    return true;
}

void CMimeMultipartMessage::BuildHeaderLines()
{
    CSmtpMessage::BuildHeaderLines();
    AppendHeaderLine("MIME-Version: 1.0");
    AppendHeaderLine("Content-Type: " + m_strContentType + "; boundary=" + m_strBoundary);
}

void CMimeMultipartMessage::FinishBody()
{
    if (!m_strBody.isEmpty())
        InsertPart(m_strBody, MimePartText, {}, 0, false);
    // The body is replaced, so FinishBody must run once, after every part is inserted.
    m_strBody = m_strPreamble + "\r\n\r\n";
    AppendParts();
    AppendClosingBoundary(m_strBody);
    CSmtpMessage::FinishBody();
}

void CMimeMultipartMessage::AppendParts()
{
    for (const MimePartEntry& part : m_listParts) {
        CMimePartHandler* handler = CMimePartRegistry::Instance().FindHandler(part.type);
        // A part whose type has no handler is left out, boundary line included.
        if (!handler)
            continue;
        AppendBoundaryLine(m_strBody);
        const bool complete = handler->EmitPart(part.content, part.parameters, part.encoding,
                                                part.isPath, m_strBody);
        // Only the first unreadable file is reported; text parts never set the error.
        if (!complete && part.isPath && m_strComposeError.isEmpty())
            m_strComposeError = "Unable to read the file " + part.content;
    }
}

void CMimeMultipartMessage::AppendBoundaryLine(QByteArray& text) const
{
    EndWithLineBreak(text);
    text += "--" + m_strBoundary + "\r\n";
}

void CMimeMultipartMessage::AppendClosingBoundary(QByteArray& text) const
{
    EndWithLineBreak(text);
    text += "--" + m_strBoundary + "--\r\n";
}

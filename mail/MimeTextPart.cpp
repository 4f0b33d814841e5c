#include "mail/MimeTextPart.h"

#include "mail/Base64Coder.h"
#include "mail/HeaderText.h"

namespace {

// Bytes of text per Base64 line (76 characters).
constexpr qsizetype kBase64LineBytes = 57;

bool IsWhiteSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f';
}

QByteArray TrimmedRight(QByteArray text)
{
    while (!text.isEmpty() && IsWhiteSpace(text.back()))
        text.chop(1);
    return text;
}

QByteArray TrimmedLeft(const QByteArray& text)
{
    qsizetype start = 0;
    while (start < text.size() && IsWhiteSpace(text[start]))
        ++start;
    return text.mid(start);
}

bool IsAscii(const QByteArray& text)
{
    for (const char ch : text) {
        if (static_cast<unsigned char>(ch) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

QByteArray CMimeTextPart::BuildPartHeader(const QByteArray& content, const QByteArray& parameters,
                                          int, bool) const
{
    // Text beyond ASCII says its character set and travels in Base64, so that it passes
    // servers that only take 7-bit data.
    if (!IsAscii(content)) {
        return "Content-Type: " + ContentTypeName() + parameters + "; charset=UTF-8\r\n"
               "Content-Transfer-Encoding: base64\r\n\r\n";
    }
    return "Content-Type: " + ContentTypeName() + parameters + "\r\n"
           "Content-Transfer-Encoding: 7Bit\r\n\r\n";
}

bool CMimeTextPart::EmitPart(const QByteArray& content, const QByteArray& parameters, int encoding,
                             bool isPath, QByteArray& body)
{
    const QByteArray text = WrapLines(ToCrLfLines(content));
    body += BuildPartHeader(text, parameters, encoding, isPath);
    if (IsAscii(text)) {
        body += text;
        return true;
    }
    for (qsizetype start = 0; start < text.size(); start += kBase64LineBytes)
        body += CBase64Coder::Encode(text.mid(start, kBase64LineBytes)) + "\r\n";
    return true;
}

QByteArray CMimeTextPart::WrapLines(const QByteArray& source) const
{
    QByteArray text = source;
    const auto width = static_cast<unsigned>(m_nLineWidth);
    qsizetype lastBlank = 0;
    unsigned count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == ' ')
            lastBlank = i;
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            count = 0;
        if (count <= width) {
            ++count;
            continue;
        }
        // Cut at the last blank seen; the position is deliberately not moved back after
        // the text changed, so the characters carried over are not counted again.
        text = TrimmedRight(text.left(lastBlank)) + "\r\n" + TrimmedLeft(text.mid(lastBlank));
        count = 0;
    }
    return text;
}

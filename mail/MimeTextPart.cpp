#include "mail/MimeTextPart.h"

#include "mail/Base64Coder.h"
#include "mail/HeaderText.h"

#include <QByteArrayList>

namespace {

// Bytes of text per Base64 line (76 characters).
constexpr qsizetype kBase64LineBytes = 57;
// The longest line SMTP carries (RFC 5321), without its CR LF.
constexpr qsizetype kLongestMailLine = 998;
// Characters of a quoted-printable line, its soft break's "=" included (RFC 2045).
constexpr qsizetype kQuotedPrintableWidth = 76;

enum class TextEncoding { SevenBit, QuotedPrintable, Base64 };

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

// The lines of CR LF text, without their line breaks.
QByteArrayList CrLfLines(const QByteArray& text)
{
    QByteArrayList lines;
    qsizetype start = 0;
    for (qsizetype end; (end = text.indexOf("\r\n", start)) >= 0; start = end + 2)
        lines << text.mid(start, end - start);
    lines << text.mid(start);
    return lines;
}

// Text beyond ASCII travels in Base64, so that it passes servers that only take 7-bit data;
// ASCII with a line too long for SMTP in quoted-printable; other text as it is.
TextEncoding EncodingFor(const QByteArray& text)
{
    if (!IsAscii(text))
        return TextEncoding::Base64;
    for (const QByteArray& line : CrLfLines(text)) {
        if (line.size() > kLongestMailLine)
            return TextEncoding::QuotedPrintable;
    }
    return TextEncoding::SevenBit;
}

QByteArray QuotedPrintableLine(const QByteArray& line)
{
    QByteArray encoded;
    qsizetype length = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        const bool last = i + 1 == line.size();
        // A blank that ends a line would be lost on the way, so it is encoded too.
        const bool literal = (byte >= 33 && byte <= 126 && byte != '=') || ((byte == ' ' || byte == '\t') && !last);
        const QByteArray token = literal ? QByteArray(1, line[i])
                                         : '=' + QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
        // The last token may take the place a soft break's "=" needs on the other lines.
        if (length + token.size() > kQuotedPrintableWidth - (last ? 0 : 1)) {
            encoded += "=\r\n";
            length = 0;
        }
        encoded += token;
        length += token.size();
    }
    return encoded;
}

QByteArray ToQuotedPrintable(const QByteArray& text)
{
    QByteArrayList lines = CrLfLines(text);
    for (QByteArray& line : lines)
        line = QuotedPrintableLine(line);
    return lines.join("\r\n");
}

} // namespace

QByteArray CMimeTextPart::BuildPartHeader(const QByteArray& content, const QByteArray& parameters,
                                          int, bool) const
{
    const QByteArray type = "Content-Type: " + ContentTypeName() + parameters;
    switch (EncodingFor(content)) {
    case TextEncoding::Base64:
        return type + "; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    case TextEncoding::QuotedPrintable:
        return type + "\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n";
    case TextEncoding::SevenBit:
        break;
    }
    return type + "\r\nContent-Transfer-Encoding: 7Bit\r\n\r\n";
}

bool CMimeTextPart::EmitPart(const QByteArray& content, const QByteArray& parameters, int encoding,
                             bool isPath, QByteArray& body)
{
    const QByteArray text = WrapLines(ToCrLfLines(content));
    body += BuildPartHeader(text, parameters, encoding, isPath);
    switch (EncodingFor(text)) {
    case TextEncoding::Base64:
        for (qsizetype start = 0; start < text.size(); start += kBase64LineBytes)
            body += CBase64Coder::Encode(text.mid(start, kBase64LineBytes)) + "\r\n";
        break;
    case TextEncoding::QuotedPrintable:
        body += ToQuotedPrintable(text);
        break;
    case TextEncoding::SevenBit:
        body += text;
        break;
    }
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

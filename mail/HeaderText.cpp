#include "mail/HeaderText.h"

#include "mail/Base64Coder.h"

#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// Longest piece of UTF-8 in one encoded word: its Base64 (60 characters) and the frame
// "=?UTF-8?B?...?=" stay within the 75 characters RFC 2047 allows.
constexpr qsizetype kEncodedWordBytes = 45;

QByteArray WithoutLineBreaks(QByteArray text)
{
    for (char& ch : text) {
        if (ch == '\r' || ch == '\n' || ch == '\0')
            ch = ' ';
    }
    return text;
}

bool IsContinuationByte(char ch)
{
    return (static_cast<unsigned char>(ch) & 0xC0) == 0x80;
}

// Encoded words folded onto continuation lines, each cut at a character boundary.
QByteArray EncodeWords(const QByteArray& utf8)
{
    QByteArray result;
    qsizetype start = 0;
    while (start < utf8.size()) {
        qsizetype end = qMin(start + kEncodedWordBytes, utf8.size());
        while (end < utf8.size() && end > start + 1 && IsContinuationByte(utf8[end]))
            --end;
        if (!result.isEmpty())
            result += "\r\n ";
        result += "=?UTF-8?B?" + CBase64Coder::Encode(utf8.mid(start, end - start)) + "?=";
        start = end;
    }
    return result;
}

QByteArray Quoted(const QByteArray& text)
{
    QByteArray result = "\"";
    for (const char ch : text) {
        if (ch == '"' || ch == '\\')
            result += '\\';
        result += ch;
    }
    return result + '"';
}

bool HasAnyOf(const QByteArray& text, const char* characters)
{
    for (const char ch : text) {
        if (std::strchr(characters, ch))
            return true;
    }
    return false;
}

} // namespace

bool IsPlainHeaderText(const QByteArray& text)
{
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte >= 0x7F || (byte < 0x20 && byte != '\t'))
            return false;
    }
    return true;
}

QByteArray EncodeHeaderText(const QByteArray& utf8)
{
    const QByteArray text = WithoutLineBreaks(utf8);
    return IsPlainHeaderText(text) ? text : EncodeWords(text);
}

QByteArray FormatMailbox(const QByteArray& name, const QByteArray& address)
{
    const QByteArray bracketed = '<' + address + '>';
    const QByteArray text = WithoutLineBreaks(name);
    if (text.isEmpty())
        return bracketed;
    if (!IsPlainHeaderText(text))
        return EncodeWords(text.trimmed()) + ' ' + bracketed;
    if (HasAnyOf(text, "()<>[]:;@\\,\""))
        return Quoted(text.trimmed()) + ' ' + bracketed;
    return text + bracketed;
}

QByteArray FormatMimeParameter(const QByteArray& attribute, const QByteArray& utf8Value)
{
    if (!IsPlainHeaderText(utf8Value) || utf8Value.contains('\t')) {
        QByteArray encoded = attribute + "*=UTF-8''";
        for (const char ch : utf8Value) {
            const auto byte = static_cast<unsigned char>(ch);
            if (std::isalnum(byte) || std::strchr("!#$&+-.^_`|~", ch))
                encoded += ch;
            else
                encoded += '%' + QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
        }
        return encoded;
    }
    if (utf8Value.isEmpty() || HasAnyOf(utf8Value, " ()<>@,;:\\\"/[]?="))
        return attribute + '=' + Quoted(utf8Value);
    return attribute + '=' + utf8Value;
}

QByteArray FormatMailDate(std::time_t time)
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    localtime_r(&time, &local);
    const long offsetMinutes = local.tm_gmtoff / 60;
    const long zone = std::labs(offsetMinutes);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                  kDays[local.tm_wday % 7], local.tm_mday, kMonths[local.tm_mon % 12],
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                  offsetMinutes < 0 ? '-' : '+', zone / 60, zone % 60);
    return text;
}

QByteArray ToCrLfLines(const QByteArray& text)
{
    QByteArray result;
    result.reserve(text.size() + text.size() / 32);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\r') {
            result += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (ch == '\n') {
            result += "\r\n";
        } else {
            result += ch;
        }
    }
    return result;
}

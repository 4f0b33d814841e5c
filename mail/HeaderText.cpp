/*
 * Builds the pieces of mail headers. Free text and display names become RFC 2047 encoded words
 * when they hold non-ASCII bytes or overlong words, and MIME parameters take the quoted or RFC
 * 2231 form. Long lines are folded at blanks, and the Message-ID, the Date and CRLF line endings
 * are produced here too. EncodeHeaderText and FormatMailbox first turn CR, LF and NUL into blanks,
 * so a value cannot end its header line early.
 */
#include "mail/HeaderText.h"

#include "mail/Base64Coder.h"

#include <QByteArrayList>
#include <QRandomGenerator>
#include <QString>
#include <QSysInfo>

#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// Longest piece of UTF-8 in one encoded word: its Base64 (56 characters) and the frame
// "=?UTF-8?B?...?=" make 68, within the 75 characters RFC 2047 allows, and still fit on a
// line after "Subject: ".
constexpr qsizetype kEncodedWordBytes = 42;
// Lines of a header are folded to this length where blanks allow (RFC 5322).
constexpr qsizetype kFoldWidth = 78;
// A word longer than this cannot share a folded line with a header's name.
constexpr qsizetype kLongestPlainWord = 66;
// Host names are cut to this many bytes before going into a Message-ID.
constexpr qsizetype kLongestHostName = 80;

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
        // Each cut is at most 42 bytes and moves back while the byte at the cut is a continuation
        // byte, so a valid character is not split. For example, when bytes 41 and 42 form one
        // character, end backs from 42 to 41 and the word takes 41 bytes. The back-off stops one
        // byte past start, so a run of stray continuation bytes still advances.
        qsizetype end = qMin(start + kEncodedWordBytes, utf8.size());
        while (end < utf8.size() && end > start + 1 && IsContinuationByte(utf8[end]))
            --end;
        if (!result.isEmpty())
            result += ' ';
        result += "=?UTF-8?B?" + CBase64Coder::Encode(utf8.mid(start, end - start)) + "?=";
        start = end;
    }
    return result;
}

bool HasLongWord(const QByteArray& text)
{
    qsizetype run = 0;
    for (const char ch : text) {
        // Runs reset only at spaces and tabs; a run of 67 non-blank bytes sends the whole text to
        // encoded words.
        run = ch == ' ' || ch == '\t' ? 0 : run + 1;
        if (run > kLongestPlainWord)
            return true;
    }
    return false;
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
    // Plain ASCII with no word over 66 bytes goes out as it is; anything else is encoded whole,
    // its ASCII parts included.
    return IsPlainHeaderText(text) && !HasLongWord(text) ? text : EncodeWords(text);
}

QByteArray FoldHeaderLine(const QByteArray& line, bool addressList)
{
    if (line.size() <= kFoldWidth)
        return line;
    // Pieces that may begin a continuation line: each starts at a run of blanks, or in an
    // address list right after a comma.
    QByteArrayList pieces;
    qsizetype start = 0;
    for (qsizetype i = 1; i < line.size(); ++i) {
        // A piece starts at the first blank of each run, so the blanks lead their piece and a
        // continuation line begins with whitespace; tabs never split.
        const bool atBlank = line[i] == ' ' && line[i - 1] != ' ';
        const bool afterComma = addressList && line[i - 1] == ',' && line[i] != ' ';
        if (atBlank || afterComma) {
            pieces << line.mid(start, i - start);
            start = i;
        }
    }
    pieces << line.mid(start);
    QByteArray folded;
    qsizetype length = 0;
    for (const QByteArray& piece : pieces) {
        // The first piece on a line is never moved, so a piece longer than 78 bytes stays on one
        // overlong line.
        if (length > 0 && length + piece.size() > kFoldWidth) {
            folded += "\r\n";
            length = 0;
            // A piece cut right after a comma has no leading blank, and without the added one it
            // would not read as a continuation line.
            if (!piece.startsWith(' ')) {
                folded += ' ';
                length = 1;
            }
        }
        folded += piece;
        length += piece.size();
    }
    return folded;
}

QByteArray FormatMailbox(const QByteArray& name, const QByteArray& address)
{
    const QByteArray bracketed = '<' + address + '>';
    const QByteArray text = WithoutLineBreaks(name);
    if (text.isEmpty())
        return bracketed;
    // The choice runs in order: an empty name gives the bare bracketed address, a non-ASCII name
    // encoded words, a name with specials a quoted string; only the last case keeps the name
    // untrimmed.
    if (!IsPlainHeaderText(text))
        return EncodeWords(text.trimmed()) + ' ' + bracketed;
    if (HasAnyOf(text, "()<>[]:;@\\,\""))
        return Quoted(text.trimmed()) + ' ' + bracketed;
    return text + bracketed;
}

bool NeedsExtendedParameter(const QByteArray& utf8Value)
{
    // A tab counts as plain header text but still forces the extended form.
    return !IsPlainHeaderText(utf8Value) || utf8Value.contains('\t');
}

QByteArray FormatMimeParameter(const QByteArray& attribute, const QByteArray& utf8Value)
{
    if (NeedsExtendedParameter(utf8Value)) {
        QByteArray encoded = attribute + "*=UTF-8''";
        for (const char ch : utf8Value) {
            const auto byte = static_cast<unsigned char>(ch);
            // Other bytes become %XX with two upper-case hex digits; for example "é" (UTF-8 C3 A9)
            // gives "%C3%A9" and a blank gives "%20".
            if (std::isalnum(byte) || std::strchr("!#$&+-.^_`|~", ch))
                encoded += ch;
            else
                encoded += '%' + QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
        }
        return encoded;
    }
    // An empty value becomes a pair of quotes; values with blanks or any of the listed specials
    // are quoted and escaped.
    if (utf8Value.isEmpty() || HasAnyOf(utf8Value, " ()<>@,;:\\\"/[]?="))
        return attribute + '=' + Quoted(utf8Value);
    return attribute + '=' + utf8Value;
}

QByteArray FormatEncodedWordParameter(const QByteArray& attribute, const QByteArray& utf8Value)
{
    return attribute + "=\"" + EncodeWords(utf8Value) + '"';
}

QByteArray LocalDomainName()
{
    // An empty name, or one with anything but letters, digits, hyphens and dots, falls back to
    // localhost, so the right side of the Message-ID stays a plain domain.
    const QByteArray name = QSysInfo::machineHostName().toUtf8().left(kLongestHostName);
    if (name.isEmpty())
        return "localhost";
    for (const char ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-' && ch != '.')
            return "localhost";
    }
    return name;
}

QByteArray MakeMessageId()
{
    quint32 random[4];
    // 16 random bytes give 32 hex digits before the @.
    QRandomGenerator::system()->fillRange(random);
    return '<' + QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex() + '@'
        + LocalDomainName() + '>';
}

QByteArray FormatMailDate(std::time_t time)
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    localtime_r(&time, &local);
    // tm_gmtoff counts seconds east of UTC; for example -19800 gives -330 minutes, written as
    // -0530.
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
        // CR, LF and CR LF each become one CR LF; for example "a\rb\nc\r\nd" gets three CR LF
        // breaks, not four.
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

#pragma once

// How text typed by the user becomes header text and mail lines. Plain ASCII text keeps
// its form; anything that would break the header (line breaks, NUL) or that a header cannot
// carry as it is (other bytes than ASCII) is replaced, quoted or encoded.

#include <QByteArray>

#include <ctime>

// True when every byte is printable ASCII or a blank/tab.
bool IsPlainHeaderText(const QByteArray& text);

// A one-line text for an unstructured header such as the subject: CR, LF and NUL become
// blanks; UTF-8 text beyond ASCII, and a word too long for a header line, becomes RFC 2047
// encoded words of at most 75 characters.
QByteArray EncodeHeaderText(const QByteArray& utf8);

// A header line ("Name: value") folded onto continuation lines at its blanks, and in address
// lists also after its commas, so that its lines stay within 78 characters where the text
// allows; a line that fits is left as it is.
QByteArray FoldHeaderLine(const QByteArray& line, bool addressList = false);

// "name<address>" as typed, or "<address>" without a name; a name holding characters that
// the header syntax reserves is quoted, one beyond ASCII encoded (then "name <address>").
QByteArray FormatMailbox(const QByteArray& name, const QByteArray& address);

// True when a MIME parameter's value needs the RFC 2231 form: it holds a tab or bytes beyond
// ASCII.
bool NeedsExtendedParameter(const QByteArray& utf8Value);

// "attribute=value" for a MIME parameter: a token stays bare, other ASCII is quoted, and
// anything else uses the RFC 2231 form "attribute*=UTF-8''%XX...".
QByteArray FormatMimeParameter(const QByteArray& attribute, const QByteArray& utf8Value);

// The RFC 2047 form of a parameter beyond ASCII that many mail programs read instead of the
// RFC 2231 one: attribute="=?UTF-8?B?...?=" (several encoded words for a long value).
QByteArray FormatEncodedWordParameter(const QByteArray& attribute, const QByteArray& utf8Value);

// This machine's name when it is a plain domain name, else "localhost": for HELO/EHLO and
// the right side of a Message-ID.
QByteArray LocalDomainName();

// A new globally unique "<random@host>" for the Message-ID header (RFC 5322).
QByteArray MakeMessageId();

// RFC 5322 date in English with a numeric zone, e.g. "Tue, 05 Mar 2024 14:03:09 +0800",
// in the local time zone, whatever the locale.
QByteArray FormatMailDate(std::time_t time);

// Every CR LF, lone CR and lone LF becomes CR LF.
QByteArray ToCrLfLines(const QByteArray& text);

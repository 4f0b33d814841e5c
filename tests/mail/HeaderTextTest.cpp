/*
 * Checks the helpers that build mail header text. Subjects are kept as ASCII when possible and
 * otherwise become UTF-8 base64 words. Long lines fold, mailboxes are formatted, MIME parameters
 * are quoted or encoded, line ends become CRLF, and dates come out in English with numeric zones.
 * Every case feeds a fixed input and compares the exact bytes produced.
 */
#include "mail/HeaderText.h"

#include "MailTestSupport.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    QByteArray input;
    QByteArray expected;
};

TEST(HeaderTextTest, SubjectTextKeepsAsciiBreaksNothingAndEncodesTheRest)
{
    // CR and LF become two spaces, while a NUL and a lone LF become one space each. An encoded
    // word holds at most 42 bytes: they encode to 56 characters, and "=?UTF-8?B?" and "?=" add 12,
    // making 68. So sixteen 3-byte characters split into 14 and 2.
    const TextCase cases[] = {
        {"Holiday pictures", "Holiday pictures"},
        {"Evil\r\nBcc: victim@example.com", "Evil  Bcc: victim@example.com"},
        {QByteArray("a\0b\nc", 5), "a b c"},
        {"假期照片", "=?UTF-8?B?5YGH5pyf54Wn54mH?="},
        // Long text becomes several words of at most 68 characters, each cut between characters.
        {QByteArray("照").repeated(16),
         "=?UTF-8?B?" + QByteArray("54Wn").repeated(14) + "?= =?UTF-8?B?54Wn54Wn?="},
        // A cut never splits a character: 41 ASCII bytes leave no room for the next one.
        {QByteArray(41, 'x') + "照",
         "=?UTF-8?B?" + QByteArray("eHh4").repeated(13) + "eHg=?= =?UTF-8?B?54Wn?="},
        // A word too long for a header line is encoded, so that the line can be folded.
        {"see " + QByteArray(90, 'w'),
         "=?UTF-8?B?c2VlIH" + QByteArray("d3").repeated(25) + "?= =?UTF-8?B?" + QByteArray("d3d3").repeated(14)
             + "?= =?UTF-8?B?d3d3d3d3d3d3dw==?="},
        {"words " + QByteArray(66, 'w'), "words " + QByteArray(66, 'w')},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(EncodeHeaderText(c.input), c.expected) << c.input.toStdString();
}

TEST(HeaderTextTest, LongHeaderLinesFoldAtBlanksAndAfterTheCommasOfAddressLists)
{
    struct FoldCase {
        const char* name;
        QByteArray line;
        bool addressList;
        QByteArray expected;
    };
    const QByteArray word = QByteArray(30, 'a');
    // A run of blanks moves whole onto the new line. Only in an address list is a comma a fold
    // point. Otherwise a line with no blank between its words folds after "Subject:".
    const FoldCase cases[] = {
        {"short line stays", "Subject: a short one", false, "Subject: a short one"},
        {"folds at blanks", "Subject: " + word + ' ' + word + ' ' + word, false,
         "Subject: " + word + ' ' + word + "\r\n " + word},
        {"a run of blanks moves whole", "Subject: " + word + ' ' + word + "   " + word, false,
         "Subject: " + word + ' ' + word + "\r\n   " + word},
        {"addresses fold after commas", "To: <" + word + "@x.cn>,<" + word + "@y.cn>,<" + word + "@z.cn>", true,
         "To: <" + word + "@x.cn>,\r\n <" + word + "@y.cn>,<" + word + "@z.cn>"},
        {"other commas stay", "Subject: " + word + ',' + word + ',' + word, false,
         "Subject:\r\n " + word + ',' + word + ',' + word},
    };
    for (const FoldCase& c : cases)
        EXPECT_EQ(FoldHeaderLine(c.line, c.addressList), c.expected) << c.name;
}

TEST(HeaderTextTest, MailboxKeepsTheTypedFormUnlessTheNameNeedsQuotingOrEncoding)
{
    struct MailboxCase {
        QByteArray name;
        QByteArray expected;
    };
    // A trailing blank in the name is dropped when the name is quoted. A comma or a quote forces
    // quoting, with quotes escaped by a backslash. CR LF becomes two spaces inside the quotes.
    const MailboxCase cases[] = {
        {"", "<a@b.c>"},
        {"Li Lei ", "Li Lei <a@b.c>"},
        {"Li", "Li<a@b.c>"},
        {"Doe, John ", "\"Doe, John\" <a@b.c>"},
        {"say \"hi\"", "\"say \\\"hi\\\"\" <a@b.c>"},
        {"x\r\nBcc: evil@d.e", "\"x  Bcc: evil@d.e\" <a@b.c>"},
        {"李雷", "=?UTF-8?B?5p2O6Zu3?= <a@b.c>"},
    };
    for (const MailboxCase& c : cases)
        EXPECT_EQ(FormatMailbox(c.name, "a@b.c"), c.expected) << c.name.toStdString();
}

TEST(HeaderTextTest, MimeParameterIsATokenAQuotedStringOrAnExtendedValue)
{
    // A name with only token characters stays bare. A blank, quote or percent sign leads to a
    // quoted string. Non-ASCII bytes and control bytes switch to the percent-encoded extended
    // form.
    const TextCase cases[] = {
        {"photo.jpg", "filename=photo.jpg"},
        {"my photo.jpg", "filename=\"my photo.jpg\""},
        {"a\"b.jpg", "filename=\"a\\\"b.jpg\""},
        {"", "filename=\"\""},
        {"照片.jpg", "filename*=UTF-8''%E7%85%A7%E7%89%87.jpg"},
        {"a\r\nb.jpg", "filename*=UTF-8''a%0D%0Ab.jpg"},
        {"100%;x.jpg", "filename=\"100%;x.jpg\""},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(FormatMimeParameter("filename", c.input), c.expected) << c.input.toStdString();
}

TEST(HeaderTextTest, LineEndsBecomeCrLf)
{
    // A lone CR or LF becomes CRLF each, so "\n\r" counts as two line ends.
    const TextCase cases[] = {
        {"a\nb", "a\r\nb"},     {"a\rb", "a\r\nb"},         {"a\r\nb", "a\r\nb"},
        {"a\n\rb", "a\r\n\r\nb"}, {"\r\r\n\n", "\r\n\r\n\r\n"}, {"plain", "plain"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(ToCrLfLines(c.input), c.expected) << c.input.toStdString();
}

TEST(HeaderTextTest, DateIsEnglishWithANumericZoneInAnyLocale)
{
    struct DateCase {
        const char* zone;
        const char* expected;
    };
    // 2024-03-05 06:03:09 UTC
    const std::time_t moment = 1709618589;
    const DateCase cases[] = {
        {"UTC", "Tue, 05 Mar 2024 06:03:09 +0000"},
        {"Asia/Shanghai", "Tue, 05 Mar 2024 14:03:09 +0800"},
        {"Asia/Kolkata", "Tue, 05 Mar 2024 11:33:09 +0530"},
        {"America/New_York", "Tue, 05 Mar 2024 01:03:09 -0500"},
        {"America/St_Johns", "Tue, 05 Mar 2024 02:33:09 -0330"},
    };
    // The result of switching the locale only labels a failure. Day and month names must stay
    // English either way.
    const bool chinese = mailtest::UseChineseLocale();
    for (const DateCase& c : cases) {
        // The cases include zones with half-hour offsets, in both signs.
        mailtest::ScopedTimeZone zone(c.zone);
        EXPECT_EQ(FormatMailDate(moment), c.expected) << c.zone << (chinese ? " zh_CN" : "");
    }
    // Switches back to the C locale after the loop.
    mailtest::UseCLocale();
}

} // namespace

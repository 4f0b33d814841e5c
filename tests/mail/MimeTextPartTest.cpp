#include "mail/MimeTextPart.h"

#include <gtest/gtest.h>

namespace {

QByteArray Words(int count)
{
    return QByteArray("word ").repeated(count).trimmed();
}

TEST(MimeTextPartTest, WrapLinesBreaksAtTheLastBlankAndNeverSplitsAWord)
{
    const QByteArray nine = QByteArray(9, 'w') + ' ';
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"Hello world", "Hello world"},
        {QByteArray(77, 'a'), QByteArray(77, 'a')},
        // No blank in the first 78 characters: an empty first line, the word stays whole.
        {QByteArray(100, 'x'), "\r\n" + QByteArray(100, 'x')},
        {QByteArray(70, 'x') + ' ' + QByteArray(120, 'y'), QByteArray(70, 'x') + "\r\n" + QByteArray(120, 'y')},
        // The first line breaks at its 78th character; carried-over words are not counted.
        {Words(40), Words(15) + "\r\n" + Words(16) + "\r\n" + Words(9)},
        // After a line break of the text the CR LF counts with the next line (76 characters).
        {"ab\r\n" + nine.repeated(10), "ab\r\n" + nine.repeated(7).trimmed() + "\r\n" + nine.repeated(3)},
    };
    const CMimeTextPart part(76);
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(part.WrapLines(text), expected) << text.toStdString();
}

TEST(MimeTextPartTest, TextBeyondAsciiSaysItsCharsetAndTravelsInBase64)
{
    struct EmitCase {
        QByteArray content;
        QByteArray expected;
    };
    const EmitCase cases[] = {
        {"line one\nline two",
         "Content-Type: text/plain\r\nContent-Transfer-Encoding: 7Bit\r\n\r\nline one\r\nline two"},
        {"你好\n.",
         "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n"
         "5L2g5aW9DQou\r\n"},
    };
    CMimeTextPart part(76);
    for (const EmitCase& c : cases) {
        QByteArray body;
        EXPECT_TRUE(part.EmitPart(c.content, "", 0, false, body));
        EXPECT_EQ(body, c.expected);
    }
}

} // namespace

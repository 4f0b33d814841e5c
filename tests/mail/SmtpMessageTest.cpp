/*
 * Pins down CSmtpMessage's recipient handling and header composition without any network.
 * ParseRecipientList splits a text into recipients of one kind, and RecipientAt indexes within
 * that kind. ComposeMessage and FinishBody fill m_strHeader and m_strBody. Each test builds its
 * own message, so the tests share no state.
 */
#include "mail/SmtpMessage.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

struct ParseCase {
    QByteArray text;
    bool result;
    QList<QByteArray> addresses;
    QList<QByteArray> names;
};

class ParseRecipientListTest : public ::testing::TestWithParam<ParseCase> {};

// Each case parses into Cc, then reads every Cc recipient back by index. The To list must stay
// empty, showing that the parse touches only the kind it was given.
TEST_P(ParseRecipientListTest, SplitsAtSemicolonsOnly)
{
    const ParseCase& c = GetParam();
    CSmtpMessage message;
    EXPECT_EQ(message.ParseRecipientList(c.text, RecipientCc), c.result);
    ASSERT_EQ(message.RecipientCount(RecipientCc), c.addresses.size());
    EXPECT_EQ(message.RecipientCount(RecipientTo), 0);
    for (int i = 0; i < c.addresses.size(); ++i) {
        QByteArray address, name;
        ASSERT_TRUE(message.RecipientAt(address, name, i, RecipientCc));
        EXPECT_EQ(address, c.addresses[i]);
        EXPECT_EQ(name, c.names[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseRecipientListTest,
    ::testing::Values(
        ParseCase{"", true, {""}, {""}},
        ParseCase{"a@b.c", true, {"a@b.c"}, {""}},
        ParseCase{"a@b.c;", true, {"a@b.c", ""}, {"", ""}},
        ParseCase{"a@b.c;;d@e.f", true, {"a@b.c", "", "d@e.f"}, {"", "", ""}},
        ParseCase{"a@b.c; d@e.f", true, {"a@b.c", " d@e.f"}, {"", ""}},
        ParseCase{"a@b.c,d@e.f", true, {"a@b.c,d@e.f"}, {""}},
        ParseCase{"Li Lei <li@lei.cn>tail", true, {"li@lei.cn"}, {"Li Lei "}},
        ParseCase{"a@b.c;Bad <x@y.z", false, {"a@b.c"}, {""}},
        ParseCase{"a@b.c;x>y<z", false, {"a@b.c"}, {""}}),
    [](const auto& info) { return "Text" + std::to_string(info.index); });

// Indexes count within one kind: with two To recipients and one Cc, Cc index 1 is outside even
// though three recipients exist. Kind 3 is not stored at all. Each refused lookup leaves the
// output arrays as they were.
TEST(SmtpMessageTest, RecipientAtStopsAtTheCountOfItsOwnKind)
{
    CSmtpMessage message;
    message.AppendRecipient("t1", "", RecipientTo);
    message.AppendRecipient("t2", "", RecipientTo);
    message.AppendRecipient("c1", "", RecipientCc);
    message.AppendRecipient("ignored", "", 3);
    QByteArray address = "unchanged", name = "unchanged";
    const std::pair<int, int> outside[] = {{2, RecipientTo}, {1, RecipientCc}, {0, RecipientBcc},
                                           {-1, RecipientTo}, {0, 3}};
    for (const auto& [index, kind] : outside) {
        EXPECT_FALSE(message.RecipientAt(address, name, index, kind)) << index << ' ' << kind;
        EXPECT_EQ(address, "unchanged");
    }
    EXPECT_EQ(message.RecipientCount(3), 0);
    EXPECT_TRUE(message.RecipientAt(address, name, 0, RecipientCc));
    EXPECT_EQ(address, "c1");
}

// To joins entries with ',' and no space, and wraps a bare address in angle brackets. Cc is
// written even when empty, and the Bcc recipient appears nowhere in the header. ComposeMessage
// also stamps m_timeDate and ends the body with a line break.
TEST(SmtpMessageTest, HeaderHasItsSixLinesInOrderThenAMessageIdAndLeavesBccOut)
{
    CSmtpMessage message;
    message.m_strFrom = "me@here.cn";
    message.m_strSubject = "Pictures";
    ASSERT_TRUE(message.ParseRecipientList("Li Lei <li@lei.cn>;han@mei.cn", RecipientTo));
    message.AppendRecipient("hidden@x.cn", "", RecipientBcc);
    message.m_strBody = "Hello";
    const std::time_t before = std::time(nullptr);
    message.ComposeMessage();

    const QRegularExpression layout(
        "^From: me@here\\.cn\r\n"
        "To: Li Lei <li@lei\\.cn>,<han@mei\\.cn>\r\n"
        "Cc: \r\n"
        "Date: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d\\d [A-Z][a-z]{2} \\d{4} \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}\r\n"
        "Subject: Pictures\r\n"
        "X-Mailer: QK Mail\r\n"
        "Message-ID: <[0-9a-f]{32}@[A-Za-z0-9.-]+>\r\n"
        "\r\n$");
    EXPECT_TRUE(layout.match(QString::fromUtf8(message.m_strHeader)).hasMatch())
        << message.m_strHeader.toStdString();
    EXPECT_GE(message.m_timeDate, before);
    EXPECT_EQ(message.m_strBody, "Hello\r\n");
}

// CRLF is appended unless the body already ends with CRLF. So "" becomes "\r\n", and a body ending
// in a bare "\n" still gets a CRLF after it.
TEST(SmtpMessageTest, FinishBodyEndsTheBodyWithOneLineBreak)
{
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"", "\r\n"}, {"text", "text\r\n"}, {"text\r\n", "text\r\n"}, {"text\n", "text\n\r\n"}};
    for (const auto& [body, expected] : cases) {
        CSmtpMessage message;
        message.m_strBody = body;
        message.FinishBody();
        EXPECT_EQ(message.m_strBody, expected);
    }
}

} // namespace

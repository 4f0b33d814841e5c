/*
 * Tests CSmtpClient against ScriptedSmtpServer, which answers on the loopback from a table of
 * replies. A parameterized test runs each ScriptCase through open, deliver and close. It then
 * checks the outcome, the error and warning texts, an overall time bound, and which strings did or
 * did not reach the server's transcript. Separate tests cover a connection closed during a large
 * DATA and calls made without a session or without a To recipient. A last test checks that the
 * password and the message cross a non-loopback connection only when plain sending is allowed.
 */
#include "mail/SmtpClient.h"

#include "mail/MimeMultipartMessage.h"

#include "MailTestSupport.h"
#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkInterface>

#include <gtest/gtest.h>

namespace {

using Replies = std::vector<std::pair<std::string, std::string>>;

// One scripted dialogue: the greeting and replies, the client's inputs, and the expected results.
// Left out, the expectations are an opened session, a delivered message and the error text OK.
struct ScriptCase {
    const char* name = "";
    std::string greeting{};
    Replies replies{};
    bool login = false;
    QByteArray recipients = "you@there.cn";
    QByteArray body = "Hello";
    bool opens = true;
    bool delivers = true;
    QString error = QStringLiteral("OK"); // the error text begins with it
    QString warning{};                     // the warning holds it
    std::vector<std::string> sent{};       // the client sent these
    std::vector<std::string> notSent{};    // and never these
};

// The most of a server's reply the client keeps.
constexpr qsizetype kLongestReply = 64 * 1024;

class SmtpClientScriptTest : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(SmtpClientScriptTest, FollowsTheDialogue)
{
    const ScriptCase& c = GetParam();
    mailtest::ScriptedSmtpServer server(c.greeting, c.replies);
    QElapsedTimer clock;
    clock.start();
    {
        // The client lives in an inner scope, so all it does, its destructor included, counts
        // toward the time bound and is in the transcript read afterwards.
        CSmtpClient client(QStringLiteral("127.0.0.1"), server.Port());
        // Short deadlines keep the timeout cases well inside the 10 s bound checked below.
        client.SetTimeouts({.idleMs = 600, .replyMs = 1500});
        client.SetCredentials("user", "secret", c.login);
        CMimeMultipartMessage message;
        message.m_strFrom = "me@here.cn";
        // The subject carries a CR LF and a second header. PlainDialogue expects it on one line,
        // with the break turned into two spaces and no separate Bcc header.
        message.m_strSubject = "Subject\r\nBcc: injected@evil.cn";
        message.m_strBody = c.body;
        message.ParseRecipientList(c.recipients, RecipientTo);

        EXPECT_EQ(client.OpenSession(), c.opens) << client.ErrorText().toStdString();
        // Deliver is tried only on an opened session, but CloseSession runs in every case, and the
        // texts are checked after it.
        if (c.opens) {
            EXPECT_EQ(client.Deliver(message), c.delivers) << client.ErrorText().toStdString();
        }
        client.CloseSession();
        // Only the start of the error is compared, so a case can give the code and first reply
        // lines and ignore the rest.
        EXPECT_TRUE(client.ErrorText().startsWith(c.error)) << client.ErrorText().left(200).toStdString();
        // However much the server says, an error quotes at most one reply's worth of it.
        EXPECT_LE(client.ErrorText().size(), kLongestReply + 100);
        EXPECT_LE(client.WarningText().size(), kLongestReply + 100);
        if (c.warning.isEmpty())
            EXPECT_TRUE(client.WarningText().isEmpty()) << client.WarningText().toStdString();
        else
            EXPECT_TRUE(client.WarningText().contains(c.warning)) << client.WarningText().toStdString();
    }
    // Every wait ends at its deadline, however the server trickles its bytes.
    EXPECT_LT(clock.elapsed(), 10000);
    const std::string wire = server.Received();
    // The transcript holds every byte the client sent, message included, so these are plain
    // substring searches.
    for (const std::string& text : c.sent)
        EXPECT_NE(wire.find(text), std::string::npos) << text << "\n--- wire:\n" << wire;
    for (const std::string& text : c.notSent)
        EXPECT_EQ(wire.find(text), std::string::npos) << text << "\n--- wire:\n" << wire;
}

const std::string kGreeting = "220 scripted ESMTP\r\n";
// A whole line and the start of another, each within a line's bound, together past a reply's.
// Forty addresses r0@x.cn ... r39@x.cn, each refused below with a reply near the bound.
QByteArray ManyRecipients()
{
    QByteArray list;
    for (int i = 0; i < 40; ++i)
        list += "r" + QByteArray::number(i) + "@x.cn;";
    return list;
}
// 60000 characters per refusal. Forty such refusals far exceed kLongestReply, and the length
// checks above require the error and the warning to stay near that bound.
const std::string kLongRefusal = "550 " + std::string(60000, 'r') + "\r\n";
// Two continuation lines of 60000 characters each and no final line, so the reply never ends
// unless a close follows it.
const std::string kOverlongReply = "250-" + std::string(60000, 'a') + "\r\n250-" + std::string(60000, 'b');

// Each case's name field becomes the test name through the lambda at the end. Where prefixes
// overlap, order decides the answer. In ManyOfTheRecipientsRefusedAtLength the full RCPT line for
// the first address comes before the bare RCPT prefix. So that address is accepted, the other
// forty are refused, and the warning must contain "and 39 more". In LoginOverLoopback the replies
// are keyed on the encoded lines the client sends during AUTH LOGIN, so the dialogue goes on only
// if the client encoded them as expected.
INSTANTIATE_TEST_SUITE_P(
    Scripts, SmtpClientScriptTest,
    ::testing::Values(
        ScriptCase{.name = "PlainDialogue",
                   .greeting = kGreeting,
                   .sent = {"EHLO ", "MAIL From: <me@here.cn>\r\nRCPT TO: <you@there.cn>\r\nDATA\r\n",
                            "Subject: Subject  Bcc: injected@evil.cn\r\n", "\r\n.\r\nQUIT\r\n"},
                   .notSent = {"HELO", "AUTH", "STARTTLS", "\r\nBcc:"}},
        ScriptCase{.name = "MultiLineGreeting",
                   .greeting = "220-first line\r\n220-second line\r\n220 ready\r\n",
                   .replies = {{"EHLO", "250-hello\r\n250 nice\r\n"}},
                   .sent = {"DATA\r\n", "QUIT\r\n"}},
        ScriptCase{.name = "GreetingRefused",
                   .greeting = "554 5.3.2 no service for you\r\n",
                   .opens = false,
                   .error = "554:SMTP server not available\n554 5.3.2 no service for you",
                   .notSent = {"HELO"}},
        ScriptCase{.name = "SilentGreeting",
                   .greeting = "<silent>",
                   .opens = false,
                   .error = "Server didn't respond."},
        ScriptCase{.name = "HeloRefused",
                   .greeting = kGreeting,
                   .replies = {{"EHLO", "500 unknown\r\n"}, {"HELO", "501 bad name\r\n"}},
                   .opens = false,
                   .error = "501:SMTP server error\n501 bad name"},
        ScriptCase{.name = "ExtendedGreetingCutShort",
                   .greeting = kGreeting,
                   .replies = {{"EHLO", "250-scripted\r\n250-SIZE 1000\r\n<close>"}},
                   .opens = false,
                   .error = "0:SMTP server error\n250-scripted\n250-SIZE 1000",
                   .notSent = {"HELO"}},
        ScriptCase{.name = "LoginReplyWithoutLogin",
                   .greeting = kGreeting,
                   .replies = {{"MAIL", "334 what\r\n"}},
                   .delivers = false,
                   .error = "334:SMTP server error",
                   .notSent = {"RCPT"}},
        ScriptCase{.name = "LoginOverLoopback",
                   .greeting = kGreeting,
                   .replies = {{"AUTH", "334 VXNlcm5hbWU6\r\n"}, {"dXNlcg==", "334 UGFzc3dvcmQ6\r\n"},
                               {"c2VjcmV0", "235 welcome\r\n"}},
                   .login = true,
                   .sent = {"EHLO ", "AUTH LOGIN\r\ndXNlcg==\r\nc2VjcmV0\r\nMAIL From:"},
                   .notSent = {"HELO", "STARTTLS"}},
        ScriptCase{.name = "ExtendedGreetingRefused",
                   .greeting = kGreeting,
                   .replies = {{"EHLO", "502 not here\r\n"}},
                   .login = true,
                   .sent = {"EHLO ", "HELO ", "AUTH LOGIN\r\n"}},
        ScriptCase{.name = "WrongPassword",
                   .greeting = kGreeting,
                   .replies = {{"c2VjcmV0", "535 5.7.8 Authentication credentials invalid\r\n"}},
                   .login = true,
                   .delivers = false,
                   .error = "535:SMTP server error\n535 5.7.8 Authentication credentials invalid",
                   .notSent = {"MAIL"}},
        ScriptCase{.name = "OneRecipientRefused",
                   .greeting = kGreeting,
                   .replies = {{"RCPT TO: <bad@x.cn>", "550 no such user\r\n"}},
                   .recipients = "you@there.cn;bad@x.cn",
                   .warning = "bad@x.cn (550 no such user)",
                   .sent = {"DATA\r\n"}},
        ScriptCase{.name = "EveryRecipientRefused",
                   .greeting = kGreeting,
                   .replies = {{"RCPT", "550 no such user\r\n"}},
                   .recipients = "a@x.cn;b@x.cn",
                   .delivers = false,
                   .error = "No recipient was accepted: a@x.cn (550 no such user), b@x.cn",
                   .notSent = {"DATA"}},
        ScriptCase{.name = "ManyRecipientsRefusedAtLength",
                   .greeting = kGreeting,
                   .replies = {{"RCPT", kLongRefusal}},
                   .recipients = ManyRecipients(),
                   .delivers = false,
                   .error = "No recipient was accepted: r0@x.cn (550 rrrr",
                   .notSent = {"DATA"}},
        ScriptCase{.name = "ManyOfTheRecipientsRefusedAtLength",
                   .greeting = kGreeting,
                   .replies = {{"RCPT TO: <you@there.cn>", "250 ok\r\n"}, {"RCPT", kLongRefusal}},
                   .recipients = "you@there.cn;" + ManyRecipients(),
                   .warning = "and 39 more",
                   .sent = {"DATA\r\n"}},
        ScriptCase{.name = "EmptyEntriesAreNoRecipients",
                   .greeting = kGreeting,
                   .recipients = "you@there.cn; ;",
                   .sent = {"RCPT TO: <you@there.cn>\r\nDATA\r\n", "To: <you@there.cn>\r\n"},
                   .notSent = {"<>"}},
        ScriptCase{.name = "ServerSilentAfterData",
                   .greeting = kGreeting,
                   .replies = {{".", "<silent>"}},
                   .delivers = false,
                   .error = "Timed out waiting for the server"},
        ScriptCase{.name = "GreetingLineNeverEnds",
                   .greeting = "220 ready",
                   .opens = false,
                   .error = "Timed out waiting for the end of the server's reply\n220 ready",
                   .notSent = {"EHLO", "HELO"}},
        ScriptCase{.name = "TricklingGreeting",
                   .greeting = "<trickle>220 slowly",
                   .opens = false,
                   .error = "Timed out waiting for the end of the server's reply\n220"},
        ScriptCase{.name = "ClosedAfterAContinuationMark",
                   .greeting = kGreeting,
                   .replies = {{"MAIL", "250-<close>"}},
                   .delivers = false,
                   .error = "0:SMTP server error\n250-\nThe server closed the connection",
                   .notSent = {"RCPT"}},
        ScriptCase{.name = "GreetingCutByAClose",
                   .greeting = "220 rea<close>",
                   .opens = false,
                   .error = "0:SMTP server not available\n220 rea\nThe server closed the connection"},
        ScriptCase{.name = "TricklingReply",
                   .greeting = kGreeting,
                   .replies = {{"MAIL", "<trickle>250 slowly"}},
                   .delivers = false,
                   .error = "Timed out waiting for the end of the server's reply\n250",
                   .notSent = {"RCPT", "QUIT"}},
        ScriptCase{.name = "EndlessMultiLineReply",
                   .greeting = kGreeting,
                   .replies = {{"RCPT", "<endless>250-and more\r\n"}},
                   .delivers = false,
                   .error = "Timed out waiting for the end of the server's reply\n250-and more",
                   .notSent = {"DATA", "QUIT"}},
        ScriptCase{.name = "OverlongReplyCutByAClose",
                   .greeting = kGreeting,
                   .replies = {{"MAIL", kOverlongReply + "<close>"}},
                   .delivers = false,
                   .error = "0:SMTP server error\n250-aaa",
                   .notSent = {"RCPT"}},
        ScriptCase{.name = "OverlongReplyNeverEnds",
                   .greeting = kGreeting,
                   .replies = {{"MAIL", kOverlongReply}},
                   .delivers = false,
                   .error = "Timed out waiting for the end of the server's reply\n250-aaa",
                   .notSent = {"RCPT"}},
        ScriptCase{.name = "ClosedAfterAContinuationLine",
                   .greeting = kGreeting,
                   .replies = {{".", "250-queued\r\n<close>"}},
                   .delivers = false,
                   .error = "0:SMTP server error\n250-queued\nThe server closed the connection"},
        ScriptCase{.name = "DotLinesGetOneMoreDot",
                   .greeting = kGreeting,
                   .body = ".\n..two\r.x\r\nend",
                   .sent = {"7Bit\r\n\r\n..\r\n...two\r\n..x\r\nend\r\n"}},
        ScriptCase{.name = "AddressWithLineBreak",
                   .greeting = kGreeting,
                   .recipients = "you@there.cn\r\nRCPT TO:evil@x.cn",
                   .delivers = false,
                   .error = "Invalid email address",
                   .notSent = {"evil", "MAIL"}},
        ScriptCase{.name = "NoToRecipient",
                   .greeting = kGreeting,
                   .recipients = ";",
                   .delivers = false,
                   .error = "No Recipients",
                   .sent = {"QUIT"},
                   .notSent = {"MAIL"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SmtpClientTest, ConnectionClosedDuringDataIsAnError)
{
    lxtest::TempDir folder;
    // 4 << 20 is 4 MiB of attachment, still to be sent when the server closes right after its 354.
    lxtest::WriteFile(folder / "big.bin", std::string(4 << 20, 'z'));
    mailtest::ScriptedSmtpServer server(kGreeting, {{"DATA", "354 go ahead\r\n<close>"}});
    CSmtpClient client(QStringLiteral("127.0.0.1"), server.Port());
    client.SetTimeouts({.idleMs = 5000});
    CMimeMultipartMessage message;
    message.m_strFrom = "me@here.cn";
    message.ParseRecipientList("you@there.cn", RecipientTo);
    message.InsertPart(QByteArray::fromStdString((folder / "big.bin").string()), MimePartAttachment, "", 4, true);
    ASSERT_TRUE(client.OpenSession());
    EXPECT_FALSE(client.Deliver(message));
    const QString closed = QStringLiteral("0:SMTP server error\nThe server closed the connection");
    EXPECT_EQ(client.ErrorText(), closed);
    client.CloseSession();
    EXPECT_EQ(client.ErrorText(), closed) << "the first error stays";
}

TEST(SmtpClientTest, NothingIsSentWithoutASessionOrWithoutToRecipients)
{
    // This client never opens a session. Closing it still succeeds and leaves OK, and Deliver
    // fails with "Must be connected".
    CSmtpClient idle(QStringLiteral("127.0.0.1"), 25);
    EXPECT_TRUE(idle.CloseSession());
    EXPECT_EQ(idle.ErrorText(), QStringLiteral("OK"));
    CMimeMultipartMessage message;
    EXPECT_FALSE(idle.Deliver(message));
    EXPECT_EQ(idle.ErrorText(), QStringLiteral("Must be connected"));

    // An empty script, so every command gets the default reply.
    mailtest::ScriptedSmtpServer server(kGreeting, {});
    CSmtpClient client(QStringLiteral("127.0.0.1"), server.Port());
    client.SetTimeouts({.idleMs = 5000});
    ASSERT_TRUE(client.OpenSession());
    // The message has only a Cc recipient, and Deliver refuses it with "No Recipients".
    message.ParseRecipientList("cc@there.cn", RecipientCc);
    EXPECT_FALSE(client.Deliver(message));
    EXPECT_EQ(client.ErrorText(), QStringLiteral("No Recipients"));
}

// Over the network (not the loopback) nothing that must be encrypted crosses in clear unless
// the account allows it: not the password, and not the message once the server offered
// STARTTLS and then refused it.
TEST(SmtpClientTest, NothingCrossesTheNetworkUnencryptedUnlessAllowed)
{
    // Keeps the last non-loopback IPv4 address listed, so the connection below is not over the
    // loopback.
    QHostAddress external;
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            external = address;
    }
    if (external.isNull())
        GTEST_SKIP() << "no address besides the loopback";
    // The password case guards a line of the login exchange. The STARTTLS case guards the MAIL
    // command that would follow the refused upgrade.
    const struct {
        const char* name;
        Replies replies;
        bool login;
        std::string guarded;   // on the wire only when the account allows it
        QString refusal;       // the error text otherwise
    } cases[] = {
        {"password", {}, true, "c2VjcmV0", "The server offers no encrypted connection; the password was not sent"},
        {"message after STARTTLS refused",
         {{"EHLO", "250-scripted\r\n250 STARTTLS\r\n"}, {"STARTTLS", "454 4.7.0 TLS not available\r\n"}}, false,
         "MAIL From", "The server refused the encrypted connection it offered; the message was not sent"},
    };
    for (const auto& c : cases) {
        // Each case runs twice. Not allowed, the client must fail with the exact refusal, and the
        // guarded text must be absent. Allowed, delivery succeeds and the text appears on the
        // wire.
        for (const bool allowed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (allowed ? ", allowed" : ", not allowed"));
            // Listens on all addresses because the client connects to the external address, not to
            // the loopback.
            mailtest::ScriptedSmtpServer server(kGreeting, c.replies, /*everyAddress=*/true);
            {
                CSmtpClient client(external.toString(), server.Port());
                client.SetTimeouts({.idleMs = 5000});
                client.SetCredentials("user", "secret", c.login);
                client.SetAllowPlainLogin(allowed);
                CMimeMultipartMessage message;
                message.m_strFrom = "me@here.cn";
                message.ParseRecipientList("you@there.cn", RecipientTo);
                const bool sent = client.OpenSession() && client.Deliver(message);
                EXPECT_EQ(sent, allowed) << client.ErrorText().toStdString();
                if (!allowed) {
                    EXPECT_EQ(client.ErrorText(), c.refusal);
                }
                client.CloseSession();
            }
            // Checked after the client's scope has ended, so the transcript holds everything the
            // client sent, including at close.
            EXPECT_EQ(server.Received().find(c.guarded) != std::string::npos, allowed) << server.Received();
        }
    }
}

} // namespace

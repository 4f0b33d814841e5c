// The SMTP client against a real server: Python's aiosmtpd on the loopback, with the stored
// messages read back by Python's own email parser.
#include "mail/MimeMultipartMessage.h"
#include "mail/SmtpClient.h"

#include "MailTestSupport.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <gtest/gtest.h>

namespace {

// Login settings for Send. Credentials reach the client only when authenticate is true, so a
// default-constructed Account sends without logging in.
struct Account {
    QByteArray login;
    QByteArray password;
    bool authenticate = false;
};

// delivered is true only when the session opened and the message was delivered. error holds the
// client's ErrorText, which is read after the session is closed.
struct Outcome {
    bool delivered = false;
    QString error;
};

// Builds a multipart message with a fixed sender, the recipients as To and each path as an
// attachment part, then sends it to localhost at port. Deliver runs only if OpenSession succeeded.
// CloseSession runs in either case, before the error text is taken.
Outcome Send(quint16 port, const Account& account, const QByteArray& recipients,
             const QByteArray& subject, const QByteArray& body, const QList<QByteArray>& paths)
{
    CSmtpClient client(QStringLiteral("localhost"), port);
    // Bounds how long the client waits on a silent server.
    client.SetTimeouts({.idleMs = 20000});
    if (account.authenticate)
        client.SetCredentials(account.login, account.password, true);
    CMimeMultipartMessage message;
    message.m_strFrom = "sender@lumrix.test";
    message.m_strSubject = subject;
    message.m_strBody = body;
    message.ParseRecipientList(recipients, RecipientTo);
    for (const QByteArray& path : paths)
        message.InsertPart(path, MimePartAttachment, "", 4, true);
    Outcome outcome;
    outcome.delivered = client.OpenSession() && client.Deliver(message);
    client.CloseSession();
    outcome.error = client.ErrorText();
    return outcome;
}

QJsonObject ReadJson(const QByteArray& bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

// Reads the server's envelope record "<index>.json" from folder. A missing or unreadable file
// gives an empty object, so the expectations on it fail instead of crashing.
QJsonObject Envelope(const lxtest::TempDir& folder, int index)
{
    QFile file(QString::fromStdString((folder / (std::to_string(index) + ".json")).string()));
    return file.open(QIODevice::ReadOnly) ? ReadJson(file.readAll()) : QJsonObject();
}

// Runs inspect_message.py on the stored "<index>.eml" and parses its output as JSON. Every field
// the tests read, such as parts, subject and longestLine, comes from that script.
QJsonObject Inspect(const lxtest::TempDir& folder, int index)
{
    return ReadJson(mailtest::RunPythonScript(
        QStringLiteral("inspect_message.py"),
        {QString::fromStdString((folder / (std::to_string(index) + ".eml")).string())}));
}

// One locale and time-zone setting. zoneSuffix is the ending the Date header must carry in zone.
// chinese switches the process to the zh_CN.UTF-8 locale before sending.
struct SettingCase {
    const char* name;
    const char* zone;
    bool chinese;
    QByteArray subject;
    QByteArray body;
    QString zoneSuffix;
};

class SmtpDeliveryTest : public ::testing::TestWithParam<SettingCase> {};

TEST_P(SmtpDeliveryTest, MessageArrivesWholeAndParses)
{
    const SettingCase& c = GetParam();
    if (c.chinese) {
        ASSERT_TRUE(mailtest::UseChineseLocale()) << "localedef (Debian's locales) cannot build zh_CN.UTF-8";
    }
    mailtest::ScopedTimeZone zone(c.zone);
    lxtest::TempDir inbox, pictures;
    mailtest::PythonSmtpServer server(inbox.path(), {});
    ASSERT_TRUE(server.IsRunning()) << server.StartError().toStdString();

    // Random bytes cover arbitrary byte values in an attachment. The same photo bytes go under two
    // names, so only the file name differs between those parts.
    QByteArray random(100, '\0');
    for (char& ch : random)
        ch = static_cast<char>(QRandomGenerator::global()->bounded(256));
    QByteArray photo(3000, '\0');
    for (char& ch : photo)
        ch = static_cast<char>(QRandomGenerator::global()->bounded(256));
    // Four attachments: an empty file, random bytes, a name with a space, and a name mixing
    // Chinese and spaces that must be encoded in the header.
    const std::pair<const char*, QByteArray> files[] = {
        {"empty.bin", {}}, {"random.bin", random}, {"my photo.jpg", photo},
        {"长城上的日出 sunrise over the Great Wall.jpg", photo}};
    QList<QByteArray> paths;
    for (const auto& [name, bytes] : files) {
        lxtest::WriteFile(pictures / name, bytes.toStdString());
        paths << QByteArray::fromStdString((pictures / name).string());
    }

    const Outcome outcome = Send(server.Port(), {}, "one@example.cn;Two <two@example.cn>",
                                 c.subject, c.body, paths);
    // The C locale is restored before the first assertion, because a failed ASSERT returns at once
    // and would leave the Chinese locale in place.
    mailtest::UseCLocale();
    ASSERT_TRUE(outcome.delivered) << outcome.error.toStdString();

    const QJsonObject envelope = Envelope(inbox, 1);
    EXPECT_EQ(envelope.value("to").toArray(), QJsonArray({"one@example.cn", "two@example.cn"}));
    const QJsonObject parsed = Inspect(inbox, 1);
    ASSERT_FALSE(parsed.isEmpty());
    ASSERT_EQ(parsed.value("error").toString(), "");
    EXPECT_EQ(parsed.value("type").toString(), "multipart/mixed");
    // 998 is the RFC 5322 line limit and 75 the RFC 2047 encoded-word limit. Long subjects and the
    // 1200-character word must therefore be folded or encoded.
    EXPECT_LE(parsed.value("longestLine").toInt(), 998);
    EXPECT_LE(parsed.value("longestEncodedWord").toInt(), 75);
    ASSERT_EQ(parsed.value("messageIds").toArray().size(), 1);
    // Exactly one Message-ID, made of 32 lowercase hex digits, an '@' and a host part.
    EXPECT_TRUE(QRegularExpression("^<[0-9a-f]{32}@[^@>]+>$").match(parsed.value("messageIds")[0].toString()).hasMatch())
        << parsed.value("messageIds")[0].toString().toStdString();
    EXPECT_EQ(parsed.value("subject").toString(), QString::fromUtf8(c.subject));
    EXPECT_EQ(parsed.value("to").toString(), "one@example.cn, Two <two@example.cn>");
    EXPECT_LT(parsed.value("dateOffset").toDouble(), 120.0);
    EXPECT_TRUE(parsed.value("date").toString().endsWith(c.zoneSuffix)) << parsed.value("date").toString().toStdString();

    const QJsonArray parts = parsed.value("parts").toArray();
    // The text part plus the four attachments.
    ASSERT_EQ(parts.size(), 5);
    const QJsonObject text = parts[0].toObject();
    EXPECT_EQ(text.value("type").toString(), "text/plain");
    // Line ends are normalised and both sides trimmed, so only the text itself is compared,
    // including the lines that start with dots.
    EXPECT_EQ(text.value("text").toString().replace("\r\n", "\n").trimmed(),
              QString::fromUtf8(c.body).replace("\r\n", "\n").trimmed());
    for (int i = 0; i < 4; ++i) {
        const QJsonObject part = parts[i + 1].toObject();
        EXPECT_EQ(part.value("filename").toString(), QString::fromUtf8(files[i].first));
        if (i == 3) {
            EXPECT_EQ(part.value("name").toString(), QString::fromUtf8(files[i].first)) << "the RFC 2047 form";
        }
        // Comparing hex turns the empty file's content into an empty string and shows the first
        // differing byte when a check fails.
        EXPECT_EQ(part.value("hex").toString().toLatin1(), files[i].second.toHex()) << files[i].first;
    }
}

// Plain's body has a lone "." line, a ".." line and a ".x" line. An SMTP DATA section ends at a
// lone dot, so the body arrives whole only if the client doubles leading dots and the server
// removes them. LongWordAndSubject repeats a 38-character phrase 8 times, giving 304 characters,
// and keeps the first 300. Its 1200-character word is longer than the 998-character line limit.
INSTANTIATE_TEST_SUITE_P(
    Settings, SmtpDeliveryTest,
    ::testing::Values(
        SettingCase{"Plain", "UTC", false, "Holiday pictures", "Hello\r\n.\r\n..two\r\n.x\r\nBye", "+0000"},
        SettingCase{"ChineseInShanghai", "Asia/Shanghai", true, "假期照片 holiday 在长城上看日出的那一天，我们拍了很多照片",
                    "你好\n.\n..two\n.x\n再见", "+0800"},
        SettingCase{"LongWordAndSubject", "UTC", false,
                    QByteArray("A subject of three hundred characters ").repeated(8).left(300),
                    QByteArray(1200, 'w') + "\n. x=y \nend", "+0000"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both attempts go to one server that accepts only mailer with "s3cret pass". The first stored
// message comes from the second attempt, which shows the refused attempt stored nothing.
TEST(SmtpDeliveryLoginTest, WrongPasswordShowsTheServersErrorAndTheRightOneDelivers)
{
    struct LoginCase {
        QByteArray password;
        bool delivered;
        const char* error;
    };
    // A refused login reports the server's 535 reply below a "535:SMTP server error" line. A
    // successful send leaves "OK" as the error text.
    const LoginCase cases[] = {
        {"wrong", false, "535:SMTP server error\n535 5.7.8 Authentication credentials invalid"},
        {"s3cret pass", true, "OK"},
    };
    lxtest::TempDir inbox;
    mailtest::PythonSmtpServer server(inbox.path(), {.login = "mailer", .password = "s3cret pass"});
    ASSERT_TRUE(server.IsRunning()) << server.StartError().toStdString();
    for (const LoginCase& c : cases) {
        const Outcome outcome = Send(server.Port(), {"mailer", c.password, true}, "to@example.cn",
                                     "Login", "Text", {});
        EXPECT_EQ(outcome.delivered, c.delivered);
        EXPECT_EQ(outcome.error, QString::fromUtf8(c.error));
    }
    EXPECT_EQ(Envelope(inbox, 1).value("to").toArray(), QJsonArray({"to@example.cn"}));
}

// TLS wherever the server offers it, with or without a login, and from the first byte on
// port 465; a certificate that cannot be checked stops the send before anything is sent.
struct TlsCase {
    const char* name;
    bool login;
    bool implicitTls;
    const char* untrustedError; // the error begins with it while the test's authority is not trusted
};

class SmtpDeliveryTlsTest : public ::testing::TestWithParam<TlsCase> {};

TEST_P(SmtpDeliveryTlsTest, SendsOverTlsOnlyWithACertificateThatChecksOut)
{
    const TlsCase& c = GetParam();
    ASSERT_TRUE(CSocket::SupportsEncryption()) << "Qt finds no TLS back end (its OpenSSL plugin needs libssl3)";
    ASSERT_TRUE(lxtest::ToolInstalled("openssl", "openssl"));
    lxtest::TempDir inbox, keys;
    mailtest::TestCertificates files;
    ASSERT_TRUE(mailtest::MakeCertificates(keys.path(), files)) << "openssl cannot make certificates";
    // The server offers TLS with a certificate signed by the test's own authority, which is not
    // trusted until it is added below.
    mailtest::PythonSmtpServer::Options options{.certificate = files.certificate, .key = files.key,
                                                .implicitTls = c.implicitTls};
    if (c.login) {
        options.login = "mailer";
        options.password = "pw";
    }
    // The client is handed this port, where it speaks TLS from the first byte.
    if (c.implicitTls)
        options.port = CSmtpClient::kImplicitTlsPort;
    mailtest::PythonSmtpServer server(inbox.path(), options);
    ASSERT_TRUE(server.IsRunning()) << server.StartError().toStdString();
    const Account account{"mailer", "pw", c.login};

    // First send: the authority is unknown, so this send must fail.
    Outcome outcome = Send(server.Port(), account, "to@example.cn", "TLS", "Text", {});
    EXPECT_FALSE(outcome.delivered);
    EXPECT_TRUE(outcome.error.startsWith(c.untrustedError)) << outcome.error.toStdString();

    // The test's authority is added to Qt's default SSL configuration for the second send only.
    // The original configuration is put back before any expectation runs, so later tests see the
    // untrusted default.
    const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = original;
    trusting.addCaCertificates(QSslCertificate::fromPath(files.authority));
    QSslConfiguration::setDefaultConfiguration(trusting);
    outcome = Send(server.Port(), account, "to@example.cn", "TLS", "Text", {});
    QSslConfiguration::setDefaultConfiguration(original);
    EXPECT_TRUE(outcome.delivered) << outcome.error.toStdString();
    // 1.json belongs to the trusted send and records TLS. The absence of 2.json shows the server
    // stored only one message.
    EXPECT_TRUE(Envelope(inbox, 1).value("tls").toBool());
    EXPECT_FALSE(QFile::exists(QString::fromStdString((inbox / "2.json").string())));
}

// With implicit TLS the handshake is part of connecting. The untrusted certificate therefore shows
// as a connection error rather than a failed secure upgrade.
INSTANTIATE_TEST_SUITE_P(
    Servers, SmtpDeliveryTlsTest,
    ::testing::Values(TlsCase{"StartTlsWithLogin", true, false, "Unable to establish a secure connection"},
                      TlsCase{"StartTlsWithoutLogin", false, false, "Unable to establish a secure connection"},
                      TlsCase{"ImplicitTlsOnPort465", false, true, "Unable to connect to server\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

#include "platform/mailclient/MailClient.h"

#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Puts a stand-in xdg-email first on PATH that writes its arguments, one per NUL, to a file.
class FakeMailClient {
public:
    FakeMailClient()
    {
        const auto script = m_folder / "xdg-email";
        lxtest::WriteFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$FAKE_MAIL_RECORD.part\"\n"
                                  "mv \"$FAKE_MAIL_RECORD.part\" \"$FAKE_MAIL_RECORD\"\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        m_oldPath = std::getenv("PATH");
        setenv("PATH", (m_folder.path().string() + ":" + m_oldPath).c_str(), 1);
        setenv("FAKE_MAIL_RECORD", Record().c_str(), 1);
    }
    ~FakeMailClient() { setenv("PATH", m_oldPath.c_str(), 1); }

    std::string Record() const { return (m_folder / "arguments").string(); }
    const lxtest::TempDir& Folder() const { return m_folder; }

    QStringList WaitForArguments() const
    {
        QElapsedTimer clock;
        clock.start();
        while (!std::filesystem::exists(Record()) && clock.elapsed() < 10000)
            QThread::msleep(20);
        const QByteArray bytes = QByteArray::fromStdString(lxtest::ReadFile(Record()));
        QStringList arguments;
        for (const QByteArray& argument : bytes.split('\0'))
            arguments << QString::fromUtf8(argument);
        arguments.removeLast();
        return arguments;
    }

private:
    lxtest::TempDir m_folder;
    std::string m_oldPath;
};

TEST(MailClientTest, EveryTextReachesTheClientAsItsOwnArgument)
{
    FakeMailClient client;
    const QString hostile = QStringLiteral("$(touch %1/pwned) `touch %1/pwned2`; 'q' \"d\" 照片")
                                .arg(QString::fromStdString(client.Folder().path().string()));
    MailClientMessage message;
    message.recipients = {QStringLiteral("a@b.cn"), QString(), QStringLiteral("-x@y.cn")};
    message.subject = hostile;
    message.body = QStringLiteral("line one\nline two");
    message.attachments = {QStringLiteral("/pictures/-rf my photo.jpg"), QStringLiteral("/p/b.png")};
    ASSERT_TRUE(OpenMailClient(message));

    const QStringList expected{
        "--utf8", "--subject", hostile, "--body", "line one\nline two",
        "--attach", "/pictures/-rf my photo.jpg", "--attach", "/p/b.png",
        "--to", "a@b.cn", "--to", "-x@y.cn"};
    EXPECT_EQ(client.WaitForArguments(), expected);
    EXPECT_FALSE(std::filesystem::exists(client.Folder() / "pwned"));
    EXPECT_FALSE(std::filesystem::exists(client.Folder() / "pwned2"));
}

TEST(MailClientTest, EmptyTextsAreLeftOut)
{
    MailClientMessage message;
    message.recipients = {QStringLiteral("a@b.cn")};
    EXPECT_EQ(MailClientArguments(message), QStringList({"--utf8", "--to", "a@b.cn"}));
}

} // namespace

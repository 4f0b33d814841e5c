#include "platform/mailclient/MailClient.h"

#include "support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Puts a stand-in xdg-email first on PATH that writes its arguments, one per NUL, to a file
// and then runs `ending` (an exit status, a pause). Without a script, PATH holds only an
// empty folder, so there is no xdg-email at all.
class FakeMailClient {
public:
    explicit FakeMailClient(const std::string& ending = "exit 0", bool present = true)
    {
        const auto script = m_folder / "xdg-email";
        if (present) {
            lxtest::WriteFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$FAKE_MAIL_RECORD.part\"\n"
                                      "mv \"$FAKE_MAIL_RECORD.part\" \"$FAKE_MAIL_RECORD\"\n" + ending + "\n");
            std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        }
        m_oldPath = std::getenv("PATH");
        const std::string path = present ? m_folder.path().string() + ":" + m_oldPath : m_folder.path().string();
        setenv("PATH", path.c_str(), 1);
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
    ASSERT_EQ(OpenMailClient(message).outcome, MailClientOutcome::Opened);

    const QStringList expected{
        "--utf8", "--subject", hostile, "--body", "line one\nline two",
        "--attach", "/pictures/-rf my photo.jpg", "--attach", "/p/b.png",
        "--to", "a@b.cn", "--to", "-x@y.cn"};
    EXPECT_EQ(client.WaitForArguments(), expected);
    EXPECT_FALSE(std::filesystem::exists(client.Folder() / "pwned"));
    EXPECT_FALSE(std::filesystem::exists(client.Folder() / "pwned2"));
}

// A program left running is freed once it ends and the event loop has seen it end.
void LetLeftoverProgramsFinish()
{
    QEventLoop loop;
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// xdg-email's exit status decides; one that is still running after the wait counts as
// opened, as a mail program in the foreground keeps it running.
TEST(MailClientTest, TheExitStatusTellsWhetherAMailProgramTookTheMessage)
{
    // A program that ends is waited for as long as a loaded machine may need to start it; the
    // one that keeps running is given half a second, and must not be waited for to its end.
    constexpr int kEnds = 30000, kKeepsRunning = 500;
    struct Case {
        const char* name;
        std::string ending;
        bool present;
        int waitMs;
        MailClientOutcome outcome;
        int exitCode;
    } cases[] = {
        {"took it", "exit 0", true, kEnds, MailClientOutcome::Opened, 0},
        {"no mail program", "exit 3", true, kEnds, MailClientOutcome::NoMailProgram, 3},
        {"other failure", "exit 4", true, kEnds, MailClientOutcome::Failed, 4},
        // Waited for to its end, it would count as failed.
        {"still running", "sleep 2; exit 4", true, kKeepsRunning, MailClientOutcome::Opened, 0},
        {"no xdg-email", "", false, kEnds, MailClientOutcome::NotStarted, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMailClient client(c.ending, c.present);
        MailClientMessage message;
        message.recipients = {QStringLiteral("a@b.cn")};
        const MailClientResult result = OpenMailClient(message, c.waitMs);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.exitCode, c.exitCode);
    }
    LetLeftoverProgramsFinish();
}

TEST(MailClientTest, EmptyTextsAreLeftOut)
{
    MailClientMessage message;
    message.recipients = {QStringLiteral("a@b.cn")};
    EXPECT_EQ(MailClientArguments(message), QStringList({"--utf8", "--to", "a@b.cn"}));
}

} // namespace

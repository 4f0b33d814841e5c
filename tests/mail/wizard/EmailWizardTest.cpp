/*
 * Runs the whole email wizard sheet. The type page picks the own SMTP account or the system mail
 * client, the contents page takes recipients, subject and text, and entering the send page starts
 * the send. SMTP sends go to a local Python server, or to a scripted one whose replies are set per
 * case. The system client is an xdg-email script placed first on PATH. The pictures to attach and
 * the account in use live in the shared g_emailWizardData: SetUp fills it, and each
 * OpenEmailWizard run starts it afresh.
 */
#include "mail/wizard/EmailWizard.h"

#include "mail/EmailAccount.h"
#include "mail/wizard/EmailSendPage.h"
#include "mail/wizard/EmailWizardSheet.h"
#include "mail/wizard/MailResource.h"

#include "WizardTestSupport.h"
#include "mail/MailTestSupport.h"
#include "platform/framework/DataExchange.h"
#include "support/EventLoopWait.h"
#include "support/TempDir.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// How long a sending page may take to deliver to the local server on a busy machine.
constexpr std::chrono::seconds kSendWait(20);

void StoreAccount(quint16 port, bool authenticate = false, const QString& password = {})
{
    EmailAccountList accounts;
    auto account = std::make_unique<EmailAccount>();
    account->m_bAuthenticate = authenticate;
    account->m_nPort = port;
    account->m_strName = "Test";
    account->m_strAddress = "sender@lumrix.test";
    account->m_strServer = "127.0.0.1";
    account->m_strLogin = "mailer";
    account->m_strPassword = password;
    accounts.push_back(std::move(account));
    ASSERT_TRUE(SaveStoredAccounts(accounts));
}

// Walks a shown sheet to its last page: the send starts there.
CEmailSendPage* GoToSendPage(CEmailWizardSheet& sheet, bool ownServer, const QString& recipients)
{
    sheet.show();
    if (ownServer)
        sheet.findChild<QRadioButton*>(DlgItemName(IDC_EMAIL_OWN_SERVER))->click();
    // The first next() leaves the type page. The second passes the contents page's validation,
    // which hands the fields to g_emailWizardData and opens the send page.
    sheet.next();
    sheet.findChild<QLineEdit*>(DlgItemName(IDC_EMAIL_RECIPIENTS))->setText(recipients);
    sheet.findChild<QLineEdit*>(DlgItemName(IDC_EMAIL_SUBJECT))->setText("Pictures");
    sheet.findChild<QPlainTextEdit*>(DlgItemName(IDC_EMAIL_MESSAGE))->setPlainText("Hello\n.\nBye");
    sheet.next();
    // Null if the current page is not a send page, for example when validation refused the fields.
    return qobject_cast<CEmailSendPage*>(sheet.currentPage());
}

class EmailWizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The two pictures every test attaches unless it changes the list.
        lxtest::WriteFile(m_pictures / "my photo.jpg", std::string(5000, '\xd8'));
        lxtest::WriteFile(m_pictures / "b.png", "PNG");
        g_emailWizardData.listPictures = {QString::fromStdString((m_pictures / "my photo.jpg").string()),
                                          QString::fromStdString((m_pictures / "b.png").string())};
    }

    lxtest::TempDir m_pictures;
};

TEST_F(EmailWizardTest, OwnAccountSendsAfterASecond)
{
    lxtest::TempDir inbox;
    mailtest::PythonSmtpServer server(inbox.path(), {});
    ASSERT_TRUE(server.IsRunning()) << server.StartError().toStdString();
    StoreAccount(server.Port());

    CEmailWizardSheet sheet;
    CEmailSendPage* page = GoToSendPage(sheet, true, "one@example.cn;two@example.cn");
    ASSERT_NE(page, nullptr);
    // Right after the page opens, the send is still running, with Finish and Back disabled until
    // it ends.
    EXPECT_TRUE(page->IsSending());
    EXPECT_EQ(page->StatusText(), "Sending...");
    EXPECT_FALSE(sheet.button(QWizard::FinishButton)->isEnabled());
    EXPECT_FALSE(sheet.button(QWizard::BackButton)->isEnabled());

    ASSERT_TRUE(lxtest::ProcessEventsUntil([page] { return !page->IsSending(); }, kSendWait));
    EXPECT_EQ(page->StatusText(), "Successfully finished!");
    EXPECT_TRUE(sheet.button(QWizard::FinishButton)->isEnabled());
    // No wait cursor is left behind once the send has ended.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    const QJsonObject parsed = QJsonDocument::fromJson(mailtest::RunPythonScript(
        "inspect_message.py", {QString::fromStdString((inbox / "1.eml").string())})).object();
    const QJsonArray parts = parsed.value("parts").toArray();
    // The text part and the two pictures, in the order they were listed.
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[1].toObject().value("filename").toString(), "my photo.jpg");
    EXPECT_EQ(parts[2].toObject().value("filename").toString(), "b.png");
    EXPECT_EQ(parsed.value("to").toString(), "one@example.cn, two@example.cn");
}

TEST_F(EmailWizardTest, FailuresShowTheClientsTextAndWarningsTheRefusedRecipients)
{
    struct FailureCase {
        const char* name;
        mailtest::ScriptedSmtpServer::Replies replies;
        bool serverUp;
        bool authenticate;
        bool unreadablePicture;
        QString shown;   // the message box begins with it
        QString status;
    };
    // A reply cut off after a "250-" continuation line fails and shows the text received so far.
    // One refused recipient out of two still finishes successfully with a warning. When no
    // recipient is accepted the send fails.
    const FailureCase cases[] = {
        {"unreachable", {}, false, false, false, "Unable to connect to server", "Failed to send email!"},
        {"wrong password", {{"c2VjcmV0", "535 5.7.8 no\r\n"}}, true, true, false, "535:SMTP server error",
         "Failed to send email!"},
        {"unreadable picture", {}, true, false, true, "Unable to read the file ", "Failed to send email!"},
        {"reply cut by a close", {{"MAIL", "250-<close>"}}, true, false, false,
         "0:SMTP server error\n250-\nThe server closed the connection", "Failed to send email!"},
        {"refused recipient", {{"RCPT TO: <bad@x.cn>", "550 unknown\r\n"}}, true, false, false,
         "Some recipients were refused: bad@x.cn (550 unknown)", "Successfully finished!"},
        {"markup in the reply", {{"RCPT", "550 <a href=\"https://evil.example/\">see <b>here</b></a>\r\n"}}, true,
         false, false, "No recipient was accepted: you@there.cn (550 <a href=\"https://evil.example/\">see <b>here</b></a>)",
         "Failed to send email!"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs again so each case starts with the two pictures, because the unreadable case
        // appends a third.
        SetUp();
        auto server = std::make_unique<mailtest::ScriptedSmtpServer>("220 ready\r\n", c.replies);
        const quint16 port = server->Port();
        // The port is taken before the server is destroyed, so the unreachable case points at a
        // port nothing listens on.
        if (!c.serverUp)
            server.reset();
        StoreAccount(port, c.authenticate, "secret");
        if (c.unreadablePicture)
            g_emailWizardData.listPictures << QString::fromStdString((m_pictures / "gone.jpg").string());

        const wizardtest::NextMessageBox shown;
        CEmailWizardSheet sheet;
        CEmailSendPage* page = GoToSendPage(sheet, true, "you@there.cn;bad@x.cn");
        ASSERT_TRUE(lxtest::ProcessEventsUntil([page] { return !page->IsSending(); }, kSendWait));
        EXPECT_TRUE(shown.Text().startsWith(c.shown)) << shown.Text().toStdString();
        // Every box is plain text, so markup in a server reply is shown as typed.
        EXPECT_EQ(shown.Format(), Qt::PlainText) << "the server's text is never markup";
        EXPECT_EQ(page->StatusText(), c.status);
        EXPECT_TRUE(sheet.button(QWizard::FinishButton)->isEnabled());
        if (c.unreadablePicture) {
            EXPECT_EQ(server->Received(), "") << "nothing may be sent before every picture can be read";
        }
    }
}

// Cancel stops a send at once: while the server keeps the client waiting (the connection is
// dropped, no QUIT) and before the send has begun (nothing is sent).
TEST_F(EmailWizardTest, CancelDuringTheSendClosesTheWizardAtOnce)
{
    struct CancelCase {
        const char* name;
        std::string waitFor; // the server has received this when Cancel is pressed
    };
    // The server answers the end of the data slowly. An empty waitFor is found at once, since
    // std::string::find("") returns 0. Cancel is then pressed at the first 10 ms tick, before
    // anything is sent.
    const CancelCase cases[] = {{"server keeps it waiting", "\r\n.\r\n"}, {"before the send begins", ""}};
    for (const CancelCase& c : cases) {
        SCOPED_TRACE(c.name);
        mailtest::ScriptedSmtpServer server("220 ready\r\n", {{".", "<trickle>250 slowly"}});
        StoreAccount(server.Port());
        CEmailWizardSheet sheet;
        QElapsedTimer sinceCancel;
        // Stays -1 until the sheet's finished signal records the time elapsed since Cancel.
        qint64 closedAfter = -1;
        QObject::connect(&sheet, &QDialog::finished, [&] { closedAfter = sinceCancel.elapsed(); });
        // Polled by a timer, as the send's own wait keeps the events flowing.
        QTimer cancel;
        QObject::connect(&cancel, &QTimer::timeout, [&] {
            if (server.Received().find(c.waitFor) == std::string::npos)
                return;
            cancel.stop();
            sinceCancel.start();
            sheet.button(QWizard::CancelButton)->click();
        });
        // Started before GoToSendPage, because the send begins inside that call.
        cancel.start(10);
        GoToSendPage(sheet, true, "you@there.cn");
        ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return closedAfter >= 0; }, kSendWait));
        // Well before the minute the connection would wait; a bound a loaded machine keeps.
        EXPECT_LT(closedAfter, 5000);
        EXPECT_FALSE(sheet.isVisible());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        const std::string wire = server.Received();
        // In both cases the connection is dropped without a QUIT.
        EXPECT_EQ(wire.find("QUIT"), std::string::npos) << wire;
        if (c.waitFor.empty()) {
            EXPECT_EQ(wire, "") << "nothing is sent after Cancel";
        }
    }
}

// A stand-in xdg-email first on PATH, or none at all.
class MailClientOnPath {
public:
    // The script writes each argument on its own line to xdg-email.args beside itself and exits
    // with exitStatus.
    explicit MailClientOnPath(bool present, int exitStatus = 0)
    {
        if (present) {
            lxtest::WriteFile(m_folder / "xdg-email",
                              "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\nexit "
                                  + std::to_string(exitStatus) + "\n");
            std::filesystem::permissions(m_folder / "xdg-email", std::filesystem::perms::owner_all);
        }
        m_oldPath = std::getenv("PATH");
        // PATH is replaced by this folder alone, so with present false no xdg-email can be found.
        setenv("PATH", m_folder.path().c_str(), 1);
    }
    ~MailClientOnPath() { setenv("PATH", m_oldPath.c_str(), 1); }
    std::string Arguments() const { return lxtest::ReadFile(m_folder / "xdg-email.args"); }

private:
    lxtest::TempDir m_folder;
    std::string m_oldPath;
};

TEST_F(EmailWizardTest, SystemMailClientGetsEveryRecipientAndPicture)
{
    MailClientOnPath client(true);
    CEmailWizardSheet sheet;
    CEmailSendPage* page = GoToSendPage(sheet, false, "one@example.cn; two@example.cn");
    // The status is already final when GoToSendPage returns, so no event wait is needed.
    EXPECT_EQ(page->StatusText(), "Successfully finished!");
    // The arguments come in a fixed order: --utf8, subject, body, one --attach per picture, then
    // one --to per recipient. The space after ';' is gone from the second address.
    EXPECT_EQ(client.Arguments(),
              "--utf8\n--subject\nPictures\n--body\nHello\n.\nBye\n--attach\n" + (m_pictures / "my photo.jpg").string()
                  + "\n--attach\n" + (m_pictures / "b.png").string() + "\n--to\none@example.cn\n--to\ntwo@example.cn\n");
}

// Only a mail program that took the message counts: xdg-email's failure is shown.
TEST_F(EmailWizardTest, SystemMailClientFailuresAreShown)
{
    struct ClientCase {
        const char* name;
        bool present;
        int exitStatus;
        QString shown;
    };
    // Exit status 3 and a missing xdg-email get the same message. Any other status, here 4, is
    // shown with its number.
    const ClientCase cases[] = {
        {"no mail program", true, 3, "没有设置邮件程序：桌面找不到可以撰写邮件的程序。请先安装或设置一个默认的邮件程序。"},
        {"no xdg-email", false, 0, "没有设置邮件程序：桌面找不到可以撰写邮件的程序。请先安装或设置一个默认的邮件程序。"},
        {"other failure", true, 4, "无法把邮件交给邮件程序（xdg-email 退出代码 4）。"},
    };
    for (const ClientCase& c : cases) {
        SCOPED_TRACE(c.name);
        MailClientOnPath client(c.present, c.exitStatus);
        const wizardtest::NextMessageBox shown;
        // Stdout is captured to check the line the send page prints on failure.
        testing::internal::CaptureStdout();
        CEmailWizardSheet sheet;
        CEmailSendPage* page = GoToSendPage(sheet, false, "one@example.cn");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unable to send the message\n");
        EXPECT_EQ(shown.Text(), c.shown);
        EXPECT_EQ(page->StatusText(), "Failed to send email!");
    }
}

TEST(OpenEmailWizardTest, EachRunAttachesOnlyItsOwnPictures)
{
    // The second run has fewer paths, so any pictures left over from the first run would show.
    const QStringList runs[] = {{"/p/a.jpg", "/p/b.jpg"}, {"/p/c.jpg"}};
    for (const QStringList& paths : runs) {
        QStringList seen;
        // The wizard runs modally inside OpenEmailWizard. The answer records the pictures the
        // wizard was given, then rejects it.
        const wizardtest::NextModal close([&seen](QWidget* modal) {
            seen = g_emailWizardData.listPictures;
            static_cast<QDialog*>(modal)->reject();
        });
        OpenEmailWizard(paths);
        EXPECT_EQ(seen, paths);
        EXPECT_EQ(g_emailWizardData.pAccount, nullptr);
    }
}

} // namespace

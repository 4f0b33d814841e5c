/*
 * Tests the wizard page that lists the user's SMTP accounts, stored as one binary profile value
 * under "Email Settings"/"Accounts". Creating or editing opens the account dialog modally, and a
 * NextModal answers it. The page then rewrites the stored list, refreshes its combo box and, once
 * the own-server choice is on, sets g_emailWizardData.pAccount. The tests also cover a store that
 * cannot be written, a stored value that cannot be read, and where the password is kept, read back
 * and removed.
 */
#include "mail/wizard/EmailTypePage.h"

#include "mail/wizard/EmailWizard.h"
#include "mail/wizard/MailResource.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/core/Profile.h"
#include "platform/registry/RegistryStore.h"
#include "platform/secrets/SecretStore.h"

#include "WizardTestSupport.h"
#include "support/PrivateSecretService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <optional>

namespace {

// port defaults to 25 and authentication to off, so a short initialiser such as {"a", "b", "c"}
// describes a plain account.
struct AccountFields {
    QString name, address, server, port = "25";
    bool authenticate = false;
    QString login{}, password{};
};

// Answers the next account dialog with the fields, pressing OK.
std::unique_ptr<wizardtest::NextModal> FillNextAccountDialog(const AccountFields& fields)
{
    // The fields are captured by copy, so the answer does not depend on how long the caller's
    // argument lives. The returned NextModal must be kept alive until the page has shown its
    // dialog.
    return std::make_unique<wizardtest::NextModal>([fields](QWidget* modal) {
        auto* dlg = qobject_cast<QDialog*>(modal);
        ASSERT_NE(dlg, nullptr);
        const auto edit = [dlg](int id) { return dlg->findChild<QLineEdit*>(DlgItemName(id)); };
        edit(IDC_ACCOUNT_NAME)->setText(fields.name);
        edit(IDC_ACCOUNT_ADDRESS)->setText(fields.address);
        edit(IDC_ACCOUNT_SERVER)->setText(fields.server);
        edit(IDC_ACCOUNT_PORT)->setText(fields.port);
        dlg->findChild<QCheckBox*>(DlgItemName(IDC_ACCOUNT_AUTH))->setChecked(fields.authenticate);
        edit(IDC_ACCOUNT_LOGIN)->setText(fields.login);
        edit(IDC_ACCOUNT_PASSWORD)->setText(fields.password);
        dlg->accept();
    });
}

// An absent value reads as "missing", so a deleted value cannot pass for an empty list.
QByteArray StoredAccounts()
{
    return GetProfileBinary("Email Settings", "Accounts").value_or("missing");
}

class EmailTypePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts from these bytes, which the page reads as an empty list: one Create
        // afterwards leaves one entry.
        WriteProfileBinary("Email Settings", "Accounts", QByteArray::fromHex("0000"));
        m_page = std::make_unique<CEmailTypePage>();
        m_page->initializePage();
    }

    QPushButton* Button(int id) { return m_page->findChild<QPushButton*>(DlgItemName(id)); }
    QComboBox* Box() { return m_page->findChild<QComboBox*>(DlgItemName(IDC_EMAIL_ACCOUNTS)); }
    // The answer is registered before OnCreateAccount because the dialog runs modally inside that
    // call.
    void Create(const AccountFields& fields)
    {
        const auto answer = FillNextAccountDialog(fields);
        m_page->OnCreateAccount();
    }

    std::unique_ptr<CEmailTypePage> m_page;
};

TEST_F(EmailTypePageTest, CreatingStoresTheListAndDuplicatesAreDropped)
{
    Create({"a", "b", "c"});
    const QByteArray one = QByteArray::fromHex(
        "0100ffff01000c00456d61696c4163636f756e74000000001900000001610162016300" "00");
    // The single account's stored form is checked byte for byte.
    EXPECT_EQ(StoredAccounts(), one);
    ASSERT_EQ(Box()->count(), 1);
    EXPECT_EQ(Box()->itemText(0), "a\t(b)");

    // Name and address differ only in case and the server differs, yet the entry counts as a
    // duplicate: neither the store nor the box changes.
    Create({"A", "B", "other server"});
    EXPECT_EQ(StoredAccounts(), one);
    EXPECT_EQ(Box()->count(), 1);

    // A new entry becomes the selected one. Two bytes at offset 36 of the stored value are pinned
    // once the authenticating account joins the list.
    Create({"Work", "me@work.cn", "smtp.work.cn", "587", true, "me", "pw"});
    EXPECT_EQ(Box()->count(), 2);
    EXPECT_EQ(Box()->currentIndex(), 1);
    EXPECT_EQ(StoredAccounts().mid(36, 2), QByteArray::fromHex("0180"));
}

TEST_F(EmailTypePageTest, EditingRewritesTheEntryAndTheStoredList)
{
    Create({"Home", "me@home.cn", "smtp.home.cn"});
    {
        // Edit works on the selected entry, here the only one, and rewrites its server and port in
        // place instead of adding an entry.
        const auto answer = FillNextAccountDialog({"Home", "me@home.cn", "mail.home.cn", "465"});
        m_page->OnEditAccount();
    }
    EmailAccountList stored;
    ASSERT_TRUE(LoadStoredAccounts(stored));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->m_strServer, "mail.home.cn");
    EXPECT_EQ(stored[0]->m_nPort, 465u);

    // A page opened again shows what was stored.
    CEmailTypePage again;
    again.initializePage();
    ASSERT_EQ(again.Accounts().size(), 1u);
    EXPECT_EQ(again.Accounts()[0]->m_strServer, "mail.home.cn");
}

TEST_F(EmailTypePageTest, ChoosingAndDeletingSetTheAccountInUse)
{
    Create({"One", "one@x.cn", "s1"});
    Create({"Two", "two@x.cn", "s2"});
    EXPECT_EQ(g_emailWizardData.pAccount, nullptr);
    EXPECT_FALSE(Button(IDC_EMAIL_DELETE)->isEnabled());

    // Choosing the own server enables Delete and puts the selected entry, the last one created, in
    // use.
    m_page->findChild<QRadioButton*>(DlgItemName(IDC_EMAIL_OWN_SERVER))->click();
    EXPECT_TRUE(Button(IDC_EMAIL_DELETE)->isEnabled());
    ASSERT_NE(g_emailWizardData.pAccount, nullptr);
    EXPECT_EQ(g_emailWizardData.pAccount->m_strName, "Two");
    Box()->setCurrentIndex(0);
    EXPECT_EQ(g_emailWizardData.pAccount->m_strName, "One");
    Create({"Three", "three@x.cn", "s3"});
    EXPECT_EQ(g_emailWizardData.pAccount->m_strName, "Three");

    // The list is One, Two, Three. Deleting index 1 removes Two and leaves One in use, and
    // deleting One at index 0 then leaves Three. Deleting the last entry leaves none in use and
    // the stored value back at its starting bytes.
    const std::pair<int, const char*> deletions[] = {{1, "One"}, {0, "Three"}, {0, nullptr}};
    for (const auto& [index, inUse] : deletions) {
        Box()->setCurrentIndex(index);
        Button(IDC_EMAIL_DELETE)->click();
        if (inUse) {
            ASSERT_NE(g_emailWizardData.pAccount, nullptr);
            EXPECT_EQ(g_emailWizardData.pAccount->m_strName, inUse);
        } else {
            EXPECT_EQ(g_emailWizardData.pAccount, nullptr);
        }
    }
    EXPECT_EQ(StoredAccounts(), QByteArray::fromHex("0000"));
    // Delete and Edit on an empty list leave it empty.
    Button(IDC_EMAIL_DELETE)->click();
    Button(IDC_EMAIL_EDIT)->click();
    EXPECT_EQ(Box()->count(), 0);

    // Choosing the system mail client disables Create.
    m_page->findChild<QRadioButton*>(DlgItemName(IDC_EMAIL_SYSTEM_CLIENT))->click();
    EXPECT_FALSE(Button(IDC_EMAIL_CREATE)->isEnabled());
}

TEST_F(EmailTypePageTest, AListThatCannotBeWrittenIsReported)
{
    // The settings folder's place is taken by a file, so no store can be written there.
    const QByteArray folder = qgetenv("LUMRIX_CONFIG_DIR");
    const QByteArray blocked = folder + "-blocked";
    QFile(QString::fromUtf8(blocked)).open(QIODevice::WriteOnly);
    qputenv("LUMRIX_CONFIG_DIR", blocked);
    const wizardtest::NextMessageBox shown;
    Create({"a", "b", "c"});
    // The variable is restored before the checks, so later tests write to the real folder.
    qputenv("LUMRIX_CONFIG_DIR", folder);
    EXPECT_EQ(shown.Text(), "无法保存邮件帐号列表，所做的更改只在这次向导中有效。");
    // The account stays listed for this run even though it could not be stored.
    EXPECT_EQ(Box()->count(), 1);
}

TEST(EmailTypePageCorruptTest, UnreadableListIsReportedAndStartsEmpty)
{
    // These bytes cannot be read as an account list. The box catcher must exist before
    // initializePage, which reads the store.
    WriteProfileBinary("Email Settings", "Accounts", QByteArray::fromHex("0100ffff0100"));
    CEmailTypePage page;
    const wizardtest::NextMessageBox shown;
    page.initializePage();
    EXPECT_EQ(shown.Text(), "保存的邮件帐号已损坏，无法读取。帐号列表将从空白开始。");
    EXPECT_TRUE(page.Accounts().empty());
}

// The password goes to the desktop's secret service where one runs, and the stored list then
// holds an empty password; without one it stays in the private settings store. The account
// dialog says which.
TEST(EmailTypePagePasswordTest, PasswordIsKeptInTheSecretServiceWhereOneRuns)
{
    // place is the label text the account dialog shows for where the password is kept.
    struct PlaceCase {
        const char* name;
        bool service;
        QString place;
    };
    const PlaceCase cases[] = {
        {"secret service", true, "密码保存在桌面的密钥环中。"},
        {"no secret service", false, "密码保存在本机的设置文件中，只有当前用户可以读取。"},
    };
    const QByteArray password = "s3cret pass";
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray oldBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        // With the session bus address unset, no desktop secret service is reachable. The only
        // service is the private one started for the first case.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        std::optional<lxtest::PrivateSecretService> service;
        if (c.service) {
            service.emplace(&CSecretStore::IsAvailable);
            ASSERT_TRUE(service->IsRunning()) << service->Error().toStdString();
        }
        WriteProfileBinary("Email Settings", "Accounts", QByteArray::fromHex("0000"));
        CEmailTypePage page;
        page.initializePage();
        QString shownPlace;
        // The dialog is answered while it is open. The label is read first, then authentication is
        // ticked so the login fields take input.
        const wizardtest::NextModal answer([&](QWidget* modal) {
            auto* dlg = qobject_cast<QDialog*>(modal);
            ASSERT_NE(dlg, nullptr);
            shownPlace = dlg->findChild<QLabel*>(DlgItemName(IDC_ACCOUNT_PASSWORD_PLACE))->text();
            dlg->findChild<QLineEdit*>(DlgItemName(IDC_ACCOUNT_NAME))->setText("Work");
            dlg->findChild<QLineEdit*>(DlgItemName(IDC_ACCOUNT_ADDRESS))->setText("me@work.cn");
            dlg->findChild<QCheckBox*>(DlgItemName(IDC_ACCOUNT_AUTH))->click();
            dlg->findChild<QLineEdit*>(DlgItemName(IDC_ACCOUNT_LOGIN))->setText("me");
            dlg->findChild<QLineEdit*>(DlgItemName(IDC_ACCOUNT_PASSWORD))->setText(QString::fromUtf8(password));
            dlg->accept();
        });
        page.findChild<QRadioButton*>(DlgItemName(IDC_EMAIL_OWN_SERVER))->click();
        page.findChild<QPushButton*>(DlgItemName(IDC_EMAIL_CREATE))->click();
        EXPECT_EQ(shownPlace, c.place);

        QFile store(RegistryStore::FilePath(RegHive::CurrentUser));
        ASSERT_TRUE(store.open(QIODevice::ReadOnly));
        // Binary values are written as "hex:70,61,..." and may continue on the next line.
        const QByteArray storeText = store.readAll().replace("\\\n", "").replace(" ", "");
        const bool inStoreFile = storeText.contains(password.toHex(','));
        EXPECT_EQ(inStoreFile, !c.service);
        // With the service running, neither the settings file nor the stored list holds the
        // password.
        EXPECT_EQ(StoredAccounts().contains(password), !c.service);
        if (c.service) {
            // The secret is kept under "smtp" with a key made of the lowercased account name and
            // the address in angle brackets.
            EXPECT_EQ(CSecretStore::Lookup("smtp", "work <me@work.cn>"), QString::fromUtf8(password));
        }
        // A page opened again has the password, wherever it was kept.
        {
            CEmailTypePage again;
            again.initializePage();
            ASSERT_EQ(again.Accounts().size(), 1u);
            EXPECT_EQ(again.Accounts()[0]->m_strPassword, QString::fromUtf8(password));
        }
        // Deleting the account takes its password along.
        page.findChild<QPushButton*>(DlgItemName(IDC_EMAIL_DELETE))->click();
        if (c.service) {
            EXPECT_EQ(CSecretStore::Lookup("smtp", "work <me@work.cn>"), std::nullopt);
        }
        // The service is stopped before the bus address is put back. An address that was unset
        // stays unset.
        service.reset();
        if (!oldBus.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", oldBus);
    }
}

} // namespace

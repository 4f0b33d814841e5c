/*
 * Checks the byte layout that stores a list of mail accounts, and that the layout reads back field
 * for field. Damaged bytes load as false and an empty list. The profile holds the list in a file
 * closed to group and others. The plain-login setting lives outside the stored bytes. Accounts are
 * matched by name and address without regard to case.
 */
#include "mail/EmailAccount.h"

#include "platform/framework/core/Profile.h"
#include "platform/registry/RegistryStore.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Fills each field directly. By default an account does not authenticate, uses port 25 and has an
// empty login and password.
std::unique_ptr<EmailAccount> MakeAccount(const QString& name, const QString& address, const QString& server,
                                          bool authenticate = false, UINT port = 25,
                                          const QString& login = {}, const QString& password = {})
{
    auto account = std::make_unique<EmailAccount>();
    account->m_bAuthenticate = authenticate;
    account->m_nPort = port;
    account->m_strName = name;
    account->m_strAddress = address;
    account->m_strServer = server;
    account->m_strLogin = login;
    account->m_strPassword = password;
    return account;
}

// This is the stored form of MakeAccount("a", "b", "c"), 36 bytes long. Several tests below
// compare against it or cut it short.
const QByteArray kOneAccount = QByteArray::fromHex(
    "0100" "ffff" "0100" "0c00" "456d61696c4163636f756e74" "00000000" "19000000" "0161" "0162" "0163" "00" "00");

TEST(EmailAccountTest, ListBytesKeepTheirLayout)
{
    EmailAccountList none;
    // An empty list stores as two zero bytes.
    EXPECT_EQ(StoreAccountList(none), QByteArray::fromHex("0000"));

    EmailAccountList one;
    one.push_back(MakeAccount("a", "b", "c"));
    EXPECT_EQ(kOneAccount.size(), 36);
    EXPECT_EQ(StoreAccountList(one), kOneAccount);

    one.push_back(MakeAccount("d", "e", "f", true, 587, "g", "h"));
    const QByteArray two = StoreAccountList(one);
    QByteArray expected = kOneAccount;
    // The first byte holds the count, so adding the second account raises it to 2 and appends that
    // account's bytes.
    expected[0] = 2;
    expected += QByteArray::fromHex("0180" "01000000" "4b020000" "0164" "0165" "0166" "0167" "0168");
    EXPECT_EQ(two, expected);
}

TEST(EmailAccountTest, ListReadsBackWhatWasStored)
{
    EmailAccountList stored;
    // The cases cover a 300-character name, Chinese text, ports 65535 and 0, and a blank inside
    // the password.
    stored.push_back(MakeAccount(QString(300, 'n'), "me@here.cn", "smtp.here.cn", true, 65535, "登录", "pass word"));
    stored.push_back(MakeAccount("邮件", "you@there.cn", "127.0.0.1", false, 0));
    EmailAccountList loaded;
    ASSERT_TRUE(LoadAccountList(StoreAccountList(stored), loaded));
    ASSERT_EQ(loaded.size(), stored.size());
    for (size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(loaded[i]->m_bAuthenticate, stored[i]->m_bAuthenticate);
        EXPECT_EQ(loaded[i]->m_nPort, stored[i]->m_nPort);
        EXPECT_EQ(loaded[i]->m_strName, stored[i]->m_strName);
        EXPECT_EQ(loaded[i]->m_strAddress, stored[i]->m_strAddress);
        EXPECT_EQ(loaded[i]->m_strServer, stored[i]->m_strServer);
        EXPECT_EQ(loaded[i]->m_strLogin, stored[i]->m_strLogin);
        EXPECT_EQ(loaded[i]->m_strPassword, stored[i]->m_strPassword);
    }
}

TEST(EmailAccountTest, DamagedListsLoadAsNothing)
{
    QByteArray wrongClass = kOneAccount;
    wrongClass.replace("EmailAccount", "EmailAccounX");
    // Two accounts whose second tag points back at the first object (index 2).
    QByteArray repeated = kOneAccount + QByteArray::fromHex("0200");
    repeated[0] = 2;
    const QByteArray cases[] = {
        kOneAccount.left(35), wrongClass, repeated, QByteArray::fromHex("0100" "0000"),
        QByteArray::fromHex("ffff" "ffffffff"), QByteArray::fromHex("01"),
    };
    for (const QByteArray& bytes : cases) {
        EmailAccountList accounts;
        // The list starts with one account so the test can see that a failed load clears it.
        accounts.push_back(MakeAccount("x", "y", "z"));
        EXPECT_FALSE(LoadAccountList(bytes, accounts)) << bytes.toHex().toStdString();
        EXPECT_TRUE(accounts.empty());
    }
}

TEST(EmailAccountTest, ProfileKeepsTheListForTheUserAlone)
{
    EmailAccountList accounts;
    EXPECT_TRUE(LoadStoredAccounts(accounts));
    EXPECT_TRUE(accounts.empty());

    accounts.push_back(MakeAccount("a", "b", "c"));
    ASSERT_TRUE(SaveStoredAccounts(accounts));
    EXPECT_EQ(GetProfileBinary("Email Settings", "Accounts"), kOneAccount);
    struct stat status {};
    ASSERT_EQ(stat(RegistryStore::FilePath(RegHive::CurrentUser).toLocal8Bit().constData(), &status), 0);
    // The store file must grant no permission bits to group or others.
    EXPECT_EQ(status.st_mode & 077, 0u);

    // Allowing a password without TLS leaves the stored list as it was.
    SetAllowsPlainLogin(*accounts[0], true);
    // Changing the plain-login setting leaves the stored bytes unchanged.
    EXPECT_EQ(GetProfileBinary("Email Settings", "Accounts"), kOneAccount);
    EmailAccountList loaded;
    ASSERT_TRUE(LoadStoredAccounts(loaded));
    ASSERT_EQ(loaded.size(), 1u);
    // Renamed from "a" to "A", the loaded copy still finds the setting, since accounts match
    // without regard to case. Clearing it through that copy then clears it for the original too.
    loaded[0]->m_strName = "A";
    EXPECT_TRUE(AllowsPlainLogin(*loaded[0]));
    SetAllowsPlainLogin(*loaded[0], false);
    EXPECT_FALSE(AllowsPlainLogin(*accounts[0]));

    // A 20-byte prefix of the stored list fails to load and leaves the list empty.
    ASSERT_TRUE(WriteProfileBinary("Email Settings", "Accounts", kOneAccount.left(20)));
    EXPECT_FALSE(LoadStoredAccounts(loaded));
    EXPECT_TRUE(loaded.empty());
}

TEST(EmailAccountTest, NameAndAddressIdentifyAnAccountWhateverTheirCase)
{
    const auto account = MakeAccount("Home", "Me@Here.CN", "smtp");
    EXPECT_TRUE(IsSameAccount(*account, "hOME", "me@here.cn"));
    EXPECT_FALSE(IsSameAccount(*account, "Home", "me@there.cn"));
    EXPECT_FALSE(IsSameAccount(*account, "Work", "Me@Here.CN"));
}

} // namespace

/*
 * Checks that a password stored for a service and account is found again by Lookup, replaced by a
 * later Store, not found for another account, and gone after Clear.
 */
#include "platform/secrets/SecretStore.h"

#include "support/PrivateSecretService.h"

#include <gtest/gtest.h>

namespace {

TEST(SecretStoreTest, PasswordsAreStoredFoundReplacedAndCleared)
{
    lxtest::PrivateSecretService service(&CSecretStore::IsAvailable);
    // The test stops here, printing the service's error text, when the private service is not
    // running.
    ASSERT_TRUE(service.IsRunning()) << service.Error().toStdString();
    const QString account = QStringLiteral("Work <me@work.cn>");
    EXPECT_EQ(CSecretStore::Lookup("smtp", account), std::nullopt);

    // The first password holds non-ASCII text. Each pass must see its own password, so the second
    // Store replaces the first.
    const QString passwords[] = {QStringLiteral("first 密码"), QStringLiteral("second")};
    for (const QString& password : passwords) {
        ASSERT_TRUE(CSecretStore::Store("Mail account Work", "smtp", account, password));
        EXPECT_EQ(CSecretStore::Lookup("smtp", account), password);
    }
    // Lookup matches on the account as well as on the service name.
    EXPECT_EQ(CSecretStore::Lookup("smtp", "Home <me@home.cn>"), std::nullopt) << "only the account's own";
    EXPECT_TRUE(CSecretStore::Clear("smtp", account));
    EXPECT_EQ(CSecretStore::Lookup("smtp", account), std::nullopt);
}

} // namespace

/*
 * Stores the user's SMTP accounts in the profile as one archived binary value and routes passwords
 * through the desktop's secret store when it is available. Saving writes copies in which each
 * password the store accepted is cleared; loading refills empty password fields by looking each
 * account up under the same key. That key is the case-folded name and address, so a renamed
 * account no longer finds its stored password or its plain-login flag.
 */
#include "mail/EmailAccount.h"

#include "platform/framework/core/Archive.h"
#include "platform/framework/core/Profile.h"
#include "platform/registry/RegistryStore.h"
#include "platform/secrets/SecretStore.h"

namespace {

const QString kSection = QStringLiteral("Email Settings");
const QString kAccountsEntry = QStringLiteral("Accounts");
const QString kPlainLoginSection = QStringLiteral("Email Settings\\Plain Login");
const QString kSecretService = QStringLiteral("smtp");

// The account's identity as the dialog sees it: name and address without regard to case.
QString AccountKey(const EmailAccount& account)
{
    return account.m_strName.toCaseFolded() + QStringLiteral(" <") + account.m_strAddress.toCaseFolded()
        + QLatin1Char('>');
}

// Copies of the accounts as the profile keeps them: without each password the secret
// service took.
EmailAccountList WithoutKeptPasswords(const EmailAccountList& accounts)
{
    const bool service = PasswordsGoToSecretService();
    EmailAccountList stored;
    for (const auto& account : accounts) {
        auto copy = std::make_unique<EmailAccount>(*account);
        // An empty password clears any stored secret. A non-empty one is removed from the copy
        // only when Store succeeds; otherwise it stays in the profile.
        if (service && account->m_strPassword.isEmpty())
            CSecretStore::Clear(kSecretService, AccountKey(*account));
        else if (service
                 && CSecretStore::Store(QStringLiteral("Lumrix Viewer: ") + AccountKey(*account), kSecretService,
                                        AccountKey(*account), account->m_strPassword))
            copy->m_strPassword.clear();
        stored.push_back(std::move(copy));
    }
    return stored;
}

} // namespace

IMPLEMENT_SERIAL(EmailAccount, 1)

void EmailAccount::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // Loading reads the same fields in the same order, with the flag and port as DWORDs;
        // changing either side alone breaks every stored list.
        ar << static_cast<DWORD>(m_bAuthenticate) << static_cast<DWORD>(m_nPort) << m_strName
           << m_strAddress << m_strServer << m_strLogin << m_strPassword;
    } else {
        DWORD flag = 0, port = 0;
        ar >> flag >> port >> m_strName >> m_strAddress >> m_strServer >> m_strLogin >> m_strPassword;
        m_bAuthenticate = static_cast<BOOL>(flag);
        m_nPort = port;
    }
}

QByteArray StoreAccountList(const EmailAccountList& accounts)
{
    QByteArray bytes;
    CArchive ar = CArchive::ForStoring(bytes);
    ar.WriteCount(static_cast<DWORD>(accounts.size()));
    for (const auto& account : accounts)
        ar.WriteObject(account.get());
    return bytes;
}

bool LoadAccountList(QByteArrayView bytes, EmailAccountList& accounts)
{
    accounts.clear();
    try {
        CArchive ar = CArchive::ForLoading(bytes);
        // Any read failure throws CArchiveException, which is caught below and leaves an empty
        // list.
        for (DWORD count = ar.ReadCount(); count > 0; --count) {
            EmailAccount* account = ar.ReadObjectAs<EmailAccount>();
            if (!account)
                throw CArchiveException(CArchiveException::badClass);
            // A tag naming an account read before would hand out the same object twice.
            for (const auto& held : accounts) {
                if (held.get() == account)
                    throw CArchiveException(CArchiveException::badIndex);
            }
            // The list owns the account from here on.
            accounts.emplace_back(account);
        }
    } catch (const CArchiveException&) {
        accounts.clear();
        return false;
    }
    return true;
}

bool SaveStoredAccounts(const EmailAccountList& accounts)
{
    return WriteProfileBinary(kSection, kAccountsEntry, StoreAccountList(WithoutKeptPasswords(accounts)));
}

bool LoadStoredAccounts(EmailAccountList& accounts)
{
    accounts.clear();
    const std::optional<QByteArray> bytes = GetProfileBinary(kSection, kAccountsEntry);
    // A missing value is not an error: the list stays empty and the result is true.
    if (bytes && !LoadAccountList(*bytes, accounts))
        return false;
    if (PasswordsGoToSecretService()) {
        for (const auto& account : accounts) {
            // Only empty fields are filled, so a password kept in the profile wins over the store,
            // and one the store lacks stays empty.
            if (account->m_strPassword.isEmpty())
                account->m_strPassword = CSecretStore::Lookup(kSecretService, AccountKey(*account)).value_or(QString());
        }
    }
    return true;
}

bool PasswordsGoToSecretService()
{
    return CSecretStore::IsAvailable();
}

void ForgetStoredPassword(const EmailAccount& account)
{
    if (PasswordsGoToSecretService())
        CSecretStore::Clear(kSecretService, AccountKey(account));
}

bool IsSameAccount(const EmailAccount& account, const QString& name, const QString& address)
{
    return account.m_strName.compare(name, Qt::CaseInsensitive) == 0
        && account.m_strAddress.compare(address, Qt::CaseInsensitive) == 0;
}

bool AllowsPlainLogin(const EmailAccount& account)
{
    return GetProfileInt(kPlainLoginSection, AccountKey(account), 0) != 0;
}

void SetAllowsPlainLogin(const EmailAccount& account, bool allow)
{
    // Disallowing deletes the value rather than writing 0; AllowsPlainLogin reads a missing value
    // as 0.
    if (allow)
        WriteProfileInt(kPlainLoginSection, AccountKey(account), 1);
    else
        RegistryStore::DeleteValue(RegHive::CurrentUser, GetProfileSectionKey(kPlainLoginSection),
                                   AccountKey(account));
}

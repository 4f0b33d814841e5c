#include "mail/EmailAccount.h"

#include "platform/framework/core/Archive.h"
#include "platform/framework/core/Profile.h"
#include "platform/registry/RegistryStore.h"

namespace {

const QString kSection = QStringLiteral("Email Settings");
const QString kAccountsEntry = QStringLiteral("Accounts");
const QString kPlainLoginSection = QStringLiteral("Email Settings\\Plain Login");

QString PlainLoginEntry(const EmailAccount& account)
{
    return account.m_strName.toCaseFolded() + QStringLiteral(" <") + account.m_strAddress.toCaseFolded()
        + QLatin1Char('>');
}

} // namespace

IMPLEMENT_SERIAL(EmailAccount, 1)

void EmailAccount::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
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
        for (DWORD count = ar.ReadCount(); count > 0; --count) {
            EmailAccount* account = ar.ReadObjectAs<EmailAccount>();
            if (!account)
                throw CArchiveException(CArchiveException::badClass);
            // A tag naming an account read before would hand out the same object twice.
            for (const auto& held : accounts) {
                if (held.get() == account)
                    throw CArchiveException(CArchiveException::badIndex);
            }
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
    return WriteProfileBinary(kSection, kAccountsEntry, StoreAccountList(accounts));
}

bool LoadStoredAccounts(EmailAccountList& accounts)
{
    accounts.clear();
    const std::optional<QByteArray> bytes = GetProfileBinary(kSection, kAccountsEntry);
    return !bytes || LoadAccountList(*bytes, accounts);
}

bool IsSameAccount(const EmailAccount& account, const QString& name, const QString& address)
{
    return account.m_strName.compare(name, Qt::CaseInsensitive) == 0
        && account.m_strAddress.compare(address, Qt::CaseInsensitive) == 0;
}

bool AllowsPlainLogin(const EmailAccount& account)
{
    return GetProfileInt(kPlainLoginSection, PlainLoginEntry(account), 0) != 0;
}

void SetAllowsPlainLogin(const EmailAccount& account, bool allow)
{
    if (allow)
        WriteProfileInt(kPlainLoginSection, PlainLoginEntry(account), 1);
    else
        RegistryStore::DeleteValue(RegHive::CurrentUser, GetProfileSectionKey(kPlainLoginSection),
                                   PlainLoginEntry(account));
}

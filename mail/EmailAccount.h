#pragma once

#include "platform/framework/core/Object.h"

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <vector>

// One SMTP account of the user, stored with the framework's archive (schema 1).
class EmailAccount : public CObject {
    DECLARE_SERIAL(EmailAccount)
public:
    void Serialize(CArchive& ar) override;

    BOOL m_bAuthenticate = FALSE;
    UINT m_nPort = 25;
    QString m_strName;
    QString m_strAddress;
    QString m_strServer;
    QString m_strLogin;
    QString m_strPassword;
};

using EmailAccountList = std::vector<std::unique_ptr<EmailAccount>>;

// The list as the framework's object-list serialisation writes it: a count, then each
// account with its class tag.
QByteArray StoreAccountList(const EmailAccountList& accounts);
// false (and an empty list) when the bytes do not hold such a list.
bool LoadAccountList(QByteArrayView bytes, EmailAccountList& accounts);

// The list in the profile ("Email Settings" / "Accounts"). Where the desktop's secret service
// runs, the passwords are kept there and the stored list holds empty password fields; a
// password the service does not take stays in the list, as it does without a service.
// Loading gives false when a stored value cannot be read; a missing value is an empty list.
bool SaveStoredAccounts(const EmailAccountList& accounts);
bool LoadStoredAccounts(EmailAccountList& accounts);

// True when passwords go to the desktop's secret service rather than the profile.
bool PasswordsGoToSecretService();
// Removes the account's password from the secret service (when the account goes or is renamed).
void ForgetStoredPassword(const EmailAccount& account);

// The account's name and address, compared without regard to case, identify it.
bool IsSameAccount(const EmailAccount& account, const QString& name, const QString& address);

// Whether the account may send its password over a connection without TLS to another
// machine. Kept apart from "Accounts", whose layout stays as it is.
bool AllowsPlainLogin(const EmailAccount& account);
void SetAllowsPlainLogin(const EmailAccount& account, bool allow);

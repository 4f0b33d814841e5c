#pragma once

#include <QString>

#include <optional>

// Passwords kept by the desktop's secret service (the freedesktop Secret Service on the
// session bus, through libsecret), each found again by the service and the account it
// belongs to. Calls block briefly on the bus.
class CSecretStore {
public:
    // True when a session bus is there and a secret service runs on it.
    static bool IsAvailable();

    // Stores the password in the default collection, replacing the one stored before.
    static bool Store(const QString& label, const QString& service, const QString& account,
                      const QString& password);
    // The stored password; nothing when none is stored or the service cannot be asked.
    static std::optional<QString> Lookup(const QString& service, const QString& account);
    static bool Clear(const QString& service, const QString& account);
};

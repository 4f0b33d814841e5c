/*
 * Stores, finds and clears passwords in the freedesktop Secret Service through libsecret's
 * blocking calls. Each item is keyed by a fixed application attribute plus the caller's service
 * and account. MakeAttributes builds the table that every call passes with the shared schema, and
 * Succeeded turns each GError into a plain result while freeing it. IsAvailable asks the session
 * bus whether the service's name has an owner, so callers can check before the other calls block.
 */
#include "platform/secrets/SecretStore.h"

#include <libsecret/secret.h>

#include <memory>

namespace {

// Limits the NameHasOwner call to five seconds.
constexpr int kBusTimeoutMs = 5000;
const char* const kSecretServiceName = "org.freedesktop.secrets";

// The attributes by which the program's passwords are stored and found.
const SecretSchema* PasswordSchema()
{
    // Built once on first use and kept for the program's lifetime; every call shares it.
    static SecretSchema* const schema =
        secret_schema_new("org.lumrix.viewer.Password", SECRET_SCHEMA_NONE, "application",
                          SECRET_SCHEMA_ATTRIBUTE_STRING, "service", SECRET_SCHEMA_ATTRIBUTE_STRING, "account",
                          SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr);
    return schema;
}

struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;

Attributes MakeAttributes(const QString& service, const QString& account)
{
    // The table frees its keys and values with g_free, so every insert must hand it g_strdup
    // copies.
    Attributes attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    const auto insert = [&attributes](const char* name, const QString& value) {
        // The QByteArray from toUtf8 lives until the end of this statement, long enough for
        // g_strdup to copy it.
        g_hash_table_insert(attributes.get(), g_strdup(name), g_strdup(value.toUtf8().constData()));
    };
    // Every call uses the same value here, which keeps the program's items apart from other
    // programs' items with the same service and account.
    insert("application", QStringLiteral("lumrixviewer"));
    insert("service", service);
    insert("account", account);
    return attributes;
}

// True when the call succeeded; a failure's error is dropped, the caller only needs to know.
bool Succeeded(GError* error)
{
    const bool ok = error == nullptr;
    g_clear_error(&error);
    return ok;
}

} // namespace

bool CSecretStore::IsAvailable()
{
    // Without a session bus GLib would try to launch one; then there is simply no service.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    GError* error = nullptr;
    // On failure the bus is null and error is set, so Succeeded reports false.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus)
        return Succeeded(error);
    // The bus is shared with libsecret; a bus that goes away must not end the program.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", kSecretServiceName), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs,
        nullptr, &error);
    g_object_unref(bus);
    if (!reply)
        return Succeeded(error);
    gboolean owned = FALSE;
    // The reply was checked against type "(b)", so it holds exactly one boolean.
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned != FALSE;
}

bool CSecretStore::Store(const QString& label, const QString& service, const QString& account,
                         const QString& password)
{
    GError* error = nullptr;
    const Attributes attributes = MakeAttributes(service, account);
    secret_password_storev_sync(PasswordSchema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                label.toUtf8().constData(), password.toUtf8().constData(), nullptr, &error);
    return Succeeded(error);
}

std::optional<QString> CSecretStore::Lookup(const QString& service, const QString& account)
{
    GError* error = nullptr;
    const Attributes attributes = MakeAttributes(service, account);
    gchar* password = secret_password_lookupv_sync(PasswordSchema(), attributes.get(), nullptr, &error);
    // A lookup that finds nothing returns null without an error; both that case and a failure give
    // nullopt.
    if (!Succeeded(error) || !password)
        return std::nullopt;
    const QString text = QString::fromUtf8(password);
    secret_password_free(password);
    return text;
}

bool CSecretStore::Clear(const QString& service, const QString& account)
{
    GError* error = nullptr;
    const Attributes attributes = MakeAttributes(service, account);
    // The call's result, whether anything was removed, is ignored, so Clear is true even when no
    // password was stored.
    secret_password_clearv_sync(PasswordSchema(), attributes.get(), nullptr, &error);
    return Succeeded(error);
}

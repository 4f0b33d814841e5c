/*
 * Reads and writes profile values in the registry store's current-user hive, each under its
 * section's key. A reader returns the caller's default, or nothing, when the value is missing or
 * has another type.
 */
#include "platform/framework/core/Profile.h"

#include "platform/registry/RegistryStore.h"

QString GetProfileSectionKey(const QString& section)
{
    // The section is appended to a fixed prefix, so section "Window" gives a key ending in
    // "\\Window".
    return QStringLiteral("Software\\Lumrix Viewer\\") + section;
}

UINT GetProfileInt(const QString& section, const QString& entry, int nDefault)
{
    const auto value = RegistryStore::QueryValue(RegHive::CurrentUser, GetProfileSectionKey(section), entry);
    // ToDword gives nothing for a value that is not a DWORD, so a missing value and a wrong type
    // both fall to the default.
    const auto dword = value ? value->ToDword() : std::nullopt;
    // The default is cast to UINT as well, so a default of -1 returns 4294967295, the same as a
    // stored -1.
    return dword ? *dword : static_cast<UINT>(nDefault);
}

bool WriteProfileInt(const QString& section, const QString& entry, int nValue)
{
    // Negative numbers are stored in two's complement: -2 is written as 0xFFFFFFFE.
    return RegistryStore::SetValue(RegHive::CurrentUser, GetProfileSectionKey(section), entry,
                                   RegValue::FromDword(static_cast<DWORD>(nValue)));
}

QString GetProfileString(const QString& section, const QString& entry, const QString& strDefault)
{
    const auto value = RegistryStore::QueryValue(RegHive::CurrentUser, GetProfileSectionKey(section), entry);
    const auto text = value ? value->ToString() : std::nullopt;
    return text ? *text : strDefault;
}

bool WriteProfileString(const QString& section, const QString& entry, const QString& value)
{
    return RegistryStore::SetValue(RegHive::CurrentUser, GetProfileSectionKey(section), entry,
                                   RegValue::FromString(value));
}

std::optional<QByteArray> GetProfileBinary(const QString& section, const QString& entry)
{
    const auto value = RegistryStore::QueryValue(RegHive::CurrentUser, GetProfileSectionKey(section), entry);
    // Only REG_BINARY counts, so a string stored under the same entry reads as nothing.
    if (!value || value->type != REG_BINARY)
        return std::nullopt;
    return value->data;
}

bool WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& data)
{
    return RegistryStore::SetValue(RegHive::CurrentUser, GetProfileSectionKey(section), entry,
                                   RegValue::FromBinary(data));
}

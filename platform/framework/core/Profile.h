#pragma once
// The application's profile: settings kept in the registry store under
// HKEY_CURRENT_USER\Software\Lumrix Viewer\<section> (the program's registry key has no
// company part). Integers are DWORD values, texts string values, records binary values.
// Thread-safe; every write goes to the store file at once.

#include "platform/wintypes/WinTypes.h"

#include <QByteArray>
#include <QString>

#include <optional>

// "Software\\Lumrix Viewer\\<section>": the registry key that holds a section.
QString GetProfileSectionKey(const QString& section);

// The stored DWORD (negative numbers come back as their two's complement), or nDefault when
// the value is missing or not a DWORD.
UINT GetProfileInt(const QString& section, const QString& entry, int nDefault);
bool WriteProfileInt(const QString& section, const QString& entry, int nValue);

// The stored text, or strDefault when the value is missing or not a string.
QString GetProfileString(const QString& section, const QString& entry, const QString& strDefault = QString());
bool WriteProfileString(const QString& section, const QString& entry, const QString& value);

// The stored bytes, or nothing when the value is missing or not binary.
std::optional<QByteArray> GetProfileBinary(const QString& section, const QString& entry);
bool WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& data);

/*
 * Keeps one process-wide table from class name to runtime class. Each IMPLEMENT_SERIAL
 * registration object adds its class to it during static initialisation, and FromName looks names
 * up when an archive reads. Both paths take the table's mutex.
 */
#include "platform/framework/core/Object.h"

#include <map>
#include <mutex>
#include <string>

namespace {

struct ClassTable {
    std::mutex mutex;
    // The transparent std::less<> lets find take a string_view without building a std::string.
    std::map<std::string, const CRuntimeClass*, std::less<>> byName;
};

// Built on first use, so registrations from any translation unit's static initialisers work.
ClassTable& Classes()
{
    static ClassTable table;
    return table;
}

} // namespace

const CRuntimeClass* CRuntimeClass::FromName(std::string_view name)
{
    ClassTable& table = Classes();
    std::lock_guard lock(table.mutex);
    const auto it = table.byName.find(name);
    return it == table.byName.end() ? nullptr : it->second;
}

CRuntimeClassRegistration::CRuntimeClassRegistration(const CRuntimeClass* runtimeClass)
{
    ClassTable& table = Classes();
    std::lock_guard lock(table.mutex);
    // A second registration under the same name replaces the first.
    table.byName[runtimeClass->m_lpszClassName] = runtimeClass;
}

// The base class has no fields, so it writes and reads nothing.
void CObject::Serialize(CArchive&)
{
}

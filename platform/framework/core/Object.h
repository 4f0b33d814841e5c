#pragma once
// Objects that the archive can write with their class and create again from the class name
// when reading (stored lists of records, such as the mail accounts).
//
// A serialisable class derives from CObject, puts DECLARE_SERIAL(ClassName) in its body and
// IMPLEMENT_SERIAL(ClassName, schema) in its .cpp; the latter registers the class by name.
// It needs a default constructor and overrides Serialize:
//
//     class EmailAccount : public CObject {
//         DECLARE_SERIAL(EmailAccount)
//     public:
//         void Serialize(CArchive& ar) override;
//     };
//     IMPLEMENT_SERIAL(EmailAccount, 1)

#include "platform/wintypes/WinTypes.h"

#include <string_view>

class CArchive;
class CObject;

struct CRuntimeClass {
    const char* m_lpszClassName;
    UINT m_wSchema;
    CObject* (*m_pfnCreateObject)();

    CObject* CreateObject() const { return m_pfnCreateObject(); }
    // The class registered under this exact name; null when there is none.
    static const CRuntimeClass* FromName(std::string_view name);
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const = 0;
    // Writes the object's fields when `ar` is storing, reads them when it is loading.
    virtual void Serialize(CArchive& ar);
};

// Adds a class to the by-name table at static initialisation; used by IMPLEMENT_SERIAL.
struct CRuntimeClassRegistration {
    explicit CRuntimeClassRegistration(const CRuntimeClass* runtimeClass);
};

// Leaves the class body in public access, like the declarations it adds.
#define DECLARE_SERIAL(class_name)                                      \
public:                                                                 \
    static const CRuntimeClass class##class_name;                       \
    static CObject* CreateObject();                                     \
    const CRuntimeClass* GetRuntimeClass() const override;

#define IMPLEMENT_SERIAL(class_name, schema)                                                       \
    CObject* class_name::CreateObject() { return new class_name; }                                 \
    const CRuntimeClass class_name::class##class_name{#class_name, schema, &class_name::CreateObject}; \
    const CRuntimeClass* class_name::GetRuntimeClass() const { return &class##class_name; }        \
    static const CRuntimeClassRegistration s_registration##class_name(&class_name::class##class_name);

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#pragma once
// The binary archive over a memory buffer, writing and reading the same bytes as the classic
// framework archive, so stored records keep their layout:
//   - integers and floats little-endian, at their own width (no 64-bit types, no bool);
//   - strings as a length prefix and the bytes (UTF-8, the system code page here): length
//     below 255 one byte; below 65534 0xFF and a 16-bit length; else 0xFF, 0xFFFF and a 32-bit
//     length. On reading, 0xFF 0xFFFE announces a UTF-16LE string whose length follows in
//     the same form;
//   - element counts: 16-bit below 65535, else 0xFFFF and a 32-bit count;
//   - objects with class tags: null as 0; a class seen for the first time as 0xFFFF, 16-bit
//     schema, 16-bit name length and the name; a class seen before as 0x8000 | its index;
//     an object written before as its index. Classes and objects share one index sequence
//     starting at 1 (0x7FFF and a 32-bit tag once the index passes 0x7FFE).
//
// Reading never goes past the end and never allocates more than the bytes that remain: a
// length or count larger than the rest of the data throws CArchiveException(endOfFile).
// Each element of a count takes at least one byte, so a count is checked the same way.
//
//     QByteArray bytes;
//     CArchive out = CArchive::ForStoring(bytes);
//     record.Serialize(out);                       // bytes now hold the record
//     CArchive in = CArchive::ForLoading(bytes);
//     try { record.Serialize(in); } catch (const CArchiveException&) { ... }

#include "platform/framework/core/Object.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstring>
#include <exception>
#include <type_traits>
#include <unordered_map>
#include <vector>

class CArchiveException : public std::exception {
public:
    enum Cause { none, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };

    explicit CArchiveException(Cause cause) : m_cause(cause) {}
    const char* what() const noexcept override;

    Cause m_cause;
};

template <class T>
concept ArchiveScalar = (std::is_integral_v<T> && !std::is_same_v<T, bool> && sizeof(T) <= 4)
                        || std::is_same_v<T, float> || std::is_same_v<T, double>;

class CArchive {
public:
    enum Mode { store = 0, load = 1 };

    // Appends everything written to `buffer`, which must outlive the archive.
    static CArchive ForStoring(QByteArray& buffer) { return CArchive(&buffer, {}); }
    // Reads `data` from its start; the bytes must outlive the archive.
    static CArchive ForLoading(QByteArrayView data) { return CArchive(nullptr, data); }

    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsStoring() const { return m_out != nullptr; }
    // Bytes not read yet (loading).
    qsizetype BytesLeft() const { return m_in.size() - m_pos; }

    template <ArchiveScalar T>
    CArchive& operator<<(T value)
    {
        char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        Write(bytes, sizeof(T));   // the platform is little-endian, as the format
        return *this;
    }
    template <ArchiveScalar T>
    CArchive& operator>>(T& value)
    {
        char bytes[sizeof(T)];
        ReadExactly(bytes, sizeof(T));
        std::memcpy(&value, bytes, sizeof(T));
        return *this;
    }
    CArchive& operator<<(const QString& text);
    CArchive& operator>>(QString& text);

    // Raw bytes. Read returns how many it could read (fewer at the end), as a file would.
    void Write(const void* data, qsizetype size);
    qsizetype Read(void* data, qsizetype size);

    void WriteCount(DWORD count);
    DWORD ReadCount();

    // Writes the object with its class tag (null allowed).
    void WriteObject(const CObject* object);
    // Reads an object written by WriteObject, creating it from its registered class. A new
    // object belongs to the caller; a back-reference returns the pointer returned earlier.
    // Throws badClass for an unknown class or a name of 64 bytes or more, badSchema when the
    // stored schema differs from the class's, badIndex for a tag that names nothing read.
    // When the object's Serialize throws, the object is deleted and the exception passes on.
    CObject* ReadObject();
    // ReadObject, then the object must be a T (or null): otherwise it is deleted and badClass
    // is thrown.
    template <class T>
    T* ReadObjectAs()
    {
        CObject* object = ReadObject();
        if (!object)
            return nullptr;
        if (T* typed = dynamic_cast<T*>(object))
            return typed;
        ForgetObject(object);
        delete object;
        throw CArchiveException(CArchiveException::badClass);
    }

    void WriteClass(const CRuntimeClass* runtimeClass);
    // Reads a class tag; for an object tag sets *objectTag and returns null (badIndex when
    // objectTag is null).
    const CRuntimeClass* ReadClass(DWORD* objectTag = nullptr);

private:
    CArchive(QByteArray* out, QByteArrayView in) : m_out(out), m_in(in) {}

    void ReadExactly(void* data, qsizetype size);
    void WriteTag(DWORD index, bool isClass);
    void ForgetObject(const CObject* object);

    QByteArray* m_out;
    QByteArrayView m_in;
    qsizetype m_pos = 0;

    // Storing: index of each class and object written. Loading: what each index names.
    struct Loaded {
        const CRuntimeClass* runtimeClass = nullptr;
        CObject* object = nullptr;
    };
    std::unordered_map<const void*, DWORD> m_storeMap;
    std::vector<Loaded> m_loadArray{Loaded{}};
    DWORD m_nextIndex = 1;
};

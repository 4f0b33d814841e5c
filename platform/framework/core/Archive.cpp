/*
 * Encodes and decodes the archive format over a QByteArray that is appended to, or over a
 * read-only view with a cursor (m_pos). Scalars, strings and counts go through Write and
 * ReadExactly. Objects go through tags, where classes and objects draw from one index sequence:
 * m_storeMap maps each written pointer to its index, and m_loadArray holds what each index names,
 * starting with an empty entry at 0. Loading stays in step only when it reads classes and objects
 * in the order storing wrote them, since each new class and each new object takes the next index
 * on both sides.
 */
#include "platform/framework/core/Archive.h"

#include <string>

namespace {

constexpr WORD kNullTag = 0;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
constexpr WORD kBigObjectTag = 0x7FFF;
constexpr DWORD kBigClassTag = 0x80000000;
// Class names of 64 bytes or more are refused on reading, as by the classic reader.
constexpr WORD kMaxClassName = 64;

} // namespace

const char* CArchiveException::what() const noexcept
{
    switch (m_cause) {
    case readOnly: return "archive: write to a loading archive";
    case endOfFile: return "archive: end of data";
    case writeOnly: return "archive: read from a storing archive";
    case badIndex: return "archive: bad object or class index";
    case badClass: return "archive: unknown or unexpected class";
    case badSchema: return "archive: schema differs from the class's";
    default: return "archive: error";
    }
}

void CArchive::Write(const void* data, qsizetype size)
{
    if (!m_out)
        throw CArchiveException(CArchiveException::readOnly);
    m_out->append(static_cast<const char*>(data), size);
}

qsizetype CArchive::Read(void* data, qsizetype size)
{
    if (m_out)
        throw CArchiveException(CArchiveException::writeOnly);
    // Clamps to what remains, so a short read returns fewer bytes instead of throwing; ReadExactly
    // checks first for callers that need every byte.
    const qsizetype n = std::min(size, BytesLeft());
    if (n > 0)
        std::memcpy(data, m_in.data() + m_pos, static_cast<size_t>(n));
    m_pos += n;
    return n;
}

void CArchive::ReadExactly(void* data, qsizetype size)
{
    if (m_out)
        throw CArchiveException(CArchiveException::writeOnly);
    if (size > BytesLeft())
        throw CArchiveException(CArchiveException::endOfFile);
    Read(data, size);
}

CArchive& CArchive::operator<<(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    const auto length = static_cast<DWORD>(bytes.size());
    // Example: 300 bytes give FF 2C 01 and then the bytes. Lengths from 0xFFFE up take the 32-bit
    // form, because a reader takes 0xFFFE as the UTF-16 marker and 0xFFFF as the escape to 32
    // bits.
    if (length < 255) {
        *this << static_cast<BYTE>(length);
    } else if (length < 0xFFFE) {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(length);
    } else {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << length;
    }
    Write(bytes.constData(), bytes.size());
    return *this;
}

CArchive& CArchive::operator>>(QString& text)
{
    // Returns the length that follows a prefix; sets `wide` on the UTF-16 marker.
    auto readLength = [this](bool& wide) -> DWORD {
        BYTE b = 0;
        *this >> b;
        if (b < 0xFF)
            return b;
        WORD w = 0;
        *this >> w;
        // FF FF FE marks UTF-16LE; its length then follows in the same byte, 16-bit or 32-bit
        // form.
        if (w == 0xFFFE && !wide) {
            wide = true;
            *this >> b;
            if (b < 0xFF)
                return b;
            *this >> w;
        }
        if (w < 0xFFFF)
            return w;
        DWORD d = 0;
        *this >> d;
        return d;
    };
    bool wide = false;
    const DWORD length = readLength(wide);
    const qsizetype bytes = static_cast<qsizetype>(length) * (wide ? 2 : 1);
    // Checked before the string is resized, so a corrupt length cannot allocate more than the
    // remaining bytes; a UTF-16 length counts two bytes per unit.
    if (bytes > BytesLeft())
        throw CArchiveException(CArchiveException::endOfFile);
    const char* data = m_in.data() + m_pos;
    m_pos += bytes;
    if (wide) {
        text.resize(length);
        // The bytes go unchanged into the QString's UTF-16 storage, which on this little-endian
        // platform has the UTF-16LE layout.
        std::memcpy(text.data(), data, static_cast<size_t>(bytes));
    } else {
        text = QString::fromUtf8(data, bytes);
    }
    return *this;
}

void CArchive::WriteCount(DWORD count)
{
    // Example: 65535 is written as FF FF and then the 32-bit count, since 0xFFFF is the escape.
    if (count < 0xFFFF) {
        *this << static_cast<WORD>(count);
    } else {
        *this << static_cast<WORD>(0xFFFF) << count;
    }
}

DWORD CArchive::ReadCount()
{
    WORD w = 0;
    *this >> w;
    DWORD count = w;
    if (w == 0xFFFF)
        *this >> count;
    // Each element takes at least one byte, so a larger count is refused before any caller
    // reserves room for it.
    if (count > static_cast<quint64>(BytesLeft()))
        throw CArchiveException(CArchiveException::endOfFile);
    return count;
}

void CArchive::WriteTag(DWORD index, bool isClass)
{
    // Indices below 0x7FFF fit in 15 bits under the 0x8000 class flag; larger ones write the
    // 0x7FFF escape and a 32-bit tag whose top bit is the class flag.
    if (index < kBigObjectTag) {
        *this << static_cast<WORD>((isClass ? kClassTag : 0) | index);
    } else {
        *this << kBigObjectTag << ((isClass ? kBigClassTag : 0) | index);
    }
}

void CArchive::WriteClass(const CRuntimeClass* runtimeClass)
{
    if (const auto it = m_storeMap.find(runtimeClass); it != m_storeMap.end()) {
        WriteTag(it->second, true);
        return;
    }
    const auto length = static_cast<WORD>(std::strlen(runtimeClass->m_lpszClassName));
    *this << kNewClassTag << static_cast<WORD>(runtimeClass->m_wSchema) << length;
    Write(runtimeClass->m_lpszClassName, length);
    m_storeMap[runtimeClass] = m_nextIndex++;
}

void CArchive::WriteObject(const CObject* object)
{
    if (!object) {
        *this << kNullTag;
        return;
    }
    if (const auto it = m_storeMap.find(object); it != m_storeMap.end()) {
        WriteTag(it->second, false);
        return;
    }
    WriteClass(object->GetRuntimeClass());
    // The object takes its index after its class and before Serialize, so a nested reference back
    // to it is written as a tag; ReadObject pushes in the same order.
    m_storeMap[object] = m_nextIndex++;
    // Serialize serves both directions, so it is not const; storing does not change the object.
    const_cast<CObject*>(object)->Serialize(*this);
}

const CRuntimeClass* CArchive::ReadClass(DWORD* objectTag)
{
    WORD tag = 0;
    *this >> tag;
    DWORD fullTag = 0;
    if (tag == kBigObjectTag)
        *this >> fullTag;
    else
        fullTag = (static_cast<DWORD>(tag & kClassTag) << 16) | (tag & ~kClassTag);

    if (!(fullTag & kBigClassTag)) {
        if (!objectTag)
            throw CArchiveException(CArchiveException::badIndex);
        *objectTag = fullTag;
        return nullptr;
    }

    const CRuntimeClass* runtimeClass = nullptr;
    if (tag == kNewClassTag) {
        WORD schema = 0;
        WORD length = 0;
        *this >> schema >> length;
        if (length >= kMaxClassName)
            throw CArchiveException(CArchiveException::badClass);
        std::string name(length, '\0');
        ReadExactly(name.data(), length);
        runtimeClass = CRuntimeClass::FromName(name);
        if (!runtimeClass)
            throw CArchiveException(CArchiveException::badClass);
        if (runtimeClass->m_wSchema != schema)
            throw CArchiveException(CArchiveException::badSchema);
        // Appending gives the class the next index, the same one WriteClass took when storing.
        m_loadArray.push_back({runtimeClass, nullptr});
    } else {
        const DWORD index = fullTag & ~kBigClassTag;
        // Index 0 and object entries hold no class, so a tag naming them is refused.
        if (index == 0 || index >= m_loadArray.size() || !m_loadArray[index].runtimeClass)
            throw CArchiveException(CArchiveException::badIndex);
        runtimeClass = m_loadArray[index].runtimeClass;
    }
    return runtimeClass;
}

CObject* CArchive::ReadObject()
{
    DWORD objectTag = 0;
    const CRuntimeClass* runtimeClass = ReadClass(&objectTag);
    if (!runtimeClass) {
        if (objectTag == 0)
            return nullptr;
        if (objectTag >= m_loadArray.size() || !m_loadArray[objectTag].object)
            throw CArchiveException(CArchiveException::badIndex);
        return m_loadArray[objectTag].object;
    }
    CObject* object = runtimeClass->CreateObject();
    // Pushed before Serialize so that a back-reference inside the object's own data resolves to
    // it.
    m_loadArray.push_back({nullptr, object});
    try {
        object->Serialize(*this);
    } catch (...) {
        // Clears the entry so that a later back-reference to the deleted object throws badIndex.
        ForgetObject(object);
        delete object;
        throw;
    }
    return object;
}

void CArchive::ForgetObject(const CObject* object)
{
    // Entries are cleared, not removed, so later indices do not shift.
    for (Loaded& entry : m_loadArray) {
        if (entry.object == object)
            entry.object = nullptr;
    }
}

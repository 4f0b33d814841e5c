#include "platform/kit/TiffDirectories.h"

#include "platform/kit/BudgetedCopy.h"

#include <set>

namespace {

// Byte sizes of the TIFF field types, by type number (0 for unknown types).
std::uint64_t FieldTypeSize(unsigned type)
{
    static const BYTE kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8};
    return type < sizeof kSizes ? kSizes[type] : 0;
}

// Reads the copied bytes in the file's byte order.
class Fields {
public:
    Fields(const SparseFileCopy& copy, bool bigEndian) : m_copy(copy), m_big(bigEndian) {}
    std::uint64_t Get(std::uint64_t at, int bytes) const
    {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            const std::uint64_t b = m_copy.Data()[at + std::uint64_t(i)];
            v |= m_big ? b << (8 * (bytes - 1 - i)) : b << (8 * i);
        }
        return v;
    }

private:
    const SparseFileCopy& m_copy;
    bool m_big;
};

// The walk with its budget: every range copied counts against kMaxTiffDirectoryBytes.
class DirectoryWalk {
public:
    DirectoryWalk(FileReader& file, SparseFileCopy& copy, bool big, bool bigEndian)
        : m_copy(file, copy, kMaxTiffDirectoryBytes), m_fields(copy, bigEndian), m_word(big ? 8 : 4),
          m_countBytes(big ? 8 : 2), m_entryBytes(big ? 20 : 12)
    {
    }

    // False on a read error; a range outside the file or the budget ends the walk quietly.
    bool Run(std::uint64_t first)
    {
        std::set<std::uint64_t> seen;
        for (std::uint64_t at = first; at != 0 && int(seen.size()) < kMaxTiffDirectories; ) {
            if (!seen.insert(at).second || !m_copy.Copy(at, m_countBytes))
                return m_copy.Ok();
            const std::uint64_t count = m_fields.Get(at, m_countBytes);
            const std::uint64_t entries = at + m_countBytes;
            if (count > (kMaxTiffDirectoryBytes / m_entryBytes) || !m_copy.Copy(entries, count * m_entryBytes + m_word))
                return m_copy.Ok();
            for (std::uint64_t e = 0; e < count; ++e)
                if (!CopyValue(entries + e * m_entryBytes))
                    return m_copy.Ok();
            at = m_fields.Get(entries + count * m_entryBytes, m_word);
        }
        return m_copy.Ok();
    }

private:
    bool CopyValue(std::uint64_t entry)
    {
        const std::uint64_t count = m_fields.Get(entry + 4, m_word);
        const std::uint64_t unit = FieldTypeSize(unsigned(m_fields.Get(entry + 2, 2)));
        if (unit == 0 || count > kMaxTiffDirectoryBytes / unit || count * unit <= std::uint64_t(m_word))
            return true;
        // A value outside the file or past the budget is left out; the decoder reads zeros there.
        const std::uint64_t offset = m_fields.Get(entry + 4 + m_word, m_word);
        m_copy.Copy(offset, count * unit);
        return m_copy.Ok();
    }

    BudgetedCopy m_copy;
    Fields m_fields;
    const int m_word;
    const int m_countBytes;
    const std::uint64_t m_entryBytes;
};

} // namespace

bool IsTiffHeader(const BYTE* d, std::size_t size)
{
    if (size < 8)
        return false;
    const bool little = d[0] == 'I' && d[1] == 'I' && (d[2] == 42 || d[2] == 43) && d[3] == 0;
    const bool big = d[0] == 'M' && d[1] == 'M' && d[2] == 0 && (d[3] == 42 || d[3] == 43);
    return little || big;
}

bool CopyTiffDirectories(FileReader& file, SparseFileCopy& copy)
{
    if (!copy.Fill(file, 0, std::min<std::size_t>(16, copy.Size())))
        return false;
    const BYTE* d = copy.Data();
    if (!IsTiffHeader(d, copy.Size()))
        return true;
    const bool bigEndian = d[0] == 'M';
    const bool bigTiff = (bigEndian ? d[3] : d[2]) == 43;
    const Fields fields(copy, bigEndian);
    const std::uint64_t first = bigTiff ? (copy.Size() >= 16 ? fields.Get(8, 8) : 0) : fields.Get(4, 4);
    return DirectoryWalk(file, copy, bigTiff, bigEndian).Run(first);
}

#include "platform/kit/Jpeg2000HeaderCopy.h"

#include "platform/kit/BudgetedCopy.h"
#include "platform/kit/codecs/ImageFormatTable.h"

#include <algorithm>

namespace {

// As long as the longer of the two signatures, a JP2 file's.
constexpr std::uint64_t kSignatureBytes = 12;
constexpr std::uint32_t kCodeStreamBox = 0x6A703263;   // "jp2c"
// Boxes the decoder reads before the code stream: signature, file type and header.
constexpr std::uint32_t kReadBoxes[] = {0x6A502020, 0x66747970, 0x6A703268};
constexpr unsigned kSot = 0xFF90, kSod = 0xFF93, kEoc = 0xFFD9, kCom = 0xFF64;

// The walk with its budget: every range copied counts against kMaxJpeg2000HeaderBytes.
class HeaderWalk {
public:
    HeaderWalk(FileReader& file, SparseFileCopy& copy) : m_copy(file, copy, kMaxJpeg2000HeaderBytes) {}

    // False on a read error; a range outside the file or the budget ends the walk quietly.
    bool Run()
    {
        if (!m_copy.Copy(0, std::min(kSignatureBytes, std::uint64_t(m_copy.Target().Size()))))
            return m_copy.Ok();
        if (StartsWithSignature(CXIMAGE_FORMAT_JPC, m_copy.Target().Data(), m_copy.Target().Size()))
            Segments(0);
        else if (const std::uint64_t start = Boxes())
            Segments(start);
        return m_copy.Ok();
    }

private:
    // Where the code stream of a JP2 starts; 0 when the boxes end without one.
    std::uint64_t Boxes()
    {
        for (std::uint64_t at = 0; m_copy.Copy(at, 8);) {
            std::uint64_t size = Get(at, 4), header = 8;
            const std::uint32_t type = std::uint32_t(Get(at + 4, 4));
            if (size == 1) {
                if (!m_copy.Copy(at + 8, 8))
                    return 0;
                size = Get(at + 8, 8), header = 16;
            } else if (size == 0) {
                size = m_copy.Target().Size() - at;
            }
            if (type == kCodeStreamBox)
                return at + header;
            if (size < header || (IsReadBox(type) && !m_copy.Copy(at + header, size - header)))
                return 0;
            at += size;
        }
        return 0;
    }

    // The marker segments from SOC on, up to and with the first start-of-tile segment.
    void Segments(std::uint64_t start)
    {
        if (!m_copy.Copy(start, 2))
            return;
        for (std::uint64_t at = start + 2; m_copy.Copy(at, 4);) {
            const unsigned marker = unsigned(Get(at, 2)), length = unsigned(Get(at + 2, 2));
            if ((marker >> 8) != 0xFF || marker == kSod || marker == kEoc || length < 2)
                return;
            if (marker == kSot) {
                m_copy.Copy(at + 4, 8);
                return;
            }
            // A comment's text is not needed to read the header; zeros stand in for it.
            if (marker != kCom && !m_copy.Copy(at + 4, length - 2u))
                return;
            at += 2 + length;
        }
    }

    static bool IsReadBox(std::uint32_t type)
    {
        for (std::uint32_t read : kReadBoxes)
            if (type == read)
                return true;
        return false;
    }

    std::uint64_t Get(std::uint64_t at, int bytes) const
    {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = v << 8 | m_copy.Target().Data()[at + std::uint64_t(i)];
        return v;
    }

    BudgetedCopy m_copy;
};

} // namespace

bool CopyJpeg2000Header(FileReader& file, SparseFileCopy& copy)
{
    return HeaderWalk(file, copy).Run();
}

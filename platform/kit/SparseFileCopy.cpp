/*
 * Keeps a zero-filled private anonymous mapping as long as the file: Fill reads chosen ranges into
 * it and Put writes bytes already read at its start. Fill and Put both write through m_data, so
 * they rely on a successful Create.
 */
#include "platform/kit/SparseFileCopy.h"

#include <algorithm>
#include <cstring>

#include <sys/mman.h>

SparseFileCopy::~SparseFileCopy()
{
    if (m_data)
        ::munmap(m_data, m_size);
}

bool SparseFileCopy::Create(const FileReader& file)
{
    if (file.Size() == 0 || file.Size() > SIZE_MAX)
        return false;
    const std::size_t size = std::size_t(file.Size());
    // Pages never written are the kernel's shared zero page: reading them costs no memory.
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        return false;
    ::madvise(p, size, MADV_NOHUGEPAGE);
    m_data = static_cast<BYTE*>(p);
    m_size = size;
    return true;
}

bool SparseFileCopy::Fill(FileReader& file, std::uint64_t offset, std::size_t size)
{
    // The check is written as size > m_size - offset so that offset + size can never wrap.
    if (offset > m_size || size > m_size - offset)
        return false;
    return file.ReadAt(offset, size, m_data + offset);
}

void SparseFileCopy::Put(const BYTE* data, std::size_t size)
{
    std::memcpy(m_data, data, std::min(size, m_size));
}

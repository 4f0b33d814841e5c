#pragma once
// A copy of a file as long as the file but holding only the ranges asked for; everywhere
// else it reads as zeros and costs no memory. A dimension probe decodes from it, so that
// decoders see the file's true size (several check their header against it) while only the
// header is read.

#include "platform/kit/FileReader.h"

#include <cstddef>
#include <cstdint>

class SparseFileCopy {
public:
    SparseFileCopy() = default;
    ~SparseFileCopy();
    SparseFileCopy(const SparseFileCopy&) = delete;
    SparseFileCopy& operator=(const SparseFileCopy&) = delete;

    // Reserves the copy for `file`'s size; false when the address space is refused.
    bool Create(const FileReader& file);
    // Copies the file's bytes of [offset, offset + size) into the copy; a range past the end
    // is refused.
    bool Fill(FileReader& file, std::uint64_t offset, std::size_t size);
    // Puts bytes already read at the start of the copy.
    void Put(const BYTE* data, std::size_t size);

    const BYTE* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }

private:
    BYTE* m_data = nullptr;
    std::size_t m_size = 0;
};

#pragma once
// Ranges of a file copied into its sparse copy under a budget of bytes, for the walks that copy
// a file's headers for a dimension probe: a range outside the file or past the budget is
// refused without being read, and a failed read ends every copy after it.

#include "platform/kit/FileReader.h"
#include "platform/kit/SparseFileCopy.h"

class BudgetedCopy {
public:
    BudgetedCopy(FileReader& file, SparseFileCopy& copy, std::size_t budget)
        : m_file(file), m_copy(copy), m_budget(budget)
    {
    }

    // Copies [offset, offset + size); false when refused or when the read failed.
    bool Copy(std::uint64_t offset, std::uint64_t size);
    // False once a read failed or was cancelled (the reason is in the file's Error()).
    bool Ok() const { return m_ok; }
    const SparseFileCopy& Target() const { return m_copy; }

private:
    FileReader& m_file;
    SparseFileCopy& m_copy;
    std::size_t m_budget;
    bool m_ok = true;
};

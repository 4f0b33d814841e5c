/*
 * The range checks never form offset + size, the budget is spent before the read, and a failed
 * read sticks.
 */
#include "platform/kit/BudgetedCopy.h"

bool BudgetedCopy::Copy(std::uint64_t offset, std::uint64_t size)
{
    if (!m_ok || offset > m_copy.Size() || size > m_copy.Size() - offset || size > m_budget)
        return false;
    m_budget -= std::size_t(size);
    m_ok = m_copy.Fill(m_file, offset, std::size_t(size));
    return m_ok;
}

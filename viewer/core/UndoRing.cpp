/*
 * Undo and redo share one fixed array split at m_index: Push makes room and wipes the redo side,
 * and Undo and Redo swap the caller's picture across the split.
 */
#include "viewer/core/UndoRing.h"

#include <algorithm>

bool CUndoRing::Push(const PictureSnapshot& before)
{
    if (m_index > kSteps - 1) {
        std::move(m_steps.begin() + 1, m_steps.end(), m_steps.begin());
        m_steps[kSteps - 1] = {};
        m_index = kSteps - 1;
    }
    for (int i = m_index; i < kSteps; ++i)
        m_steps[i] = {};
    // The redo steps are wiped even when nothing is kept.
    if (!before.image)
        return false;
    m_steps[m_index++] = before;
    return true;
}

void CUndoRing::Undo(PictureSnapshot& current)
{
    if (!CanUndo())
        return;
    --m_index;
    std::swap(current, m_steps[m_index]);
}

void CUndoRing::Redo(PictureSnapshot& current)
{
    if (!CanRedo())
        return;
    std::swap(current, m_steps[m_index]);
    ++m_index;
}

void CUndoRing::Clear()
{
    m_steps = {};
    m_index = 0;
}

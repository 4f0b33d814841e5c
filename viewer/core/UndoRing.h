#pragma once
// The editor's sixteen undo steps with redo. Steps below the index are the pictures before
// each of the last changes, oldest first; steps from the index up, to the first empty one,
// are the pictures to redo.

#include "imaging/ImageEx.h"

#include <array>
#include <cstdint>
#include <memory>

// A picture of the editor and the number of its state: snapshots with the same number show
// the same picture, so "changed since saved" is a comparison of numbers.
struct PictureSnapshot {
    std::shared_ptr<CImageEx> image;
    std::uint64_t state = 0;
};

class CUndoRing {
public:
    static constexpr int kSteps = 16;

    // Makes room (the oldest step goes when all are used) and drops the redo steps; then
    // keeps `before` as the newest step unless it is empty. True when it was kept.
    bool Push(const PictureSnapshot& before);
    // The newest step comes back into `current`, which goes to the redo side.
    void Undo(PictureSnapshot& current);
    void Redo(PictureSnapshot& current);
    void Clear();

    int Index() const { return m_index; }
    bool CanUndo() const { return m_index > 0; }
    bool CanRedo() const { return m_index < kSteps && m_steps[m_index].image != nullptr; }

private:
    std::array<PictureSnapshot, kSteps> m_steps;
    int m_index = 0;
};

#pragma once
// Octree colour quantizer: every pixel's colour goes down a tree that splits on one bit of
// red, green and blue per level (colorBits levels); whenever there are more leaves than
// colours wanted, the deepest node added last folds its children into one leaf. The leaves'
// mean colours make the palette.

#include "platform/kit/CxImage.h"

#include <cstdint>
#include <vector>

class CQuantizer {
public:
    // maxColors 1..256; colorBits 1..8 (bits of each channel that tell colours apart).
    CQuantizer(UINT maxColors, UINT colorBits);

    // Adds every pixel of the picture (through its palette when it has one). False when it
    // has no pixels or its cancel byte was set.
    bool ProcessImage(const CxImage& image);
    void AddColor(BYTE r, BYTE g, BYTE b);

    UINT GetColorCount() const { return m_leafCount; }
    // Writes GetColorCount() entries; the rest of the table is left as it was.
    void SetColorTable(RGBQUAD* table) const;

private:
    struct Node {
        std::uint64_t red = 0, green = 0, blue = 0;
        std::uint32_t pixels = 0;
        std::int32_t child[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
        std::int32_t nextReducible = -1;
        bool leaf = false;
    };

    std::int32_t NewNode(UINT level);
    void Reduce();

    UINT m_maxColors;
    UINT m_colorBits;
    UINT m_leafCount = 0;
    std::vector<Node> m_nodes;
    std::vector<std::int32_t> m_reducible;   // head of each level's list
    std::vector<std::int32_t> m_free;        // nodes folded away, for reuse
    // The leaf of the last colour added, valid until the next reduction.
    std::uint32_t m_lastColor = 0xFFFFFFFF;
    std::int32_t m_lastLeaf = -1;
};

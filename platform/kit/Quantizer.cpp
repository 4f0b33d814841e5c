/*
 * Builds a colour palette with an octree. Each added colour walks down one level per bit of its
 * channels, most significant bit first, to a leaf at depth colorBits that sums its pixels. When
 * leaves outnumber maxColors, the deepest node still on its level's reducible list is folded into
 * one leaf. ProcessImage feeds every pixel through AddColor, and SetColorTable then writes each
 * non-empty leaf's average colour.
 */
#include "platform/kit/Quantizer.h"

#include "platform/kit/ImageOps.h"

#include <algorithm>

CQuantizer::CQuantizer(UINT maxColors, UINT colorBits)
    : m_maxColors(std::clamp<UINT>(maxColors, 1, 256)), m_colorBits(std::clamp<UINT>(colorBits, 1, 8)),
      m_reducible(9, -1)
{
    m_nodes.reserve(1024);
    NewNode(0);
}

std::int32_t CQuantizer::NewNode(UINT level)
{
    std::int32_t index;
    // Nodes freed by Reduce are reused before the vector grows.
    if (m_free.empty()) {
        index = static_cast<std::int32_t>(m_nodes.size());
        m_nodes.emplace_back();
    } else {
        index = m_free.back();
        m_free.pop_back();
        m_nodes[index] = Node{};
    }
    Node& node = m_nodes[index];
    // Nodes at the full depth are leaves; all others join the front of their level's reducible
    // list.
    if (level == m_colorBits) {
        node.leaf = true;
        ++m_leafCount;
    } else {
        node.nextReducible = m_reducible[level];
        m_reducible[level] = index;
    }
    return index;
}

void CQuantizer::AddColor(BYTE r, BYTE g, BYTE b)
{
    const std::uint32_t key = (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
    std::int32_t at = 0;
    // A run of the same colour reuses the last leaf without walking the tree.
    if (key == m_lastColor) {
        at = m_lastLeaf;
    } else {
        for (UINT level = 0; !m_nodes[at].leaf; ++level) {
            const int shift = 7 - static_cast<int>(level);
            // The child index takes one bit of each channel, red highest: at level 0, (255, 0,
            // 255) gives 4 | 0 | 1 = 5.
            const int i = (((r >> shift) & 1) << 2) | (((g >> shift) & 1) << 1) | ((b >> shift) & 1);
            std::int32_t next = m_nodes[at].child[i];
            if (next < 0) {
                next = NewNode(level + 1);
                // The node is indexed again rather than held by reference, since NewNode's
                // emplace_back may move the nodes.
                m_nodes[at].child[i] = next;
            }
            at = next;
        }
    }
    Node& leaf = m_nodes[at];
    leaf.red += r;
    leaf.green += g;
    leaf.blue += b;
    ++leaf.pixels;
    m_lastColor = key;
    m_lastLeaf = at;
    // Folding repeats until the leaf count is back within m_maxColors.
    while (m_leafCount > m_maxColors)
        Reduce();
}

void CQuantizer::Reduce()
{
    int level = static_cast<int>(m_colorBits) - 1;
    // The deepest level with a reducible node is folded first; level 0 is the root.
    while (level > 0 && m_reducible[level] < 0)
        --level;
    const std::int32_t index = m_reducible[level];
    Node& node = m_nodes[index];
    m_reducible[level] = node.nextReducible;
    UINT children = 0;
    // The children's sums move into the node, and their slots go to the free list.
    for (std::int32_t& c : node.child) {
        if (c < 0)
            continue;
        const Node& child = m_nodes[c];
        node.red += child.red;
        node.green += child.green;
        node.blue += child.blue;
        node.pixels += child.pixels;
        m_free.push_back(c);
        c = -1;
        ++children;
    }
    node.leaf = true;
    // Folding three leaves into their parent cuts the count by two.
    m_leafCount = m_leafCount - children + 1;
    // The cached leaf may just have been freed, so the cache is cleared.
    m_lastColor = 0xFFFFFFFF;
}

bool CQuantizer::ProcessImage(const CxImage& image)
{
    if (!image.IsValid())
        return false;
    const DWORD w = image.GetWidth();
    std::vector<BYTE> bgr(std::size_t(w) * 3);
    std::vector<BYTE> scratch;
    for (DWORD y = 0; y < image.GetHeight(); ++y) {
        // The cancel byte is checked before each row; colours added before the cancel stay in the
        // tree.
        if (image.bCancel.load(std::memory_order_relaxed))
            return false;
        // 24-bit rows are read in place; other depths are converted to BGR first, so p[2] is
        // always red.
        const BYTE* p = image.GetBpp() == 24 ? image.GetBits(y) : bgr.data();
        if (image.GetBpp() != 24)
            ReadRowBgr(image, y, bgr.data(), scratch);
        for (DWORD x = 0; x < w; ++x, p += 3)
            AddColor(p[2], p[1], p[0]);
    }
    return true;
}

void CQuantizer::SetColorTable(RGBQUAD* table) const
{
    UINT n = 0;
    // The walk is depth-first from the root; children are pushed from 7 down so that child 0 is
    // visited first, which fixes the order of the table.
    std::vector<std::int32_t> stack{0};
    while (!stack.empty()) {
        const Node& node = m_nodes[stack.back()];
        stack.pop_back();
        if (node.leaf) {
            if (node.pixels) {
                const std::uint64_t half = node.pixels / 2;
                // Adding half the count rounds the average: a red sum of 500 over 3 pixels gives
                // 501 / 3 = 167.
                table[n++] = {static_cast<BYTE>((node.blue + half) / node.pixels),
                              static_cast<BYTE>((node.green + half) / node.pixels),
                              static_cast<BYTE>((node.red + half) / node.pixels), 0};
            }
            continue;
        }
        for (int i = 7; i >= 0; --i)
            if (node.child[i] >= 0)
                stack.push_back(node.child[i]);
    }
}

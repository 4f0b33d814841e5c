#pragma once
// Row access for the program's own filters: the source read as BGR rows (a paletted picture
// expanded once), and the target written row by row (the nearest palette entry for a
// paletted target, as the kit's SetPixelColor would choose).

#include "platform/kit/CxImage.h"
#include "platform/kit/ImageOps.h"

#include <memory>
#include <vector>

class FilterSource {
public:
    explicit FilterSource(const CxImage& img);
    // Row y as 3 bytes a pixel (blue, green, red).
    const BYTE* Row(long y) const { return m_bits + std::size_t(y) * m_stride; }
    bool Ok() const { return m_bits != nullptr; }

private:
    CxImage m_expanded;
    const BYTE* m_bits = nullptr;
    std::size_t m_stride = 0;
};

// Where a filter writes: the caller's destination, or a private copy of the source that
// replaces the source when the filter ends.
class FilterTarget {
public:
    FilterTarget(CxImage& src, CxImage* dst);
    bool Ok() const { return m_ok; }
    CxImage& Image() { return *m_out; }
    // Moves a private result into the source.
    void Commit();

    // Writing a row: Begin, Put the pixels that change, End.
    void Begin(long y);
    void Put(long x, BYTE b, BYTE g, BYTE r)
    {
        if (m_trueColour) {
            BYTE* p = m_row + 3 * x;
            p[0] = b;
            p[1] = g;
            p[2] = r;
        } else {
            m_indices[x] = m_nearest->Find(r, g, b);
        }
    }
    void End();

private:
    CxImage& m_src;
    CxImage m_own;
    CxImage* m_out;
    bool m_ok = true;
    bool m_trueColour = true;
    BYTE* m_row = nullptr;
    std::vector<BYTE> m_indices;
    std::unique_ptr<NearestColor> m_nearest;
};

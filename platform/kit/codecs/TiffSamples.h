#pragma once
// The samples of a TIFF page as stored, for the layouts libtiff's RGBA conversion cannot read
// or reads imprecisely: any depth from 1 to 16 bits, contiguous or planar, in strips or
// tiles. Rows are decoded a strip or a row of tiles at a time.

#include <tiffio.h>

#include <cstdint>
#include <vector>

class TiffSamples {
public:
    explicit TiffSamples(TIFF* tif);

    // False when the page's layout is one this reader does not take: a depth over 16 bits, a
    // tile or strip of no rows, or one whose rows within the picture need more than a gigabyte.
    bool IsReadable() const;
    // Decodes the strip or row of tiles that holds `row` unless it holds it already; false
    // when libtiff cannot decode it.
    bool Hold(std::uint32_t row);
    // Sample `sample` of pixel `x` on `row` (held) as stored: 0 to 2^bits - 1, or two's
    // complement in those bits for signed samples.
    std::uint32_t Get(std::uint32_t x, std::uint32_t row, unsigned sample) const;

private:
    bool ReadStrips(std::uint32_t top);
    bool ReadTiles(std::uint32_t top);

    TIFF* m_tif;
    std::uint32_t m_width = 0, m_height = 0;
    std::uint16_t m_bits = 1, m_samples = 1;
    bool m_planar = false, m_tiled = false;
    // Rows per strip or tile row, and the tile width (0 in strips).
    std::uint32_t m_bandRows = 0, m_tileWidth = 0;
    // The held band: rows [m_top, m_top + m_bandRows) of each plane that lie in the picture,
    // m_rowBytes apart.
    std::uint32_t m_top = UINT32_MAX;
    std::size_t m_rowBytes = 0;
    std::vector<std::vector<std::uint8_t>> m_planes;
    std::vector<std::uint8_t> m_chunk;
};

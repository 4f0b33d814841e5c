/*
 * Reads a TIFF page's stored samples one band at a time, where a band is one strip, or one row of
 * tiles. The constructor reads the layout from the tags and works out the bytes per held row.
 * IsReadable decides whether that layout can be held, and Hold decodes the band that covers a row
 * into one buffer per plane (a single buffer when samples are interleaved). Get then picks single
 * samples out of that band. Callers check IsReadable before Hold and call Hold for a row before
 * Get on it; m_top names the held band and is UINT32_MAX when none is.
 */
#include "platform/kit/codecs/TiffSamples.h"

#include <algorithm>
#include <cstring>

TiffSamples::TiffSamples(TIFF* tif) : m_tif(tif)
{
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &m_width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &m_height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &m_bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &m_samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    // Planar layout is only taken with more than one sample, since a single-sample page is read
    // the same way in either layout.
    m_planar = planar == PLANARCONFIG_SEPARATE && m_samples > 1;
    m_tiled = TIFFIsTiled(tif);
    // In tiles a band is one row of tiles, so m_bandRows takes the tile length.
    if (m_tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &m_tileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &m_bandRows);
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &m_bandRows);
        // A RowsPerStrip larger than the picture, as when the page is a single strip, is cut to
        // the height so that band sizes count only real rows.
        m_bandRows = std::min(m_bandRows, m_height);
    }
    // Tile rows of whole bytes (IsReadable) put side by side make whole rows.
    const std::uint64_t rowPixels = m_tiled && m_tileWidth ? std::uint64_t(m_width + m_tileWidth - 1) / m_tileWidth * m_tileWidth
                                                           : m_width;
    // Rows are padded to whole tiles. For example, width 100 in 16-pixel tiles gives 112 pixels;
    // at 4 bits and 3 contiguous samples that is 1344 bits, or 168 bytes per row.
    m_rowBytes = std::size_t((rowPixels * m_bits * (m_planar ? 1 : m_samples) + 7) / 8);
}

bool TiffSamples::IsReadable() const
{
    // The held band across all planes may not exceed 2^30 bytes.
    constexpr std::uint64_t kMostBandBytes = std::uint64_t(1) << 30;
    // Bits in one row of one tile: when these are not whole bytes, tiles could not be copied side
    // by side by bytes.
    const std::uint64_t tileRowBits = std::uint64_t(m_tileWidth) * m_bits * (m_planar ? 1 : m_samples);
    // A zero m_bandRows is refused here because Hold divides by it.
    return m_bits >= 1 && m_bits <= 16 && m_samples >= 1 && m_bandRows > 0
           && (!m_tiled || (m_tileWidth > 0 && tileRowBits % 8 == 0))
           && std::uint64_t(m_rowBytes) * std::min(m_bandRows, m_height) * (m_planar ? m_samples : 1) <= kMostBandBytes;
}

bool TiffSamples::Hold(std::uint32_t row)
{
    // Rounds down to the band's first row: with 16 rows per band, row 37 gives top 32.
    const std::uint32_t top = row / m_bandRows * m_bandRows;
    if (top == m_top)
        return true;
    // Nothing counts as held until the read succeeds, so a failed read is retried on the next Hold
    // instead of leaving a half-filled band in use.
    m_top = UINT32_MAX;
    // A tile may reach below the picture: only the picture's own rows are held.
    const std::size_t rows = std::min(m_bandRows, m_height - top);
    m_planes.resize(m_planar ? m_samples : 1);
    for (auto& plane : m_planes)
        plane.assign(m_rowBytes * rows, 0);
    if (!(m_tiled ? ReadTiles(top) : ReadStrips(top)))
        return false;
    m_top = top;
    return true;
}

bool TiffSamples::ReadStrips(std::uint32_t top)
{
    // Rows of the band that lie within the picture; the last strip may hold fewer than m_bandRows.
    const std::size_t rows = std::min(m_bandRows, m_height - top);
    for (std::uint16_t plane = 0; plane < m_planes.size(); ++plane) {
        const tmsize_t bytes = tmsize_t(std::min(rows * m_rowBytes, m_planes[plane].size()));
        // TIFFComputeStrip picks the strip for this top row and sample plane; a negative result
        // from libtiff means the decode failed.
        if (TIFFReadEncodedStrip(m_tif, TIFFComputeStrip(m_tif, top, plane), m_planes[plane].data(), bytes) < 0)
            return false;
    }
    return true;
}

bool TiffSamples::ReadTiles(std::uint32_t top)
{
    // Bytes of one decoded tile and of one of its rows, as libtiff computes them.
    const tmsize_t tileBytes = TIFFTileSize(m_tif);
    const std::size_t tileRowBytes = std::size_t(TIFFTileRowSize(m_tif));
    // Tiles across the picture, rounded up: width 100 in 16-pixel tiles gives 7.
    const std::size_t columns = (m_width + m_tileWidth - 1) / m_tileWidth;
    const std::uint32_t rows = std::min(m_bandRows, m_height - top);
    // The checks keep every later copy inside its buffer: rows × tileRowBytes must fit in one
    // tile, and all columns' tile rows must fit in one held row.
    if (tileBytes <= 0 || tileRowBytes * m_bandRows > std::size_t(tileBytes) || tileRowBytes * columns > m_rowBytes)
        return false;
    // libtiff decodes a tile's first rows when asked for fewer bytes than the whole tile.
    m_chunk.resize(tileRowBytes * rows);
    for (std::uint16_t plane = 0; plane < m_planes.size(); ++plane)
        for (std::uint32_t left = 0, column = 0; left < m_width; left += m_tileWidth, ++column) {
            // Tile at column `left`, row `top`, depth 0 and this plane, decoded into m_chunk.
            if (TIFFReadEncodedTile(m_tif, TIFFComputeTile(m_tif, left, top, 0, plane), m_chunk.data(),
                                    tmsize_t(m_chunk.size())) < 0)
                return false;
            // Row r of the tile goes to row r of the band, offset by the tile's column, so the
            // band reads as plain rows like a strip.
            for (std::uint32_t r = 0; r < rows; ++r)
                std::memcpy(m_planes[plane].data() + r * m_rowBytes + column * tileRowBytes,
                            m_chunk.data() + r * tileRowBytes, tileRowBytes);
        }
    return true;
}

std::uint32_t TiffSamples::Get(std::uint32_t x, std::uint32_t row, unsigned sample) const
{
    // Row must lie in the band Hold last filled; in planar layout each sample has its own plane
    // and x indexes it directly.
    const std::vector<std::uint8_t>& plane = m_planes[m_planar ? sample : 0];
    const std::uint8_t* line = plane.data() + std::size_t(row - m_top) * m_rowBytes;
    const std::uint64_t index = m_planar ? x : std::uint64_t(x) * m_samples + sample;
    // libtiff gives 16-bit samples in the machine's order; other depths are a stream of bits,
    // most significant first.
    if (m_bits == 16) {
        std::uint16_t v = 0;
        std::memcpy(&v, line + index * 2, 2);
        return v;
    }
    if (m_bits == 8)
        return line[index];
    // Other depths are read bit by bit: at 4 bits, index 3 starts at bit 12, which is byte 1 read
    // from its fifth most significant bit, so the low nibble of byte 1.
    std::uint64_t bit = index * m_bits;
    std::uint32_t value = 0;
    for (unsigned i = 0; i < m_bits; ++i, ++bit)
        value = value << 1 | ((line[bit / 8] >> (7 - bit % 8)) & 1);
    return value;
}

#pragma once
// What a JPEG 2000 code stream's headers commit its decoder to, read before OpenJPEG sees the
// stream. OpenJPEG lays out every tile, component, resolution, precinct and code block the
// headers declare, also of components it is told not to decode, so a file of a few kilobytes
// can ask it for gigabytes; the estimate here lets the codec refuse such a file first.

#include "platform/kit/codecs/ImageCodec.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// A box of a JP2 file: where its body starts and how long it is.
struct Jp2Box {
    std::size_t body = 0;
    std::size_t size = 0;
};

// The first box of `type` (four characters as a big-endian number) among the boxes that fill
// [data, data + size); a box of length 0 runs to the end, the box asked for ends at the range's
// end at the latest. Nothing when the boxes end first or one before it leaves the range.
std::optional<Jp2Box> FindJp2Box(const BYTE* data, std::size_t size, DWORD type);

class Jpeg2000Header {
public:
    // Reads the size segment at the reader's position (just after SOC) and the coding styles
    // of the main header and of every tile-part header. False when the size segment is
    // missing or impossible; coding styles past a cut or a damaged spot are left unread.
    bool Read(ByteReader& in);

    std::uint64_t Width() const { return m_x1 - m_x0; }
    std::uint64_t Height() const { return m_y1 - m_y0; }
    std::uint64_t Tiles() const { return m_tilesX * m_tilesY; }

    // Bytes OpenJPEG allocates to decode the stream, at most: the samples of every component
    // and the bookkeeping of its tiles, precincts and code blocks, counted for the smallest
    // precincts and code blocks and the most resolutions any header asks for.
    double DecodeBytes() const;
    // Bytes OpenJPEG lays out for the tiles alone: the coding parameters of every tile and of
    // every component in it, which it sets up while it reads the main header, before any pixel.
    double TileBytes() const;
    // Bytes of the samples of the first `components` components (all of them when fewer) at
    // the picture's full size, as they are decoded.
    double SampleBytes(std::size_t components) const;

private:
    // A coding style as COD and COC segments give it: resolutions, code-block size and
    // precinct size per resolution, as powers of two.
    struct Style {
        int resolutions = 6;
        int blockWidth = 6;
        int blockHeight = 6;
        std::array<int, 33> precinctWidth;
        std::array<int, 33> precinctHeight;
        Style();
        // The costlier of the two in every respect.
        void Merge(const Style& other);
    };

    bool ReadSize(ByteReader& in);
    // Reads the marker segments up to the next SOT, SOD or EOC; false when they are damaged.
    // COD and COC segments call `style` with the component (-1 for all) and the style read.
    template <class Use>
    bool ReadSegments(ByteReader& in, Use style);
    void ReadTileParts(ByteReader& in);
    double ComponentBytes(std::size_t component) const;

    std::uint64_t m_x0 = 0, m_y0 = 0, m_x1 = 0, m_y1 = 0;
    std::uint64_t m_tilesX = 0, m_tilesY = 0;
    std::vector<std::array<BYTE, 2>> m_subsampling;
    // Each component's costliest style over the main header and every tile-part header.
    std::vector<Style> m_styles;
};

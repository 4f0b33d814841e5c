#pragma once
// The palette of a JP2 file (its pclr box) and the channels its component mapping (cmap box)
// makes of the code stream's components, in the order its channel definitions (cdef box) put
// them. OpenJPEG would build a full-size plane for every channel the mapping names, up to 255
// of them for a file of a few kilobytes; the codec instead tells OpenJPEG to leave the palette
// and the definitions alone, and looks each channel it uses up row by row, with the palette's
// entries already scaled to 8 bits.

#include "platform/kit/codecs/ImageCodec.h"

#include <cstdint>
#include <vector>

class Jpeg2000Palette {
public:
    Jpeg2000Palette() = default;
    // The channels point into the palette's own columns.
    Jpeg2000Palette(const Jpeg2000Palette&) = delete;
    Jpeg2000Palette& operator=(const Jpeg2000Palette&) = delete;

    // Samples of `bits` (taken as 1 to 31) scaled to 0..255, signed ones centred, as the codec
    // shows every component.
    struct Scale {
        Scale(unsigned bits, bool sign);
        BYTE operator()(double sample) const;
        double max, offset;
    };

    // A channel of the picture: a component as it stands, or looked up in a palette column. As
    // OpenJPEG gives it, channel i takes the depth and sign of column i, also when direct.
    struct Channel {
        std::uint16_t component = 0;
        const std::vector<BYTE>* levels = nullptr;   // the column's entries as 0..255; null: direct
        unsigned bits = 0;                           // 0: the component's own depth and sign
        bool sign = false;
    };

    // Reads the palette and the mapping from the JP2 header box of `file` as OpenJPEG reads
    // them: entries of at most four bytes kept as they stand, one mapping per column. False when
    // either is damaged; a file without both maps nothing, as OpenJPEG then ignores the palette.
    bool Read(const BYTE* file, std::size_t size);
    bool Maps() const { return !m_channels.empty(); }
    const std::vector<Channel>& Channels() const { return m_channels; }

private:
    bool ReadPalette(ByteReader in);
    bool ReadMapping(ByteReader in);
    // Moves the channels as OpenJPEG applies the definitions: a colour channel trades places
    // with the one its association names, and later definitions follow the channels they name.
    bool ReadDefinitions(ByteReader in);

    struct Column {
        unsigned bits = 8;
        bool sign = false;
        std::vector<BYTE> levels;
    };
    std::vector<Column> m_columns;
    std::vector<Channel> m_channels;
};

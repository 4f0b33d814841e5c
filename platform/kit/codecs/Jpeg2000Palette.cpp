/*
 * Reads a JP2 file's palette, component mapping and channel definitions from its header box into
 * the channel list the codec looks up. Read finds the header box and then the three boxes inside
 * it. ReadPalette runs first, because ReadMapping reads one mapping per palette column and points
 * channels at columns' levels. ReadDefinitions then reorders those channels. Entries are scaled to
 * 0..255 through Scale once, as they are read.
 */
#include "platform/kit/codecs/Jpeg2000Palette.h"

#include "platform/kit/codecs/Jpeg2000Header.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr DWORD kHeaderBox = 0x6A703268, kPaletteBox = 0x70636C72, kMappingBox = 0x636D6170,
                kDefinitionBox = 0x63646566;   // jp2h pclr cmap cdef
// The most entries a palette may have, and the most bytes OpenJPEG reads of an entry.
constexpr unsigned kMostEntries = 1024, kMostEntryBytes = 4;

// An entry of a column of `bits`, big-endian in whole bytes up to kMostEntryBytes, as OpenJPEG
// keeps it: the bytes as they stand, taken as a signed 32-bit sample, whatever the column's sign.
bool ReadEntry(ByteReader& in, unsigned bits, std::int32_t& entry)
{
    std::uint32_t v = 0;
    // A 12-bit column takes (12 + 7) / 8 = 2 bytes; depths run up to 128 bits, but at most four
    // bytes are read.
    for (unsigned i = 0; i < std::min((bits + 7) / 8, kMostEntryBytes); ++i) {
        BYTE b = 0;
        if (!in.ReadU8(b))
            return false;
        v = v << 8 | b;
    }
    // Four bytes with the top bit set come out negative, so 0xFFFFFFFF gives -1 even in an
    // unsigned column.
    entry = std::int32_t(v);
    return true;
}

} // namespace

bool Jpeg2000Palette::Read(const BYTE* file, std::size_t size)
{
    const std::optional<Jp2Box> header = FindJp2Box(file, size, kHeaderBox);
    if (!header)
        return true;
    const BYTE* boxes = file + header->body;
    const std::optional<Jp2Box> palette = FindJp2Box(boxes, header->size, kPaletteBox);
    const std::optional<Jp2Box> mapping = FindJp2Box(boxes, header->size, kMappingBox);
    if (!palette || !mapping)
        return true;
    const std::optional<Jp2Box> definitions = FindJp2Box(boxes, header->size, kDefinitionBox);
    return ReadPalette(ByteReader(boxes + palette->body, palette->size))
           && ReadMapping(ByteReader(boxes + mapping->body, mapping->size))
           && (!definitions || ReadDefinitions(ByteReader(boxes + definitions->body, definitions->size)));
}

Jpeg2000Palette::Scale::Scale(unsigned bits, bool sign)
{
    // For 8 unsigned bits max is 255 and offset 0, so samples keep their value; for 8 signed bits
    // offset is 128, so -128 gives 0 and 127 gives 255.
    const unsigned b = std::clamp(bits, 1u, 31u);
    max = std::ldexp(1.0, int(b)) - 1;
    offset = sign ? std::ldexp(1.0, int(b) - 1) : 0;
}

BYTE Jpeg2000Palette::Scale::operator()(double sample) const
{
    const double v = (sample + offset) * 255.0 / max + 0.5;
    // Samples outside the depth, such as a negative entry of an unsigned column, clamp to 0 or
    // 255.
    return BYTE(v < 0 ? 0 : v > 255 ? 255 : v);
}

bool Jpeg2000Palette::ReadPalette(ByteReader in)
{
    WORD entries = 0;
    BYTE columns = 0;
    if (!in.ReadBE16(entries) || !in.ReadU8(columns) || entries == 0 || entries > kMostEntries || columns == 0)
        return false;
    m_columns.assign(columns, {});
    for (Column& column : m_columns) {
        BYTE depth = 0;
        if (!in.ReadU8(depth))
            return false;
        column.bits = (depth & 0x7Fu) + 1;
        column.sign = (depth & 0x80) != 0;
        column.levels.resize(entries);
    }
    // Entries are stored one after another, each holding a value for every column in turn.
    for (unsigned e = 0; e < entries; ++e)
        for (Column& column : m_columns) {
            std::int32_t entry = 0;
            if (!ReadEntry(in, column.bits, entry))
                return false;
            column.levels[e] = Scale(column.bits, column.sign)(entry);
        }
    return true;
}

bool Jpeg2000Palette::ReadMapping(ByteReader in)
{
    std::vector<Channel> channels;
    for (const Column& own : m_columns) {
        WORD component = 0;
        BYTE type = 0, column = 0;
        // Type 0 uses the component directly and type 1 goes through the palette column; the
        // column index is checked only for type 1.
        if (!in.ReadBE16(component) || !in.ReadU8(type) || !in.ReadU8(column) || type > 1
            || (type == 1 && column >= m_columns.size()))
            return false;
        channels.push_back({component, type == 1 ? &m_columns[column].levels : nullptr, own.bits, own.sign});
    }
    m_channels = std::move(channels);
    return true;
}

bool Jpeg2000Palette::ReadDefinitions(ByteReader in)
{
    constexpr WORD kColour = 0, kWholePicture = 0, kNone = 0xFFFF;
    struct Definition {
        WORD channel = 0, type = 0, association = 0;
    };
    WORD count = 0;
    // Each definition is 6 bytes, so this one check covers the unchecked reads below.
    if (!in.ReadBE16(count) || count == 0 || in.Remaining() < std::size_t(count) * 6)
        return false;
    std::vector<Definition> definitions(count);
    std::vector<bool> defined(m_channels.size());
    for (Definition& d : definitions) {
        in.ReadBE16(d.channel), in.ReadBE16(d.type), in.ReadBE16(d.association);
        // Every channel is defined, and only channels there are are named.
        if (d.channel >= m_channels.size() || (d.association != kNone && d.association > m_channels.size()))
            return false;
        defined[d.channel] = true;
    }
    // A channel defined twice passes, as long as none is left out.
    if (std::find(defined.begin(), defined.end(), false) != defined.end())
        return false;
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        const WORD channel = definitions[i].channel, association = definitions[i].association;
        // Associations are 1-based. For example, with definitions (channel 0, association 3) then
        // (channel 2, association 1), channels 0 and 2 swap. The second definition is then renamed
        // to channel 0, so its association 1 names itself and it is skipped.
        if (association == kWholePicture || association == kNone || definitions[i].type != kColour
            || association - 1 == channel)
            continue;
        const WORD other = WORD(association - 1);
        std::swap(m_channels[channel], m_channels[other]);
        for (std::size_t j = i + 1; j < definitions.size(); ++j)
            if (definitions[j].channel == channel || definitions[j].channel == other)
                definitions[j].channel = definitions[j].channel == channel ? other : channel;
    }
    return true;
}

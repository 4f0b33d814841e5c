#include "platform/kit/codecs/Jpeg2000Palette.h"

#include "platform/kit/codecs/Jpeg2000Header.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr DWORD kHeaderBox = 0x6A703268, kPaletteBox = 0x70636C72, kMappingBox = 0x636D6170,
                kDefinitionBox = 0x63646566;   // jp2h pclr cmap cdef
// The most entries a palette may have, and the deepest entry.
constexpr unsigned kMostEntries = 1024, kMostBits = 32;

// An entry of `bits` (signed when `sign`), big-endian in whole bytes, scaled to 0..255 as the
// codec scales samples.
bool ReadLevel(ByteReader& in, unsigned bits, bool sign, BYTE& level)
{
    std::uint64_t v = 0;
    for (unsigned i = 0; i < (bits + 7) / 8; ++i) {
        BYTE b = 0;
        if (!in.ReadU8(b))
            return false;
        v = v << 8 | b;
    }
    const double top = std::ldexp(1.0, int(bits)) - 1;
    const double value = double(v & std::uint64_t(top));
    // Signed entries are centred as signed samples are: the lowest value maps to 0.
    const double offset = sign ? (value >= (top + 1) / 2 ? -(top + 1) / 2 : (top + 1) / 2) : 0;
    level = BYTE(std::lround(std::clamp((value + offset) * 255 / top, 0.0, 255.0)));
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

bool Jpeg2000Palette::ReadPalette(ByteReader in)
{
    WORD entries = 0;
    BYTE columns = 0;
    if (!in.ReadBE16(entries) || !in.ReadU8(columns) || entries == 0 || entries > kMostEntries || columns == 0)
        return false;
    std::vector<BYTE> depths(columns);
    for (BYTE& depth : depths)
        if (!in.ReadU8(depth) || (depth & 0x7F) + 1u > kMostBits)
            return false;
    m_columns.assign(columns, std::vector<BYTE>(entries));
    for (unsigned e = 0; e < entries; ++e)
        for (unsigned c = 0; c < columns; ++c)
            if (!ReadLevel(in, (depths[c] & 0x7F) + 1u, (depths[c] & 0x80) != 0, m_columns[c][e]))
                return false;
    return true;
}

bool Jpeg2000Palette::ReadMapping(ByteReader in)
{
    std::vector<Channel> channels;
    while (in.Remaining() > 0) {
        WORD component = 0;
        BYTE type = 0, column = 0;
        if (!in.ReadBE16(component) || !in.ReadU8(type) || !in.ReadU8(column) || type > 1
            || (type == 1 && column >= m_columns.size()))
            return false;
        channels.push_back({component, type == 1 ? &m_columns[column] : nullptr});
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
    if (std::find(defined.begin(), defined.end(), false) != defined.end())
        return false;
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        const WORD channel = definitions[i].channel, association = definitions[i].association;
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

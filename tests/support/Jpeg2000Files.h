#pragma once
// JPEG 2000 files made by hand: a bare grey code stream of a blank picture, and JP2 files
// around a code stream whose header box carries a palette (8-bit entries), a component mapping
// and channel definitions.

#include "support/ByteStrings.h"

#include <string>
#include <vector>

namespace lxtest {

// A bare grey code stream of width x height in tiles of `tile` of one resolution, with a single
// tile-part that holds one empty packet.
inline std::string GreyCodeStream(unsigned width, unsigned height, unsigned tile)
{
    return Be16(0xFF4F) + Be16(0xFF51) + Be16(41) + Be16(0) + Be32(width) + Be32(height) + Be32(0) + Be32(0)
           + Be32(tile) + Be32(tile) + Be32(0) + Be32(0) + Be16(1) + Bytes({7, 1, 1})
           + Be16(0xFF52) + Be16(12) + Bytes({0, 0, 0, 1, 0, 0, 4, 4, 0, 1})
           + Be16(0xFF5C) + Be16(4) + Bytes({0x40, 0x40})
           + Be16(0xFF90) + Be16(10) + Be16(0) + Be32(15) + Bytes({0, 1}) + Be16(0xFF93) + '\0' + Be16(0xFFD9);
}

inline std::string Jp2Box(const char* type, const std::string& body)
{
    return Be32(unsigned(8 + body.size())) + type + body;
}

// How a channel of a paletted JP2 is made: a code-stream component looked up in a palette
// column, or taken as it stands (column -1).
struct Jp2Channel {
    unsigned component;
    int column;
};

// A channel definition of a JP2 header: the channel, its type (0 colour, 1 alpha) and the colour
// it stands for (1 red, 2 green, 3 blue; 0 the whole picture).
struct Jp2Definition {
    unsigned channel, type, association;
};

// A JP2 around `codeStream` of `components` components whose header carries a palette
// (`entries` holds its rows), the channel mapping `channels` and, when there are any, the
// channel definitions `definitions`. The palette's columns are of the depths `depths` (as the
// palette box stores them, the sign in the top bit) and each row holds their bytes; without
// depths, a row holds one 8-bit value per column.
inline std::string PalettedJp2(const std::string& codeStream, unsigned width, unsigned height, unsigned components,
                               const std::vector<std::vector<unsigned char>>& entries,
                               const std::vector<Jp2Channel>& channels,
                               const std::vector<Jp2Definition>& definitions = {}, const std::string& depths = {})
{
    const std::string columns = depths.empty() ? std::string(entries.front().size(), '\x07') : depths;
    std::string palette = Be16(unsigned(entries.size())) + char(columns.size()) + columns;
    for (const auto& entry : entries)
        palette += std::string(entry.begin(), entry.end());
    std::string mapping;
    for (const Jp2Channel& c : channels)
        mapping += Be16(c.component) + (c.column < 0 ? Bytes({0, 0}) : Bytes({1, c.column}));
    std::string header = Jp2Box("ihdr", Be32(height) + Be32(width) + Be16(components) + Bytes({7, 7, 0, 0}))
                         + Jp2Box("colr", Bytes({1, 0, 0}) + Be32(16)) + Jp2Box("pclr", palette)
                         + Jp2Box("cmap", mapping);
    if (!definitions.empty()) {
        std::string body = Be16(unsigned(definitions.size()));
        for (const Jp2Definition& d : definitions)
            body += Be16(d.channel) + Be16(d.type) + Be16(d.association);
        header += Jp2Box("cdef", body);
    }
    return Be32(12) + "jP  " + Bytes({0x0D, 0x0A, 0x87, 0x0A}) + Jp2Box("ftyp", "jp2 " + Be32(0) + "jp2 ")
           + Jp2Box("jp2h", header) + Jp2Box("jp2c", codeStream);
}

// A JP2 around a code stream of one component whose palette makes a channel of every column.
inline std::string PalettedJp2(const std::string& codeStream, unsigned width, unsigned height,
                               const std::vector<std::vector<unsigned char>>& entries)
{
    std::vector<Jp2Channel> channels;
    for (unsigned c = 0; c < entries.front().size(); ++c)
        channels.push_back({0, int(c)});
    return PalettedJp2(codeStream, width, height, 1, entries, channels);
}

} // namespace lxtest

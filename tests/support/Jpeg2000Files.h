#pragma once
// JPEG 2000 files made by hand: a bare grey code stream of a blank picture, and a JP2 file
// around a code stream of one component whose header box carries a palette (8-bit entries) and
// a component mapping that makes a channel of every palette column.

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

// `entries` holds the palette's rows, each with one value per column.
inline std::string PalettedJp2(const std::string& codeStream, unsigned width, unsigned height,
                               const std::vector<std::vector<unsigned char>>& entries)
{
    const unsigned columns = unsigned(entries.front().size());
    std::string palette = Be16(unsigned(entries.size())) + char(columns) + std::string(columns, '\x07');
    for (const auto& entry : entries)
        palette += std::string(entry.begin(), entry.end());
    std::string mapping;
    for (unsigned c = 0; c < columns; ++c)
        mapping += Be16(0) + Bytes({1, int(c)});
    const std::string header = Jp2Box("ihdr", Be32(height) + Be32(width) + Be16(1) + Bytes({7, 7, 0, 0}))
                               + Jp2Box("colr", Bytes({1, 0, 0}) + Be32(16)) + Jp2Box("pclr", palette)
                               + Jp2Box("cmap", mapping);
    return Be32(12) + "jP  " + Bytes({0x0D, 0x0A, 0x87, 0x0A}) + Jp2Box("ftyp", "jp2 " + Be32(0) + "jp2 ")
           + Jp2Box("jp2h", header) + Jp2Box("jp2c", codeStream);
}

} // namespace lxtest

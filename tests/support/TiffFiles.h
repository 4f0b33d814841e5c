#pragma once
// TIFF files made by hand: a little-endian 8-bit grey page in tiles of a chosen size, whose one
// tile holds a few uncompressed bytes.

#include "support/ByteStrings.h"

#include <cstdint>
#include <string>

namespace lxtest {

inline std::string TiledGreyTiff(std::uint32_t width, std::uint32_t height, std::uint32_t tileWidth,
                                 std::uint32_t tileLength)
{
    constexpr unsigned kShort = 3, kLong = 4, kDirectory = 8;
    const unsigned entries[][3] = {{256, kLong, width},     {257, kLong, height},     {258, kShort, 8},
                                   {259, kShort, 1},        {262, kShort, 1},         {277, kShort, 1},
                                   {322, kLong, tileWidth}, {323, kLong, tileLength}, {324, kLong, 0},
                                   {325, kLong, 16}};
    const unsigned count = sizeof entries / sizeof entries[0];
    const unsigned pixels = kDirectory + 2 + count * 12 + 4;
    std::string file = std::string("II") + Le16(42) + Le32(kDirectory) + Le16(count);
    for (const auto& e : entries)
        file += Le16(e[0]) + Le16(e[1]) + Le32(1) + (e[1] == kShort ? Le16(e[2]) + Le16(0) : Le32(e[0] == 324 ? pixels : e[2]));
    return file + Le32(0) + std::string(16, '\x80');
}

} // namespace lxtest

#pragma once
// TIFF files made by hand: a little-endian 8-bit grey page in tiles of a chosen size, all of
// whose tiles hold the same bytes: a few uncompressed ones, or a blank tile deflated.

#include "support/ByteStrings.h"

#include <QByteArray>

#include <cstdint>
#include <string>

namespace lxtest {

inline std::string TiledGreyTiff(std::uint32_t width, std::uint32_t height, std::uint32_t tileWidth,
                                 std::uint32_t tileLength, bool deflated = false)
{
    constexpr unsigned kShort = 3, kLong = 4, kDirectory = 8, kCount = 10;
    // A zlib stream follows the length qCompress puts first.
    const QByteArray blank = deflated ? qCompress(QByteArray(qsizetype(tileWidth) * tileLength, '\0'), 9).mid(4)
                                      : QByteArray(16, '\x80');
    const unsigned tiles = ((width + tileWidth - 1) / tileWidth) * ((height + tileLength - 1) / tileLength);
    // The offsets and byte counts of more than one tile follow the directory.
    const unsigned offsets = kDirectory + 2 + kCount * 12 + 4;
    const unsigned counts = offsets + (tiles > 1 ? 4 * tiles : 0);
    const unsigned pixels = counts + (tiles > 1 ? 4 * tiles : 0);
    const unsigned entries[kCount][3] = {
        {256, kLong, width},     {257, kLong, height},     {258, kShort, 8},
        {259, kShort, deflated ? 8u : 1u},                  {262, kShort, 1},
        {277, kShort, 1},        {322, kLong, tileWidth},  {323, kLong, tileLength},
        {324, kLong, tiles > 1 ? offsets : pixels},        {325, kLong, tiles > 1 ? counts : unsigned(blank.size())}};
    std::string file = std::string("II") + Le16(42) + Le32(kDirectory) + Le16(kCount);
    for (const auto& e : entries) {
        const unsigned n = e[0] == 324 || e[0] == 325 ? tiles : 1;
        file += Le16(e[0]) + Le16(e[1]) + Le32(n) + (e[1] == kShort ? Le16(e[2]) + Le16(0) : Le32(e[2]));
    }
    file += Le32(0);
    for (unsigned t = 0; tiles > 1 && t < tiles; ++t)
        file += Le32(pixels);
    for (unsigned t = 0; tiles > 1 && t < tiles; ++t)
        file += Le32(unsigned(blank.size()));
    return file + blank.toStdString();
}

} // namespace lxtest

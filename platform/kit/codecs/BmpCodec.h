#pragma once
// Device-independent bitmaps: the BMP file codec and the packed-DIB reading and writing that
// the clipboard export and the icon decoder share with it.

#include "platform/kit/codecs/ImageCodec.h"

#include <cstdint>

struct DibHeader {
    long width = 0;
    long height = 0;          // always positive; topDown tells the row order
    bool topDown = false;
    WORD bpp = 0;
    DWORD compression = 0;
    DWORD colorsUsed = 0;
    DWORD masks[4] = {};      // red, green, blue, alpha for 16 and 32 bits
    bool hasMasks = false;
    std::size_t headerSize = 0;
    long xPelsPerMeter = 0;
    long yPelsPerMeter = 0;
};

// Reads an info header (core, 40-byte or later) at the reader's position. `heightDivisor`
// is 2 for icon entries, whose header counts the AND mask's rows too.
bool ReadDibHeader(ByteReader& in, DibHeader& header, CxImage& out, int heightDivisor = 1);
// Reads the colour table that follows the header (nothing for true colour). A table whose
// length the header only implies ends at `pixelsAt` at the latest: writers store fewer
// entries than the depth allows, and those left out are black.
bool ReadDibPalette(ByteReader& in, const DibHeader& header, std::vector<RGBQUAD>& palette, CxImage& out,
                    std::size_t pixelsAt = SIZE_MAX);
// Decodes the pixel array starting at `bits` into a new picture in `out`. `allowScale`
// enables sampling by the decode scale for 24 and 32 bits.
bool DecodeDibBits(ByteReader& in, std::size_t bits, const DibHeader& header, const std::vector<RGBQUAD>& palette,
                   CxImage& out, const CxImage& settings, bool allowScale);
// Info header, palette and bits of the picture as one packed block.
bool WritePackedDib(const CxImage& image, ByteWriter& out);

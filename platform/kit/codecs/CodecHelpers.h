#pragma once
// Small pieces the raster codecs share: failing with a text, byte runs, and pixel access in rows
// of 1, 4, 8 and 24 bits.

#include "platform/kit/codecs/ImageCodec.h"

#include <cstring>
#include <string>

namespace kitcodec {

// Fails a decode: sets the last-error text and returns false.
bool Fail(CxImage& out, const std::string& text);

// Expands run-length coded bytes where a run may carry over from one row into the next.
// `next(in, count, value)` reads one packet: how many times to write which byte (a literal
// byte is a run of one). Uncoded data is read as it stands.
template <class NextRun>
class ByteRuns {
public:
    ByteRuns(ByteReader& in, bool coded, NextRun next) : m_in(in), m_coded(coded), m_next(next) {}

    bool Read(BYTE* dst, std::size_t n)
    {
        if (!m_coded)
            return m_in.Read(dst, n);
        while (n > 0) {
            if (m_left == 0 && !m_next(m_in, m_left, m_value))
                return false;
            const std::size_t k = n < m_left ? n : m_left;
            std::memset(dst, m_value, k);
            dst += k;
            n -= k;
            m_left -= static_cast<unsigned>(k);
        }
        return true;
    }

    // True when the last packet read ended with the bytes asked for: a run left over reaches
    // past the row or picture those bytes were.
    bool RunEnded() const { return m_left == 0; }

private:
    ByteReader& m_in;
    bool m_coded;
    NextRun m_next;
    unsigned m_left = 0;
    BYTE m_value = 0;
};

// Index of pixel x in a row of 1, 4 or 8 bits per pixel (most significant bits first).
inline BYTE RowIndex(const BYTE* row, WORD bpp, DWORD x)
{
    switch (bpp) {
    case 1: return static_cast<BYTE>((row[x >> 3] >> (7 - (x & 7))) & 1);
    case 4: return static_cast<BYTE>((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F);
    default: return row[x];
    }
}

inline void SetRowIndex(BYTE* row, WORD bpp, DWORD x, BYTE v)
{
    switch (bpp) {
    case 1: {
        const BYTE mask = static_cast<BYTE>(0x80 >> (x & 7));
        row[x >> 3] = static_cast<BYTE>((v & 1) ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask));
        break;
    }
    case 4: {
        const int shift = (x & 1) ? 0 : 4;
        row[x >> 1] = static_cast<BYTE>((row[x >> 1] & ~(0x0F << shift)) | ((v & 0x0F) << shift));
        break;
    }
    default: row[x] = v;
    }
}

// Colour of pixel x in a row of the image (paletted or 24-bit).
inline RGBQUAD RowColor(const CxImage& image, const BYTE* row, DWORD x)
{
    if (image.GetBpp() == 24)
        return {row[x * 3], row[x * 3 + 1], row[x * 3 + 2], 0};
    return image.GetPaletteColor(RowIndex(row, image.GetBpp(), x));
}

// True when the palette runs evenly from black to white over all its entries (two or more).
bool IsGrayRamp(const CxImage& image);

// Brightness 0..255 with the usual weights for red, green and blue.
inline BYTE Luma(RGBQUAD c)
{
    return static_cast<BYTE>((299u * c.rgbRed + 587u * c.rgbGreen + 114u * c.rgbBlue + 500u) / 1000u);
}

} // namespace kitcodec

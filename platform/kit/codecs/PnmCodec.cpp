// Portable any-maps: P1 to P6 read (bits, grey and colour, as text or binary, samples of up
// to 16 bits scaled to 8), P5 written for grey pictures and P6 for all others.

#include "platform/kit/codecs/CodecHelpers.h"

#include <cstdio>

namespace {

using kitcodec::Fail;

bool IsSpace(BYTE c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Text-level reading of the header and of the text formats: white space and comments
// ("#" to the end of the line) separate tokens.
class PnmText {
public:
    explicit PnmText(ByteReader& in) : m_in(in) {}

    bool SkipSpace()
    {
        BYTE c = 0;
        while (Peek(c)) {
            if (c == '#') {
                while (m_in.ReadU8(c) && c != '\n' && c != '\r') {
                }
            } else if (IsSpace(c)) {
                m_in.Skip(1);
            } else {
                return true;
            }
        }
        return false;
    }

    // A decimal number; one of more than nine digits reads as kHuge, so that a size too large
    // for the kit is told as such rather than as a bad header.
    bool Number(std::uint64_t& value)
    {
        if (!SkipSpace())
            return false;
        value = 0;
        int digits = 0;
        BYTE c = 0;
        while (Peek(c) && c >= '0' && c <= '9') {
            value = ++digits > 9 ? kHuge : value * 10 + (c - '0');
            m_in.Skip(1);
        }
        return digits > 0;
    }

    static constexpr std::uint64_t kHuge = 1000000000;

    // One "0" or "1" of a P1 file, which needs no space between digits.
    bool Bit(BYTE& bit)
    {
        BYTE c = 0;
        if (!SkipSpace() || !m_in.ReadU8(c) || (c != '0' && c != '1'))
            return false;
        bit = static_cast<BYTE>(c - '0');
        return true;
    }

private:
    bool Peek(BYTE& c) const { return m_in.Peek(&c, 1); }

    ByteReader& m_in;
};

class PnmCodec : public ImageCodec {
public:
    DWORD Type() const override { return CXIMAGE_FORMAT_PNM; }
    bool CanEncode() const override { return true; }
    bool CanDecodeFile() const override { return true; }

    bool Decode(ByteReader& in, CxImage& out, const CxImage& settings) const override
    {
        BYTE magic[2] = {};
        if (!in.Read(magic, 2) || magic[0] != 'P' || magic[1] < '1' || magic[1] > '6')
            return Fail(out, "Not a PNM file");
        const int kind = magic[1] - '0';
        const bool bits = kind == 1 || kind == 4;
        const bool color = kind == 3 || kind == 6;
        const bool binary = kind >= 4;
        PnmText text(in);
        std::uint64_t width = 0, height = 0, maxValue = 1;
        if (!text.Number(width) || !text.Number(height) || (!bits && !text.Number(maxValue)))
            return Fail(out, "PNM: bad header");
        if (maxValue == 0 || maxValue > 65535)
            return Fail(out, "PNM: bad maximum sample value");
        if (!CheckSize(width, height, out))
            return false;
        const auto w = static_cast<DWORD>(width), h = static_cast<DWORD>(height);
        // A single white-space character ends the header of the binary formats.
        BYTE separator = 0;
        if (binary && (!in.ReadU8(separator) || !IsSpace(separator)))
            return Fail(out, "PNM: bad header");
        const unsigned channels = color ? 3 : 1;
        const unsigned sampleBytes = maxValue > 255 ? 2 : 1;
        const std::size_t rowBytes = bits ? (std::size_t{w} + 7) / 8 : std::size_t{w} * channels * sampleBytes;
        // Text samples take at least one character each, so the file's size bounds the picture.
        const unsigned long long minBytes = binary ? 1ull * rowBytes * h : 1ull * w * h * channels;
        if (in.Remaining() < minBytes)
            return Fail(out, "PNM: file too short for its pixels");
        const WORD bpp = bits ? 1 : color ? 24 : 8;
        if (IsProbe(settings)) {
            SetHeaderInfo(out, w, h, bpp);
            return true;
        }
        if (!out.Create(w, h, bpp, Type()))
            return false;
        if (bits) {
            out.SetPaletteColor(0, 255, 255, 255);
            out.SetPaletteColor(1, 0, 0, 0);
        } else if (!color) {
            out.SetGrayPalette();
        }

        std::vector<BYTE> raw(binary ? rowBytes : 0);
        for (DWORD r = 0; r < h; ++r) {
            if (!RowDone(settings, out, r, h))
                return false;
            BYTE* dst = out.GetBits(h - 1 - r);
            if (bits && binary) {
                if (!in.Read(dst, rowBytes))
                    return Fail(out, "PNM: file ends in the pixels");
                continue;
            }
            if (binary && !in.Read(raw.data(), rowBytes))
                return Fail(out, "PNM: file ends in the pixels");
            for (DWORD x = 0; x < w; ++x) {
                if (bits) {
                    BYTE bit = 0;
                    if (!text.Bit(bit))
                        return Fail(out, "PNM: bad pixel text");
                    kitcodec::SetRowIndex(dst, 1, x, bit);
                    continue;
                }
                for (unsigned c = 0; c < channels; ++c) {
                    std::uint64_t v = 0;
                    const std::size_t at = (std::size_t{x} * channels + c) * sampleBytes;
                    if (binary)
                        v = sampleBytes == 2 ? (raw[at] << 8u) | raw[at + 1] : raw[at];
                    else if (!text.Number(v))
                        return Fail(out, "PNM: bad pixel text");
                    const BYTE s = static_cast<BYTE>(((v > maxValue ? maxValue : v) * 255u + maxValue / 2) / maxValue);
                    dst[color ? x * 3 + 2 - c : x] = s;
                }
            }
        }
        return true;
    }

    bool Encode(const CxImage& image, ByteWriter& out) const override
    {
        const bool grey = image.IsGrayScale();
        const DWORD w = image.GetWidth();
        const DWORD h = image.GetHeight();
        char header[64];
        const int n = std::snprintf(header, sizeof header, "P%c\n%u %u\n255\n", grey ? '5' : '6', w, h);
        if (!out.Write(header, static_cast<std::size_t>(n)))
            return false;
        std::vector<BYTE> row(std::size_t{w} * (grey ? 1 : 3));
        for (DWORD r = 0; r < h; ++r) {
            const BYTE* src = image.GetBits(h - 1 - r);
            for (DWORD x = 0; x < w; ++x) {
                const RGBQUAD c = kitcodec::RowColor(image, src, x);
                if (grey) {
                    row[x] = c.rgbRed;
                } else {
                    row[x * 3] = c.rgbRed;
                    row[x * 3 + 1] = c.rgbGreen;
                    row[x * 3 + 2] = c.rgbBlue;
                }
            }
            if (!out.Write(row.data(), row.size()))
                return false;
        }
        return true;
    }
};

} // namespace

std::unique_ptr<ImageCodec> MakePnmCodec() { return std::make_unique<PnmCodec>(); }

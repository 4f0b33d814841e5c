// PGX files, the single-component test format of the JPEG 2000 tools: a text header
// "PG <ML|LM> [+|-]<depth> <width> <height>" and then raw samples of 1, 2 or 4 bytes.
// Read into 8-bit grey; written as 8-bit unsigned grey (colour pictures by their luminance).

#include "platform/kit/codecs/CodecHelpers.h"

#include <cstdio>

namespace {

using kitcodec::Fail;

// Only space and tab count as blanks. A line break is not one, so every header field has to sit on
// the header's first line.
bool IsBlank(BYTE c) { return c == ' ' || c == '\t'; }

// Moves past spaces and tabs, then reports whether any byte is left. A header that is cut off
// right after its blanks fails here.
bool SkipBlanks(ByteReader& in)
{
    BYTE c = 0;
    while (in.Peek(&c, 1) && IsBlank(c))
        in.Skip(1);
    return in.Remaining() > 0;
}

// Reads an unsigned decimal number and stops at the first non-digit without consuming it. Nine
// digits at most keeps the value below 10^9, so it never overflows a DWORD. A tenth digit, or no
// digit at all, fails.
bool ReadNumber(ByteReader& in, DWORD& value)
{
    if (!SkipBlanks(in))
        return false;
    value = 0;
    int digits = 0;
    BYTE c = 0;
    while (in.Peek(&c, 1)) {
        if (c < '0' || c > '9')
            break;
        if (++digits > 9)
            return false;
        value = value * 10 + (c - '0');
        in.Skip(1);
    }
    return digits > 0;
}

struct PgxHeader {
    bool bigEndian = true;
    bool isSigned = false;
    DWORD depth = 0, width = 0, height = 0;
};

bool ReadHeader(ByteReader& in, PgxHeader& h)
{
    BYTE p = 0, g = 0, e1 = 0, e2 = 0, c = 0;
    if (!in.ReadU8(p) || !in.ReadU8(g) || p != 'P' || g != 'G' || !SkipBlanks(in) || !in.ReadU8(e1) || !in.ReadU8(e2))
        return false;
    // The letters "ML" mark big-endian samples and "LM" little-endian ones. The letters may follow
    // "PG" directly or after blanks.
    if ((e1 == 'M' && e2 == 'L') || (e1 == 'L' && e2 == 'M'))
        h.bigEndian = e1 == 'M';
    else
        return false;
    if (!SkipBlanks(in))
        return false;
    // The sign is optional. A '-' marks signed samples, while '+' or no sign marks unsigned ones.
    BYTE sign = 0;
    if (in.Peek(&sign, 1) && (sign == '+' || sign == '-')) {
        h.isSigned = sign == '-';
        in.Skip(1);
    }
    if (!ReadNumber(in, h.depth) || !ReadNumber(in, h.width) || !ReadNumber(in, h.height))
        return false;
    // The header line ends with one line break (some writers put blanks before it).
    SkipBlanks(in);
    if (!in.ReadU8(c))
        return false;
    BYTE next = 0;
    // A carriage return counts only when a line feed follows it. Samples therefore start right
    // after "\r\n" or "\n", and a lone '\r' fails the check below.
    if (c == '\r' && in.Peek(&next, 1) && next == '\n')
        in.ReadU8(c);
    // Limiting depth to 1..32 keeps Decode's shifts by depth and by depth - 1 within range.
    return c == '\n' && h.depth >= 1 && h.depth <= 32;
}

class PgxCodec : public ImageCodec {
public:
    DWORD Type() const override { return CXIMAGE_FORMAT_PGX; }
    bool CanEncode() const override { return true; }
    bool CanDecodeFile() const override { return true; }

    bool Decode(ByteReader& in, CxImage& out, const CxImage& settings) const override
    {
        PgxHeader h;
        if (!ReadHeader(in, h))
            return Fail(out, "Not a PGX file");
        if (!CheckSize(h.width, h.height, out))
            return false;
        // Each sample takes the smallest size of 1, 2 or 4 bytes that holds the depth. For
        // example, 12 bits use 2 bytes and 17 bits use 4.
        const unsigned sampleBytes = h.depth <= 8 ? 1 : h.depth <= 16 ? 2 : 4;
        const std::size_t rowBytes = std::size_t{h.width} * sampleBytes;
        // The check divides instead of multiplying, so it cannot overflow.
        if (in.Remaining() / rowBytes < h.height)
            return Fail(out, "PGX: file too short for its pixels");
        if (IsProbe(settings)) {
            SetHeaderInfo(out, h.width, h.height, 8);
            return true;
        }
        if (!out.Create(h.width, h.height, 8, Type()))
            return false;
        out.SetGrayPalette();

        // Samples go to 0..255 over their full range; signed ones are moved up by half of it.
        const double top = h.depth == 32 ? 4294967295.0 : static_cast<double>((1ull << h.depth) - 1);
        const double offset = h.isSigned ? static_cast<double>(1ull << (h.depth - 1)) : 0.0;
        // The mask drops the bits above the depth, such as the top four bits of a 12-bit sample
        // stored in 2 bytes.
        const unsigned long long mask = h.depth == 32 ? 0xFFFFFFFFull : (1ull << h.depth) - 1;
        std::vector<BYTE> row(rowBytes);
        for (DWORD r = 0; r < h.height; ++r) {
            if (!RowDone(settings, out, r, h.height))
                return false;
            if (!in.Read(row.data(), rowBytes))
                return Fail(out, "PGX: file ends in the pixels");
            // File rows run top to bottom, while the picture stores its rows bottom-up.
            BYTE* dst = out.GetBits(h.height - 1 - r);
            for (DWORD x = 0; x < h.width; ++x) {
                const BYTE* s = row.data() + std::size_t{x} * sampleBytes;
                unsigned long long raw = 0;
                // Bytes are joined most significant first. For big-endian data the first byte gets
                // the highest shift; for little-endian data the last byte does.
                for (unsigned i = 0; i < sampleBytes; ++i)
                    raw |= static_cast<unsigned long long>(s[h.bigEndian ? i : sampleBytes - 1 - i])
                           << (8 * (sampleBytes - 1 - i));
                raw &= mask;
                double v = static_cast<double>(raw);
                // A set sign bit means a negative two's-complement value, and subtracting 2^depth
                // recovers it. For 8 bits, raw 255 becomes -1; the offset of 128 lifts it to 127,
                // which scales to 127.
                if (h.isSigned && raw >> (h.depth - 1))
                    v -= top + 1.0;
                // Adding 0.5 rounds to the nearest value. For unsigned 12-bit 2048: 2048 * 255 /
                // 4095 + 0.5 = 128.03, stored as 128.
                v = (v + offset) * 255.0 / top + 0.5;
                dst[x] = static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        }
        return true;
    }

    bool Encode(const CxImage& image, ByteWriter& out) const override
    {
        const DWORD w = image.GetWidth();
        const DWORD h = image.GetHeight();
        char header[64];
        // With one byte per sample, the big-endian tag does not change the bytes written.
        const int n = std::snprintf(header, sizeof header, "PG ML + 8 %u %u\n", w, h);
        if (!out.Write(header, static_cast<std::size_t>(n)))
            return false;
        std::vector<BYTE> row(w);
        for (DWORD r = 0; r < h; ++r) {
            const BYTE* src = image.GetBits(h - 1 - r);
            for (DWORD x = 0; x < w; ++x)
                row[x] = kitcodec::Luma(kitcodec::RowColor(image, src, x));
            if (!out.Write(row.data(), row.size()))
                return false;
        }
        return true;
    }
};

} // namespace

std::unique_ptr<ImageCodec> MakePgxCodec() { return std::make_unique<PgxCodec>(); }

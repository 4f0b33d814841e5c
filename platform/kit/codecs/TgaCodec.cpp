// Targa files: colour-mapped, true-colour and grey pictures, raw or run-length coded, with
// 8, 15, 16, 24 and 32 bits per pixel (16 in a grey file: grey, then alpha). Written raw: colour-mapped for paletted pictures,
// 24 bits, or 32 bits when the picture has an alpha plane.

#include "platform/kit/codecs/CodecHelpers.h"

#include <array>
#include <cstring>

namespace {

using kitcodec::Fail;

// Fields in file order, except the two origin words that ReadHeader discards.
struct TgaHeader {
    BYTE idLength = 0;
    BYTE colorMapType = 0;
    BYTE imageType = 0;
    WORD mapFirst = 0;
    WORD mapLength = 0;
    BYTE mapEntryBits = 0;
    WORD width = 0;
    WORD height = 0;
    BYTE pixelBits = 0;
    BYTE descriptor = 0;
};

// sizeof counts the closing null: 18 bytes placed at offset 8 fill the 26-byte footer exactly.
constexpr char kFooterSignature[] = "TRUEVISION-XFILE.";

// Reads the 18-byte little-endian header. Both origin words go into skipOrigin and are lost, so
// only the descriptor bits set the row and column order.
bool ReadHeader(ByteReader& in, TgaHeader& h)
{
    WORD skipOrigin = 0;
    return in.ReadU8(h.idLength) && in.ReadU8(h.colorMapType) && in.ReadU8(h.imageType) && in.ReadLE16(h.mapFirst)
           && in.ReadLE16(h.mapLength) && in.ReadU8(h.mapEntryBits) && in.ReadLE16(skipOrigin)
           && in.ReadLE16(skipOrigin) && in.ReadLE16(h.width) && in.ReadLE16(h.height) && in.ReadU8(h.pixelBits)
           && in.ReadU8(h.descriptor);
}

// The low three bits give the kind (1 colour-mapped, 2 true colour, 3 grey), and bit 3 marks
// run-length coding. For example, type 9 is coded colour-mapped.
bool IsColorMapped(const TgaHeader& h) { return (h.imageType & 7) == 1; }
bool IsGrey(const TgaHeader& h) { return (h.imageType & 7) == 3; }
bool IsRle(const TgaHeader& h) { return (h.imageType & 8) != 0; }

// Targa has no magic number, so a header is taken only when every field is one a writer
// produces; that keeps detection from claiming other formats' files.
bool IsPlausible(const TgaHeader& h)
{
    const BYTE kind = h.imageType & 7;
    // Only bits 0, 1 and 3 may be set, leaving types 1 to 3 and 9 to 11. The descriptor's top two
    // bits must be zero.
    if ((h.imageType & ~0x0B) != 0 || kind < 1 || kind > 3 || h.colorMapType > 1)
        return false;
    if (h.width == 0 || h.height == 0 || (h.descriptor & 0xC0) != 0)
        return false;
    const bool mapBitsOk = h.mapEntryBits == 15 || h.mapEntryBits == 16 || h.mapEntryBits == 24 || h.mapEntryBits == 32;
    if (h.colorMapType == 1 && (!mapBitsOk || h.mapLength == 0))
        return false;
    switch (kind) {
    case 1: return h.colorMapType == 1 && h.pixelBits == 8;
    case 2: return h.pixelBits == 15 || h.pixelBits == 16 || h.pixelBits == 24 || h.pixelBits == 32;
    default: return h.pixelBits == 8 || h.pixelBits == 16;
    }
}

// Five bits each of blue, green and red, low bits first; bit 15 is ignored. Replicating the top
// bits spreads 0 to 31 over 0 to 255. For example, 16 becomes 128 | 4 = 132.
RGBQUAD From16(WORD v)
{
    const auto expand = [](unsigned c) { return static_cast<BYTE>((c << 3) | (c >> 2)); };
    return {expand(v & 0x1F), expand((v >> 5) & 0x1F), expand((v >> 10) & 0x1F), 0};
}

// One pixel (or colour-map entry) of `bytes` bytes in file order to a colour; alpha in rgbReserved.
RGBQUAD ToColor(const BYTE* p, unsigned bytes)
{
    // File order is blue, green, red (then alpha), which matches RGBQUAD. Three-byte pixels get
    // alpha 255 and 16-bit pixels alpha 0.
    switch (bytes) {
    case 2: return From16(static_cast<WORD>(p[0] | (p[1] << 8)));
    case 3: return {p[0], p[1], p[2], 255};
    default: return {p[0], p[1], p[2], p[3]};
    }
}

// Unpacks run-length packets into whole rows; a packet may carry over into the next row.
class RleRows {
public:
    RleRows(ByteReader& in, unsigned pixelBytes) : m_in(in), m_bytes(pixelBytes) {}

    // Fills `pixels` pixels from packets. What is left of a packet (m_left) stays for the next
    // call, so a packet may span rows.
    bool ReadRow(BYTE* dst, DWORD pixels)
    {
        while (pixels > 0) {
            if (m_left == 0 && !StartPacket())
                return false;
            const DWORD n = pixels < m_left ? pixels : m_left;
            if (m_repeat) {
                for (DWORD i = 0; i < n; ++i, dst += m_bytes)
                    std::memcpy(dst, m_value.data(), m_bytes);
            } else {
                if (!m_in.Read(dst, std::size_t{n} * m_bytes))
                    return false;
                dst += std::size_t{n} * m_bytes;
            }
            m_left -= n;
            pixels -= n;
        }
        return true;
    }

    // True when the last packet ended with the pixels asked for.
    bool RunEnded() const { return m_left == 0; }

private:
    bool StartPacket()
    {
        BYTE head = 0;
        if (!m_in.ReadU8(head))
            return false;
        // Example: head 0x83 gives 4 copies of the one pixel that follows, and 0x02 gives 3
        // literal pixels. A packet covers 1 to 128 pixels.
        m_left = (head & 0x7Fu) + 1;
        m_repeat = (head & 0x80) != 0;
        return !m_repeat || m_in.Read(m_value.data(), m_bytes);
    }

    ByteReader& m_in;
    unsigned m_bytes;
    DWORD m_left = 0;
    bool m_repeat = false;
    // Four bytes hold the widest pixel, 32 bits.
    std::array<BYTE, 4> m_value{};
};

class TgaCodec : public ImageCodec {
public:
    DWORD Type() const override { return CXIMAGE_FORMAT_TGA; }
    bool CanEncode() const override { return true; }
    bool CanDecodeFile() const override { return true; }

    bool Decode(ByteReader& in, CxImage& out, const CxImage& settings) const override
    {
        TgaHeader h;
        if (!ReadHeader(in, h) || !IsPlausible(h))
            return Fail(out, "Not a TGA file");
        const WORD bpp = (IsColorMapped(h) || IsGrey(h)) ? 8 : 24;
        if (!CheckSize(h.width, h.height, out))
            return false;
        // The image id is skipped unread; its length byte is at most 255.
        if (!in.Skip(h.idLength))
            return Fail(out, "TGA: file ends in the image id");

        std::array<RGBQUAD, 256> palette{};
        if (h.colorMapType == 1 && !ReadColorMap(in, h, palette))
            return Fail(out, "TGA: file ends in the colour map");

        // 15 and 16 bits take 2 bytes, 24 take 3 and 32 take 4.
        const unsigned pixelBytes = (h.pixelBits + 7u) / 8u;
        const unsigned long long rawSize = 1ull * h.width * h.height * pixelBytes;
        // A run-length packet covers at most 128 pixels, so the file's size bounds the picture.
        const unsigned long long minSize = IsRle(h) ? (1ull * h.width * h.height + 127) / 128 * (1 + pixelBytes) : rawSize;
        if (in.Remaining() < minSize)
            return Fail(out, "TGA: file too short for its pixels");
        if (IsProbe(settings)) {
            SetHeaderInfo(out, h.width, h.height, bpp);
            return true;
        }
        if (!out.Create(h.width, h.height, bpp, Type()))
            return false;
        if (IsGrey(h))
            out.SetGrayPalette();
        else if (IsColorMapped(h))
            out.SetPalette(palette.data(), 256);
        // The descriptor's low four bits count alpha bits; alpha is read only from 32-bit colour
        // or 16-bit grey pixels.
        const bool useAlpha = (h.pixelBits == 32 || (IsGrey(h) && h.pixelBits == 16)) && (h.descriptor & 0x0F) != 0;
        if (useAlpha && !out.AlphaCreate())
            return Fail(out, "TGA: no memory for the alpha plane");

        std::vector<BYTE> line(std::size_t{h.width} * pixelBytes);
        RleRows rle(in, pixelBytes);
        const bool topDown = (h.descriptor & 0x20) != 0;
        const bool rightToLeft = (h.descriptor & 0x10) != 0;
        for (DWORD r = 0; r < h.height; ++r) {
            if (!RowDone(settings, out, r, h.height))
                return false;
            const bool ok = IsRle(h) ? rle.ReadRow(line.data(), h.width) : in.Read(line.data(), line.size());
            if (!ok)
                return Fail(out, "TGA: file ends in the pixels");
            // In raw files rle is never used, so its m_left stays 0 and this check passes.
            if (r + 1 == h.height && !rle.RunEnded())
                return Fail(out, "TGA: run-length data past the end of the picture");
            // Without the top-down bit, file rows come bottom-up like the image's own rows, so r
            // is used as it stands.
            const DWORD y = topDown ? h.height - 1 - r : r;
            BYTE* dst = out.GetBits(y);
            for (DWORD x = 0; x < h.width; ++x) {
                const DWORD dx = rightToLeft ? h.width - 1 - x : x;
                const BYTE* p = line.data() + std::size_t{x} * pixelBytes;
                // Grey and colour-mapped pixels keep their first byte as the index; in 16-bit grey
                // the second byte is alpha.
                if (bpp == 8) {
                    dst[dx] = p[0];
                    if (useAlpha)
                        out.AlphaSet(static_cast<long>(dx), static_cast<long>(y), p[1]);
                    continue;
                }
                const RGBQUAD c = ToColor(p, pixelBytes);
                dst[dx * 3] = c.rgbBlue;
                dst[dx * 3 + 1] = c.rgbGreen;
                dst[dx * 3 + 2] = c.rgbRed;
                if (useAlpha)
                    out.AlphaSet(static_cast<long>(dx), static_cast<long>(y), c.rgbReserved);
            }
        }
        return true;
    }

    bool Encode(const CxImage& image, ByteWriter& out) const override
    {
        // The header stores width and height in 16 bits each.
        if (image.GetWidth() > 0xFFFF || image.GetHeight() > 0xFFFF) {
            image.SetLastError("TGA: picture wider or taller than 65535 pixels");
            return false;
        }
        const WORD bpp = image.GetBpp();
        const bool mapped = bpp <= 8;
        const bool alpha = !mapped && image.AlphaIsValid();
        const DWORD colors = mapped ? image.GetNumColors() : 0;
        // A paletted picture reporting no colours is refused rather than written with an empty
        // map.
        if (mapped && colors == 0)
            return false;
        // The 18 header bytes are: id length, map type, image type, map start (2), map length (2),
        // map entry bits, origin (4, zero), width (2), height (2), pixel bits, and alpha bits. Bit
        // 5 of the descriptor stays clear for bottom-up rows.
        const BYTE header[18] = {0,
                                 static_cast<BYTE>(mapped ? 1 : 0),
                                 static_cast<BYTE>(mapped ? 1 : 2),
                                 0,
                                 0,
                                 static_cast<BYTE>(colors & 0xFF),
                                 static_cast<BYTE>(colors >> 8),
                                 static_cast<BYTE>(mapped ? 24 : 0),
                                 0,
                                 0,
                                 0,
                                 0,
                                 static_cast<BYTE>(image.GetWidth() & 0xFF),
                                 static_cast<BYTE>(image.GetWidth() >> 8),
                                 static_cast<BYTE>(image.GetHeight() & 0xFF),
                                 static_cast<BYTE>(image.GetHeight() >> 8),
                                 static_cast<BYTE>(mapped ? 8 : (alpha ? 32 : 24)),
                                 static_cast<BYTE>(alpha ? 8 : 0)};
        if (!out.Write(header, sizeof header))
            return false;
        for (DWORD i = 0; i < colors; ++i) {
            const RGBQUAD c = image.GetPaletteColor(static_cast<BYTE>(i));
            // Each entry is 3 bytes, blue first, to match the 24 map entry bits in the header.
            const BYTE entry[3] = {c.rgbBlue, c.rgbGreen, c.rgbRed};
            if (!out.Write(entry, 3))
                return false;
        }
        // Rows bottom-up, as the header's origin says, so they go out in the image's own order.
        const DWORD w = image.GetWidth();
        // The line holds 4 bytes per pixel with alpha, 1 for paletted pictures and 3 otherwise.
        std::vector<BYTE> line(std::size_t{w} * (alpha ? 4 : (mapped ? 1 : 3)));
        for (DWORD y = 0; y < image.GetHeight(); ++y) {
            const BYTE* src = image.GetBits(y);
            if (mapped) {
                for (DWORD x = 0; x < w; ++x)
                    line[x] = kitcodec::RowIndex(src, bpp, x);
            } else if (alpha) {
                for (DWORD x = 0; x < w; ++x) {
                    // Blue, green and red from the image, then alpha, the order ToColor reads
                    // back.
                    std::memcpy(&line[x * 4], src + x * 3, 3);
                    line[x * 4 + 3] = image.AlphaGet(static_cast<long>(x), static_cast<long>(y));
                }
            } else {
                std::memcpy(line.data(), src, line.size());
            }
            if (!out.Write(line.data(), line.size()))
                return false;
        }
        // Both footer offsets stay zero, so the file declares no extension or developer area.
        BYTE footer[26] = {};
        std::memcpy(footer + 8, kFooterSignature, sizeof kFooterSignature);
        return out.Write(footer, sizeof footer);
    }

private:
    static bool ReadColorMap(ByteReader& in, const TgaHeader& h, std::array<RGBQUAD, 256>& palette)
    {
        // Entries are 2, 3 or 4 bytes. They land from mapFirst on, and entries past 255 are read
        // but dropped; for example, mapFirst 250 with mapLength 10 keeps 6. Map alpha is cleared.
        const unsigned entryBytes = (h.mapEntryBits + 7u) / 8u;
        BYTE entry[4] = {};
        for (unsigned i = 0; i < h.mapLength; ++i) {
            if (!in.Read(entry, entryBytes))
                return false;
            const unsigned index = h.mapFirst + i;
            if (index < palette.size()) {
                palette[index] = ToColor(entry, entryBytes);
                palette[index].rgbReserved = 0;
            }
        }
        return true;
    }
};

} // namespace

std::unique_ptr<ImageCodec> MakeTgaCodec() { return std::make_unique<TgaCodec>(); }

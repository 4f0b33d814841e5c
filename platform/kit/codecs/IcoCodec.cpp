// Icons and cursors (reading only): one picture per directory entry, each a device-independent
// bitmap with its AND mask or a PNG file.
#include "platform/kit/codecs/BmpCodec.h"
#include "platform/kit/codecs/CodecHelpers.h"

#include <cstring>

namespace {

using kitcodec::Fail;

constexpr std::size_t kDirectoryStart = 6;   // reserved, type and count
constexpr std::size_t kEntrySize = 16;

// Values from one 16-byte directory entry; size and offset locate the picture's bytes within the
// whole file.
struct Entry {
    DWORD width = 0, height = 0;
    WORD bpp = 0;
    DWORD size = 0, offset = 0;
};

// The header must have reserved 0, type 1 or 2 and at least one entry. The whole directory is
// checked to fit before the loop, so the reads inside cannot run short and their results go
// unchecked. For example, a count of 3 needs 48 bytes after the header.
bool ReadDirectory(ByteReader& in, std::vector<Entry>& entries, CxImage& out)
{
    WORD reserved = 0, type = 0, count = 0;
    if (!in.ReadLE16(reserved) || !in.ReadLE16(type) || !in.ReadLE16(count) || reserved != 0 || (type != 1 && type != 2) ||
        count == 0)
        return Fail(out, "ICO: not an icon or cursor file");
    if (std::size_t(count) * kEntrySize > in.Remaining())
        return Fail(out, "ICO: directory truncated");
    entries.resize(count);
    for (Entry& e : entries) {
        BYTE w = 0, h = 0, colors = 0, unused = 0;
        WORD planes = 0, bits = 0;
        in.ReadU8(w), in.ReadU8(h), in.ReadU8(colors), in.ReadU8(unused);
        in.ReadLE16(planes), in.ReadLE16(bits), in.ReadLE32(e.size), in.ReadLE32(e.offset);
        // A stored 0 stands for 256, so sizes run from 1 to 256.
        e.width = w ? w : 256;
        e.height = h ? h : 256;
        // Cursors keep the hot spot where icons keep planes and depth.
        e.bpp = type == 1 && bits ? bits : colors == 2 ? 1 : colors && colors <= 16 ? 4 : 8;
    }
    return true;
}

// 32-bit entries keep alpha in the fourth byte; the others take it from the AND mask.
bool DecodeDibEntry(ByteReader& in, CxImage& out, const CxImage& settings)
{
    DibHeader h;
    std::vector<RGBQUAD> palette;
    if (!ReadDibHeader(in, h, out, 2) || !ReadDibPalette(in, h, palette, out))
        return false;
    // Only uncompressed 32-bit data gets the top byte as alpha; with bitfields the masks read from
    // the header stand.
    if (h.bpp == 32 && h.compression == 0)
        h.masks[3] = 0xFF000000;
    // The AND mask starts right after the colour bitmap, so the pixel start is kept to locate it.
    const std::size_t bits = in.Tell();
    // Rows pad to 4 bytes. For example, 16 pixels at 4 bpp is 64 bits, so 8 bytes per row; at
    // height 16 that is 128 bytes.
    const std::uint64_t xorBytes = ((std::uint64_t(h.width) * h.bpp + 31) / 32) * 4 * std::uint64_t(h.height);
    if (!DecodeDibBits(in, bits, h, palette, out, settings, false))
        return false;
    // A picture whose own data produced alpha ignores the mask.
    if (out.AlphaIsValid())
        return true;
    // The mask is 1 bpp with rows padded to 32 bits: width 16 gives 4 bytes, width 40 gives 8.
    const std::uint64_t maskRow = ((std::uint64_t(h.width) + 31) / 32) * 4;
    const std::uint64_t maskAt = bits + xorBytes;
    // Some writers leave the mask out; the picture is then opaque. A mask begun but cut short
    // is a damaged file.
    if (h.compression != 0 || maskAt >= in.Size())
        return true;
    if (maskAt + maskRow * std::uint64_t(h.height) > in.Size())
        return Fail(out, "ICO: file ends in the transparency mask");
    const BYTE* mask = in.Data() + maskAt;
    // A first pass looks for any set bit, so an all-clear mask allocates no alpha channel; bit 7
    // of each byte is the leftmost pixel.
    bool any = false;
    for (long y = 0; y < h.height && !any; ++y)
        for (long x = 0; x < h.width && !any; ++x)
            any = (mask[std::size_t(y) * maskRow + std::size_t(x >> 3)] >> (7 - (x & 7))) & 1;
    // If the alpha channel cannot be created, the picture stays opaque rather than failing.
    if (!any || !out.AlphaCreate())
        return true;
    // Each pixel with a set mask bit gets alpha 0; the others keep what AlphaCreate gave them.
    for (long y = 0; y < h.height; ++y)
        for (long x = 0; x < h.width; ++x)
            if ((mask[std::size_t(y) * maskRow + std::size_t(x >> 3)] >> (7 - (x & 7))) & 1)
                out.AlphaSet(x, y, 0);
    return true;
}

class IcoCodec : public ImageCodec {
public:
    DWORD Type() const override { return CXIMAGE_FORMAT_ICO; }

    bool Decode(ByteReader& in, CxImage& out, const CxImage& settings) const override
    {
        std::vector<Entry> entries;
        if (!ReadDirectory(in, entries, out))
            return false;
        // The requested frame indexes the directory; a negative frame or one at or past the count
        // fails.
        const long frame = settings.GetFrame();
        if (frame < 0 || std::size_t(frame) >= entries.size())
            return Fail(out, "ICO: no such picture in the file");
        const Entry& e = entries[std::size_t(frame)];
        // offset ≤ file size is tested first, so in.Size() - e.offset cannot wrap. The 8-byte
        // minimum keeps the signature comparison inside the picture.
        if (e.offset > in.Size() || e.size > in.Size() - e.offset || e.size < 8)
            return Fail(out, "ICO: picture outside the file");
        // With 2 entries, a picture must start at byte 38 or later.
        if (e.offset < kDirectoryStart + kEntrySize * entries.size())
            return Fail(out, "ICO: picture overlaps the directory");
        // A probe reports the directory's size and depth without decoding the picture.
        if (IsProbe(settings)) {
            SetHeaderInfo(out, e.width, e.height, e.bpp);
            out.SetNumFrames(long(entries.size()));
            return true;
        }
        // The picture is read through its own reader over the e.size bytes at e.offset.
        ByteReader entry(in.Data() + e.offset, e.size);
        static const BYTE kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        bool ok;
        // A PNG signature hands the bytes to the registered PNG codec; with none registered, the
        // decode fails.
        if (std::memcmp(entry.Data(), kPng, 8) == 0) {
            const ImageCodec* png = FindCodec(CXIMAGE_FORMAT_PNG);
            ok = png && png->Decode(entry, out, settings);
        } else {
            ok = DecodeDibEntry(entry, out, settings);
        }
        if (!ok) {
            // A message already set by the inner decoder is kept; the generic one fills only an
            // empty error.
            if (!*out.GetLastError())
                out.SetLastError("ICO: bad picture");
            return false;
        }
        // The type is ICO even when the PNG codec did the decoding.
        out.SetType(CXIMAGE_FORMAT_ICO);
        out.SetNumFrames(long(entries.size()));
        return true;
    }
};

} // namespace

std::unique_ptr<ImageCodec> MakeIcoCodec()
{
    return std::make_unique<IcoCodec>();
}

// Sun raster files: 1, 8, 24 and 32 bits, raw or byte-run coded, with an optional colour map.
// Written raw: 1 bit for black-and-white pictures, 8 bits with a colour map for the other
// paletted ones, 24 bits for true colour.

#include "platform/kit/codecs/CodecHelpers.h"

#include <array>
#include <cstring>

namespace {

using kitcodec::Fail;

// Compared with the first big-endian word of the header; any other value fails decoding as "Not a
// Sun raster file".
constexpr DWORD kMagic = 0x59A66A95;
// Decode accepts type values 0 to 3. Only kTypeRle is run-length coded, and only kTypeRgb stores
// true-colour pixels red first.
constexpr DWORD kTypeStandard = 1, kTypeRle = 2, kTypeRgb = 3;   // 0 is the old form of 1
constexpr DWORD kMapNone = 0, kMapRgb = 1;
constexpr BYTE kRleEscape = 0x80;

// Fields in file order, each a big-endian 32-bit word, so the whole header is 32 bytes.
struct RasHeader {
    DWORD magic = 0, width = 0, height = 0, depth = 0, length = 0, type = 0, mapType = 0, mapLength = 0;
};

// Byte runs: 0x80 0 is a single 0x80, 0x80 n v is n + 1 copies of v, any other byte itself.
bool NextRasRun(ByteReader& in, unsigned& count, BYTE& value)
{
    // Example: 0x80 0x03 0x41 yields count 4 of 0x41, 0x80 0x00 yields a single 0x80, and 0x41
    // alone yields one 0x41. A file ending after the escape byte fails.
    BYTE n = 0;
    count = 1;
    if (!in.ReadU8(value))
        return false;
    if (value != kRleEscape)
        return true;
    if (!in.ReadU8(n))
        return false;
    if (n == 0)
        return true;
    count = n + 1u;
    return in.ReadU8(value);
}

// Appends most significant byte first, the byte order the header is read back in.
void PutBE32(std::vector<BYTE>& v, DWORD x)
{
    v.insert(v.end(), {static_cast<BYTE>(x >> 24), static_cast<BYTE>(x >> 16), static_cast<BYTE>(x >> 8),
                       static_cast<BYTE>(x)});
}

// True only for a 1-bit picture whose two entries are pure black and pure white, in either order.
// The reserved byte is ignored.
bool IsBlackAndWhite(const CxImage& image)
{
    if (image.GetBpp() != 1)
        return false;
    const RGBQUAD a = image.GetPaletteColor(0), b = image.GetPaletteColor(1);
    const RGBQUAD black{0, 0, 0, 0}, white{255, 255, 255, 0};
    const auto same = [](RGBQUAD x, RGBQUAD y) { return x.rgbRed == y.rgbRed && x.rgbGreen == y.rgbGreen && x.rgbBlue == y.rgbBlue; };
    return (same(a, black) && same(b, white)) || (same(a, white) && same(b, black));
}

class RasCodec : public ImageCodec {
public:
    DWORD Type() const override { return CXIMAGE_FORMAT_RAS; }
    bool CanEncode() const override { return true; }
    bool CanDecodeFile() const override { return true; }

    bool Decode(ByteReader& in, CxImage& out, const CxImage& settings) const override
    {
        RasHeader h;
        if (!(in.ReadBE32(h.magic) && h.magic == kMagic && in.ReadBE32(h.width) && in.ReadBE32(h.height)
              && in.ReadBE32(h.depth) && in.ReadBE32(h.length) && in.ReadBE32(h.type) && in.ReadBE32(h.mapType)
              && in.ReadBE32(h.mapLength)))
            return Fail(out, "Not a Sun raster file");
        if (h.depth != 1 && h.depth != 8 && h.depth != 24 && h.depth != 32)
            return Fail(out, "RAS: unsupported depth");
        if (h.type > kTypeRgb)
            return Fail(out, "RAS: unsupported encoding");
        // A map of at most 768 bytes in three equal planes fits the 256-entry palette; a length
        // not divisible by 3 is refused.
        if (h.mapType > kMapRgb || (h.mapType == kMapRgb && (h.mapLength % 3 != 0 || h.mapLength > 768)))
            return Fail(out, "RAS: unsupported colour map");
        if (!CheckSize(h.width, h.height, out))
            return false;
        // Depth 1 with no map stays 1 bit, depth 1 with a map or depth 8 becomes 8 bits, and depth
        // 24 or 32 becomes 24.
        const WORD bpp = h.depth == 1 && h.mapType == kMapNone ? 1 : h.depth <= 8 ? 8 : 24;

        std::array<RGBQUAD, 256> palette{};
        const DWORD mapped = h.mapLength / 3;
        if (h.mapType == kMapRgb) {
            std::array<BYTE, 768> map{};
            if (!in.Read(map.data(), h.mapLength))
                return Fail(out, "RAS: file ends in the colour map");
            // The map holds all reds, then all greens, then all blues. RGBQUAD order is blue,
            // green, red, so the planes are read back to front. Unmapped entries stay black.
            for (DWORD i = 0; i < mapped; ++i)
                palette[i] = {map[2 * mapped + i], map[mapped + i], map[i], 0};
        } else if (!in.Skip(h.mapLength)) {
            return Fail(out, "RAS: file ends in the colour map");
        }

        // Rows are padded to 16 bits.
        const std::size_t rowBytes = ((std::size_t{h.width} * h.depth + 15) / 16) * 2;
        // Example for rowBytes: width 10 at depth 1 gives (10 + 15) / 16 * 2 = 2 bytes, and width
        // 5 at depth 24 gives 16.
        const unsigned long long pixelBytes = 1ull * rowBytes * h.height;
        const bool coded = h.type == kTypeRle;
        // A 3-byte escape run expands to at most 256 bytes. For 1000 pixel bytes the coded data
        // needs at least 4 * 3 = 12 bytes.
        if (in.Remaining() < (coded ? (pixelBytes + 255) / 256 * 3 : pixelBytes))
            return Fail(out, "RAS: file too short for its pixels");
        if (IsProbe(settings)) {
            SetHeaderInfo(out, h.width, h.height, bpp);
            return true;
        }
        if (!out.Create(h.width, h.height, bpp, Type()))
            return false;
        if (bpp == 1) {
            out.SetPaletteColor(0, 255, 255, 255);
            out.SetPaletteColor(1, 0, 0, 0);
        } else if (bpp == 8 && h.mapType == kMapRgb) {
            out.SetPalette(palette.data(), 256);
        } else if (bpp == 8) {
            out.SetGrayPalette();
        }

        std::vector<BYTE> row(rowBytes);
        kitcodec::ByteRuns rle(in, coded, NextRasRun);
        const bool rgbOrder = h.type == kTypeRgb;
        for (DWORD r = 0; r < h.height; ++r) {
            if (!RowDone(settings, out, r, h.height))
                return false;
            if (!rle.Read(row.data(), rowBytes))
                return Fail(out, "RAS: file ends in the pixels");
            // After the last row, a run that RunEnded reports as unfinished fails the decode.
            if (r + 1 == h.height && !rle.RunEnded())
                return Fail(out, "RAS: run-length data past the end of the picture");
            // File rows run top-down, so file row r lands in image row h - 1 - r.
            BYTE* dst = out.GetBits(h.height - 1 - r);
            // Depth 1 at 1 bit and depth 8 at 8 bits copy straight, leaving out the 16-bit row
            // padding.
            if (h.depth == bpp && bpp != 24) {
                std::memcpy(dst, row.data(), bpp == 1 ? (h.width + 7) / 8 : h.width);
                continue;
            }
            for (DWORD x = 0; x < h.width; ++x) {
                // Only depth 1 with a map reaches here, since depth 8 was copied above.
                if (bpp == 8) {
                    // A one-bit picture with its own two-entry map.
                    dst[x] = kitcodec::RowIndex(row.data(), 1, x);
                    continue;
                }
                // Each 32-bit pixel skips its first byte. For x = 2 the colour starts at offset 9.
                const BYTE* p = row.data() + std::size_t{x} * (h.depth / 8) + (h.depth == 32 ? 1 : 0);
                // Standard files already hold blue, green, red like the image; kTypeRgb files are
                // swapped.
                dst[x * 3] = rgbOrder ? p[2] : p[0];
                dst[x * 3 + 1] = p[1];
                dst[x * 3 + 2] = rgbOrder ? p[0] : p[2];
            }
        }
        return true;
    }

    bool Encode(const CxImage& image, ByteWriter& out) const override
    {
        const WORD bpp = image.GetBpp();
        const bool bw = IsBlackAndWhite(image);
        const DWORD depth = bw ? 1 : bpp <= 8 ? 8 : 24;
        const DWORD w = image.GetWidth();
        const DWORD h = image.GetHeight();
        const std::size_t rowBytes = ((std::size_t{w} * depth + 15) / 16) * 2;
        // The header's length field is 32 bits, so pictures whose padded pixel data would overflow
        // it are refused.
        if (1ull * rowBytes * h > 0xFFFFFFFFull)
            return false;
        // A colour map goes out only for 8-bit output from a paletted picture; 1-bit output
        // carries none.
        const DWORD colors = depth == 8 && bpp <= 8 ? image.GetNumColors() : 0;
        std::vector<BYTE> header;
        for (DWORD v : {kMagic, w, h, depth, static_cast<DWORD>(rowBytes * h), kTypeStandard,
                        colors ? kMapRgb : kMapNone, colors * 3})
            PutBE32(header, v);
        // Written as a red plane, then green, then blue, the order Decode reads back.
        for (int channel = 2; channel >= 0; --channel)
            for (DWORD i = 0; i < colors; ++i) {
                const RGBQUAD c = image.GetPaletteColor(static_cast<BYTE>(i));
                header.push_back(channel == 2 ? c.rgbRed : channel == 1 ? c.rgbGreen : c.rgbBlue);
            }
        if (!out.Write(header.data(), header.size()))
            return false;

        // In a map-less one-bit file a set bit is black.
        const bool invert = bw && image.GetPaletteColor(0).rgbRed == 0;
        std::vector<BYTE> row(rowBytes);
        for (DWORD r = 0; r < h; ++r) {
            const BYTE* src = image.GetBits(h - 1 - r);
            // Clearing the row leaves the padding bytes and unset bits at zero.
            std::fill(row.begin(), row.end(), BYTE{0});
            for (DWORD x = 0; x < w; ++x) {
                if (depth == 24) {
                    // Copies the image's blue, green, red bytes as they are, which Decode reads
                    // back unchanged for kTypeStandard.
                    std::memcpy(&row[x * 3], src + x * 3, 3);
                } else if (depth == 8) {
                    row[x] = kitcodec::RowIndex(src, bpp, x);
                } else {
                    const BYTE bit = static_cast<BYTE>(kitcodec::RowIndex(src, 1, x) ^ (invert ? 1 : 0));
                    kitcodec::SetRowIndex(row.data(), 1, x, bit);
                }
            }
            if (!out.Write(row.data(), row.size()))
                return false;
        }
        return true;
    }
};

} // namespace

std::unique_ptr<ImageCodec> MakeRasCodec() { return std::make_unique<RasCodec>(); }

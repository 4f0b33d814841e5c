// BMP files and packed device-independent bitmaps: 1, 4, 8, 16, 24 and 32 bits per pixel,
// RLE4 and RLE8, bit fields, core and extended headers; written as 1, 4, 8 or 24 bits.
#include "platform/kit/codecs/BmpCodec.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

// Values of the info header's compression field; with 6 the mask list always includes an alpha
// mask.
constexpr DWORD kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6;

long DpiFromPelsPerMeter(long ppm)
{
    // 0.0254 metres per inch: 2835 pels per metre rounds to 72 dpi.
    return std::lround(ppm * 0.0254);
}

long PelsPerMeterFromDpi(long dpi)
{
    // Inverse of the conversion above: 96 dpi gives 3779.5, rounded to 3780.
    return std::lround(dpi / 0.0254);
}

// Extracts one channel under a bit mask and scales it to 8 bits.
struct Channel {
    DWORD mask = 0;
    int shift = 0;
    int width = 0;
    DWORD max = 0;

    explicit Channel(DWORD m = 0) : mask(m)
    {
        if (m) {
            // Shift is the lowest set bit and width the run of ones above it, so 0x7C00 gives
            // shift 10, width 5, max 31; a mask with gaps counts only its lowest run.
            shift = std::countr_zero(m);
            width = std::countr_one(m >> shift);
            // Shifting a 32-bit value by 32 is undefined, so a full-width mask takes the all-ones
            // maximum directly.
            max = width >= 32 ? 0xFFFFFFFFu : (DWORD(1) << width) - 1;
        }
    }
    BYTE Get(DWORD v) const
    {
        if (!mask)
            return 0;
        const DWORD c = (v >> shift) & max;
        // Wide channels keep their top 8 bits: a 10-bit value of 1023 becomes 255.
        if (width >= 8)
            return static_cast<BYTE>(c >> (width - 8));
        // Repeat the bits downwards so that full scale gives 255.
        DWORD r = c << (8 - width);
        // Width 5 with value 31: 248 | (248 >> 5) = 255; value 16 gives 128 | 4 = 132; width 1
        // doubles through 192 and 240 to 255.
        for (int filled = width; filled < 8; filled *= 2)
            r |= r >> filled;
        return static_cast<BYTE>(r);
    }
};

bool Fail(CxImage& out, const char* text)
{
    // Returning false lets callers write `return Fail(...)` and leave the text on the picture.
    out.SetLastError(text);
    return false;
}

// RLE4 and RLE8: runs, literal runs, end of line, delta moves and end of picture. A run or a
// move that leaves its row or the picture, or data that ends before the end-of-picture mark
// or the last row, makes the file damaged.
bool DecodeRle(ByteReader& in, std::size_t bits, const DibHeader& h, CxImage& out, const CxImage& settings)
{
    in.Seek(bits);
    const bool four = h.compression == kRle4;
    const long w = h.width;
    // Writers may code a row's padding to its 4-byte end too; those pixels are dropped.
    const long stored = long(((std::uint64_t(w) * h.bpp + 31) / 32) * 32 / h.bpp);
    long x = 0, y = 0;
    // Output row y takes the y-th coded row; top-down RLE never gets here because the header check
    // refuses it.
    BYTE* row = out.GetBits(0);
    auto put = [&](BYTE v) {
        // In RLE4 an even x fills the high nibble and an odd x the low one, keeping the other
        // nibble of the byte.
        if (x < w && four)
            row[x >> 1] = (x & 1) ? BYTE((row[x >> 1] & 0xF0) | (v & 0x0F)) : BYTE((row[x >> 1] & 0x0F) | (v << 4));
        else if (x < w)
            row[x] = v;
        ++x;
    };
    auto nextRow = [&](long rows) {
        for (long i = 0; i < rows; ++i) {
            // A false from RowDone ends the decode with false; otherwise y advances once per row
            // crossed, and the row pointer is fetched once at the end.
            if (!ImageCodec::RowDone(settings, out, static_cast<DWORD>(y), static_cast<DWORD>(h.height)))
                return false;
            ++y;
        }
        row = out.GetBits(static_cast<DWORD>(y));
        return true;
    };
    while (y < h.height) {
        const BYTE* pair = in.Span(2);
        if (!pair)
            return Fail(out, "BMP: RLE data truncated");
        const BYTE count = pair[0], value = pair[1];
        if (count) {
            // The check uses the padded length, so a run can fill padding but never write past the
            // row buffer.
            if (count > stored - x)
                return Fail(out, "BMP: RLE run past the end of a row");
            for (int i = 0; i < count; ++i)
                put(four ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value);
            continue;
        }
        if (value == 0) {
            // End of line: the column returns to 0 and decoding moves to the next row.
            x = 0;
            if (!nextRow(1))
                return false;
        } else if (value == 1) {
            // End of picture: success, even when rows remain; those rows are not written here.
            return true;
        } else if (value == 2) {
            const BYTE* move = in.Span(2);
            if (!move)
                return Fail(out, "BMP: RLE data truncated");
            const long dx = move[0], dy = move[1];
            // A move down to exactly the row count is allowed, which ends the loop as a complete
            // picture.
            if (dx > stored - x || dy > h.height - y)
                return Fail(out, "BMP: RLE move past the end of the picture");
            x += dx;
            // The column is kept across the rows a move skips.
            if (dy && !nextRow(dy))
                return false;
        } else {
            // Absolute mode: value pixels follow, two per byte in RLE4, padded to an even byte
            // count: RLE4 with 5 pixels reads 3 bytes plus one pad byte.
            const std::size_t bytes = four ? (value + 1u) / 2 : value;
            const std::size_t padded = (bytes + 1) & ~std::size_t(1);
            const BYTE* literal = in.Span(padded);
            if (!literal)
                return Fail(out, "BMP: RLE data truncated");
            if (value > stored - x)
                return Fail(out, "BMP: RLE run past the end of a row");
            for (int i = 0; i < value; ++i)
                put(four ? ((i & 1) ? (literal[i / 2] & 0x0F) : (literal[i / 2] >> 4)) : literal[i]);
        }
    }
    // Filling the last row without an end-of-picture mark counts as complete.
    return true;
}

} // namespace

bool ReadDibHeader(ByteReader& in, DibHeader& h, CxImage& out, int heightDivisor)
{
    // Mask and skip seeks are made relative to where the header began.
    const std::size_t start = in.Tell();
    DWORD size = 0;
    if (!in.ReadLE32(size))
        return Fail(out, "BMP: file truncated");
    WORD planes = 0;
    // Cleared first, so nothing from an earlier header survives a failure or a core header.
    h = DibHeader{};
    // Core header: 16-bit unsigned sizes and no compression, masks or resolution, so rows are
    // bottom-up.
    if (size == 12) {
        WORD w = 0, ht = 0;
        if (!in.ReadLE16(w) || !in.ReadLE16(ht) || !in.ReadLE16(planes) || !in.ReadLE16(h.bpp))
            return Fail(out, "BMP: file truncated");
        h.width = w;
        h.height = ht;
    } else if (size >= 40 && size <= 1024) {
        DWORD w = 0, ht = 0, sizeImage = 0, xppm = 0, yppm = 0, important = 0;
        if (!in.ReadLE32(w) || !in.ReadLE32(ht) || !in.ReadLE16(planes) || !in.ReadLE16(h.bpp) ||
            !in.ReadLE32(h.compression) || !in.ReadLE32(sizeImage) || !in.ReadLE32(xppm) || !in.ReadLE32(yppm) ||
            !in.ReadLE32(h.colorsUsed) || !in.ReadLE32(important))
            return Fail(out, "BMP: file truncated");
        h.width = static_cast<LONG>(w);
        const LONG sh = static_cast<LONG>(ht);
        // The most negative height has no positive counterpart and cannot be negated.
        if (sh == INT32_MIN)
            return Fail(out, "BMP: bad size");
        h.topDown = sh < 0;
        h.height = sh < 0 ? -sh : sh;
        h.xPelsPerMeter = static_cast<LONG>(xppm);
        h.yPelsPerMeter = static_cast<LONG>(yppm);
        const bool fields = h.compression == kBitfields || h.compression == kAlphaBitfields;
        if (fields) {
            // Masks sit inside later headers and after the 40-byte one.
            const int count = size >= 56 || h.compression == kAlphaBitfields ? 4 : 3;
            if (size == 40 && !in.Seek(start + 40))
                return Fail(out, "BMP: file truncated");
            for (int i = 0; i < count; ++i)
                if (!in.ReadLE32(h.masks[i]))
                    return Fail(out, "BMP: file truncated");
            h.hasMasks = true;
        }
        // Longer headers are skipped to their end; after a 40-byte header the reader stays past
        // any masks, where the palette starts.
        if (size > 40 && !in.Seek(start + size))
            return Fail(out, "BMP: file truncated");
    } else {
        return Fail(out, "BMP: unsupported header");
    }
    h.headerSize = size;
    // Applied after the sign is removed: a 32 by 64 icon entry becomes 32 by 32, while a height of
    // 1 becomes 0 and is refused below.
    h.height /= heightDivisor;
    if (h.width <= 0 || h.height <= 0)
        return Fail(out, "BMP: bad size");
    if (!ImageCodec::CheckSize(std::uint64_t(h.width), std::uint64_t(h.height), out))
        return false;
    switch (h.bpp) {
    case 1: case 4: case 8: case 16: case 24: case 32:
        break;
    default:
        return Fail(out, "BMP: unsupported bit depth");
    }
    const bool ok = (h.compression == kRgb) || (h.compression == kRle8 && h.bpp == 8) ||
                    (h.compression == kRle4 && h.bpp == 4) ||
                    ((h.compression == kBitfields || h.compression == kAlphaBitfields) && (h.bpp == 16 || h.bpp == 32));
    // RLE is accepted only at its own depth and only bottom-up; bit fields only at 16 and 32 bits.
    if (!ok || (h.topDown && (h.compression == kRle4 || h.compression == kRle8)))
        return Fail(out, "BMP: unsupported compression");
    if (!h.hasMasks) {
        if (h.bpp == 16) {
            // Without masks, 16 bits means 5 bits each for red, green and blue, and 32 bits means
            // 8 each; the alpha mask stays zero, so no alpha is read.
            h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
        } else if (h.bpp == 32) {
            h.masks[0] = 0xFF0000, h.masks[1] = 0xFF00, h.masks[2] = 0xFF;
        }
    }
    return true;
}

bool ReadDibPalette(ByteReader& in, const DibHeader& h, std::vector<RGBQUAD>& palette, CxImage& out,
                    std::size_t pixelsAt)
{
    // Core headers store 3-byte entries, the others 4-byte entries.
    const std::size_t entry = h.headerSize == 12 ? 3 : 4;
    // Only depths up to 8 bits have a colour table; above that n is 0 and any stated entries are
    // only skipped.
    const std::uint64_t full = h.bpp <= 8 ? (1u << h.bpp) : 0;
    std::uint64_t stored = h.colorsUsed ? h.colorsUsed : full;
    if (!h.colorsUsed && pixelsAt >= in.Tell())
        stored = std::min<std::uint64_t>(stored, (pixelsAt - in.Tell()) / entry);
    // A stated count above the depth's size keeps the first 2^bpp entries and skips the rest: 300
    // at 8 bits reads 256, skips 44.
    const std::size_t n = static_cast<std::size_t>(std::min(stored, full));
    if (stored * entry > in.Remaining())
        return Fail(out, "BMP: palette truncated");
    // The palette always has 2^bpp entries, whatever the file stores.
    palette.assign(full, RGBQUAD{});
    for (std::size_t i = 0; i < n; ++i) {
        BYTE c[4] = {};
        in.Read(c, entry);
        // Entries are stored blue, green, red; the fourth byte is set to 0 whatever the file
        // holds.
        palette[i] = {c[0], c[1], c[2], 0};
    }
    in.Skip(static_cast<std::size_t>((stored - n) * entry));
    return true;
}

bool DecodeDibBits(ByteReader& in, std::size_t bits, const DibHeader& h, const std::vector<RGBQUAD>& palette,
                   CxImage& out, const CxImage& settings, bool allowScale)
{
    const std::size_t size = in.Size();
    if (bits > size)
        return Fail(out, "BMP: bad pixel offset");
    // Paletted depths keep their depth; 16, 24 and 32 bits all become 24-bit blue-green-red.
    const DWORD outBpp = h.bpp <= 8 ? h.bpp : 24;

    if (h.compression == kRle4 || h.compression == kRle8) {
        // A run of two bytes covers at most 255 pixels; allow for skips, refuse the absurd.
        if (std::uint64_t(h.width) * std::uint64_t(h.height) > std::uint64_t(size - bits) * 2048)
            return Fail(out, "BMP: RLE data too short for the picture");
        if (!out.Create(static_cast<DWORD>(h.width), static_cast<DWORD>(h.height), outBpp, CXIMAGE_FORMAT_BMP))
            return false;
        out.SetPalette(palette.data(), static_cast<DWORD>(palette.size()));
        return DecodeRle(in, bits, h, out, settings);
    }

    const std::uint64_t srcRow = ((std::uint64_t(h.width) * h.bpp + 31) / 32) * 4;
    // Rows are padded to 4 bytes, but the last one needs only its pixel bytes: width 3 at 24 bits
    // gives 12 and 9, so two rows need 21 bytes.
    const std::uint64_t lastRow = (std::uint64_t(h.width) * h.bpp + 7) / 8;
    if (srcRow * (h.height - 1) + lastRow > size - bits)
        return Fail(out, "BMP: file truncated");

    int ow = h.width, oh = h.height;
    int s = 1;
    if (allowScale && (h.bpp == 24 || h.bpp == 32))
        s = settings.GetScaledSize(h.width, h.height, ow, oh);
    if (!out.Create(static_cast<DWORD>(ow), static_cast<DWORD>(oh), outBpp, CXIMAGE_FORMAT_BMP))
        return false;
    if (outBpp <= 8)
        out.SetPalette(palette.data(), static_cast<DWORD>(palette.size()));

    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]), alpha(h.masks[3]);
    // The default 8-8-8 layout copies bytes straight through unless alpha has to be extracted.
    const bool plain32 = h.bpp == 32 && h.masks[0] == 0xFF0000 && h.masks[1] == 0xFF00 && h.masks[2] == 0xFF;
    BYTE* alphaPlane = nullptr;
    if (h.bpp >= 16 && alpha.mask) {
        out.AlphaCreate();
        alphaPlane = out.AlphaGetPointer();
    }
    bool anyAlpha = false;
    const std::size_t rowAvail = static_cast<std::size_t>(srcRow);
    for (int y = 0; y < oh; ++y) {
        // For top-down files output row 0 takes the file's last row: with height 4 and s = 1, y =
        // 0 reads file row 3.
        const long fileRow = h.topDown ? h.height - 1 - long(y) * s : long(y) * s;
        const std::size_t at = bits + std::size_t(fileRow) * rowAvail;
        // Only the final row may end before a full padded stride; the size check above ensures its
        // pixel bytes are present.
        const std::size_t avail = std::min<std::size_t>(rowAvail, size - at);
        const BYTE* src = in.Seek(at) ? in.Span(avail) : nullptr;
        if (!src)
            return Fail(out, "BMP: file truncated");
        BYTE* dst = out.GetBits(static_cast<DWORD>(y));
        if (h.bpp <= 8 || (h.bpp == 24 && s == 1)) {
            // Paletted and unsampled 24-bit rows share the file's byte layout and are copied
            // whole, limited to the output row's length.
            std::memcpy(dst, src, std::min<std::size_t>(avail, out.GetEffWidth()));
        } else if (h.bpp == 24) {
            for (int x = 0; x < ow; ++x, dst += 3) {
                const BYTE* p = src + std::size_t(x) * s * 3;
                dst[0] = p[0], dst[1] = p[1], dst[2] = p[2];
            }
        } else {
            // The alpha plane has one byte per pixel, row y starting at y * ow.
            BYTE* a = alphaPlane ? alphaPlane + std::size_t(y) * ow : nullptr;
            const std::size_t stride = std::size_t(s) * (h.bpp / 8);
            for (int x = 0; x < ow; ++x, dst += 3) {
                const BYTE* p = src + x * stride;
                if (plain32 && !a) {
                    dst[0] = p[0], dst[1] = p[1], dst[2] = p[2];
                    continue;
                }
                // Pixels are little-endian: 16 bits from two bytes, 32 bits from four.
                const DWORD v = h.bpp == 16 ? DWORD(p[0] | (p[1] << 8))
                                            : DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
                dst[0] = blue.Get(v), dst[1] = green.Get(v), dst[2] = red.Get(v);
                if (a) {
                    a[x] = alpha.Get(v);
                    anyAlpha |= a[x] != 0;
                }
            }
        }
        // Reported per output row with oh as total, so a sampled picture reports its reduced
        // count.
        if (!ImageCodec::RowDone(settings, out, static_cast<DWORD>(y), static_cast<DWORD>(oh)))
            return false;
    }
    // Writers that fill the alpha bits with zero mean an opaque picture.
    if (alphaPlane && !anyAlpha)
        out.AlphaDelete();
    // A zero or negative resolution leaves the picture's DPI as it was.
    if (h.xPelsPerMeter > 0)
        out.SetXDPI(DpiFromPelsPerMeter(h.xPelsPerMeter));
    if (h.yPelsPerMeter > 0)
        out.SetYDPI(DpiFromPelsPerMeter(h.yPelsPerMeter));
    return true;
}

bool WritePackedDib(const CxImage& image, ByteWriter& out)
{
    const DWORD colors = image.GetNumColors();
    // Always a 40-byte header, uncompressed, with a positive height, so rows are bottom-up and the
    // whole buffer from GetBits() follows as pixel data.
    bool ok = out.WriteLE32(40) && out.WriteLE32(image.GetWidth()) && out.WriteLE32(image.GetHeight()) &&
              out.WriteLE16(1) && out.WriteLE16(image.GetBpp()) && out.WriteLE32(kRgb) &&
              out.WriteLE32(static_cast<DWORD>(image.GetSize())) &&
              out.WriteLE32(static_cast<DWORD>(PelsPerMeterFromDpi(image.GetXDPI()))) &&
              out.WriteLE32(static_cast<DWORD>(PelsPerMeterFromDpi(image.GetYDPI()))) && out.WriteLE32(colors) &&
              out.WriteLE32(0);
    const RGBQUAD* pal = image.GetPalette();
    for (DWORD i = 0; ok && i < colors; ++i) {
        // Entries go out blue, green, red and a zero byte.
        const BYTE q[4] = {pal[i].rgbBlue, pal[i].rgbGreen, pal[i].rgbRed, 0};
        ok = out.Write(q, 4);
    }
    return ok && out.Write(image.GetBits(), image.GetSize());
}

namespace {

class BmpCodec : public ImageCodec {
public:
    DWORD Type() const override { return CXIMAGE_FORMAT_BMP; }
    bool CanEncode() const override { return true; }
    bool CanDecodeFile() const override { return true; }

    bool Decode(ByteReader& in, CxImage& out, const CxImage& settings) const override
    {
        WORD magic = 0;
        DWORD fileSize = 0, reserved = 0, offBits = 0;
        // 0x4D42 is the letters B and M read as a little-endian word.
        if (!in.ReadLE16(magic) || magic != 0x4D42 || !in.ReadLE32(fileSize) || !in.ReadLE32(reserved) ||
            !in.ReadLE32(offBits))
            return Fail(out, "BMP: not a BMP file");
        DibHeader h;
        std::vector<RGBQUAD> palette;
        // The palette may reach no further than the pixel offset.
        if (!ReadDibHeader(in, h, out) || !ReadDibPalette(in, h, palette, out, offBits))
            return false;
        // A probe stops after the header and palette, before the offset check.
        if (IsProbe(settings)) {
            SetHeaderInfo(out, static_cast<DWORD>(h.width), static_cast<DWORD>(h.height), h.bpp);
            return true;
        }
        // An offset inside the headers or inside a palette whose length the header states, zero
        // among them, marks a damaged file.
        if (offBits < in.Tell())
            return Fail(out, "BMP: pixel data overlaps the headers");
        return DecodeDibBits(in, offBits, h, palette, out, settings, true);
    }

    bool Encode(const CxImage& image, ByteWriter& out) const override
    {
        // Info header, 4 bytes per colour and the pixels; with the 14-byte file header an 8-bit,
        // 256-colour picture's pixels start at 1078.
        const std::size_t dibSize = 40 + std::size_t(image.GetNumColors()) * 4 + image.GetSize();
        // The file size field is 32 bits.
        if (dibSize + 14 > 0xFFFFFFFFu) {
            image.SetLastError("BMP: picture too large for the format");
            return false;
        }
        return out.WriteLE16(0x4D42) && out.WriteLE32(static_cast<DWORD>(dibSize + 14)) && out.WriteLE32(0) &&
               out.WriteLE32(14 + 40 + image.GetNumColors() * 4) && WritePackedDib(image, out);
    }
};

} // namespace

std::unique_ptr<ImageCodec> MakeBmpCodec()
{
    return std::make_unique<BmpCodec>();
}

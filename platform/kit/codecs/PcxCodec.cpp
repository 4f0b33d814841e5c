// PCX files: run-length coded bit planes. Read: 1, 2 and 4 bits in one plane, 1 bit in up to
// four planes (the 16-colour layout), 8 bits with the 256-colour palette at the end of the
// file, and 8 bits in three or four planes (true colour, the fourth plane as alpha). Written:
// 1 bit in one plane, 4 bits as four 1-bit planes, 8 bits with the end palette, 24 bits as
// three planes.

#include "platform/kit/codecs/CodecHelpers.h"

#include <array>
#include <cstring>

namespace {

using kitcodec::Fail;

constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kEndPaletteSize = 769;   // marker byte 12 and 256 RGB triples
constexpr BYTE kEndPaletteMarker = 12;

struct PcxHeader {
    BYTE manufacturer = 0;
    BYTE version = 0;
    BYTE encoding = 0;
    BYTE bitsPerPixel = 0;
    WORD xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    WORD hDpi = 0, vDpi = 0;
    BYTE colorMap[48] = {};
    BYTE planes = 0;
    WORD bytesPerLine = 0;
};

bool ReadHeader(ByteReader& in, PcxHeader& h)
{
    BYTE reserved = 0;
    if (!(in.ReadU8(h.manufacturer) && in.ReadU8(h.version) && in.ReadU8(h.encoding) && in.ReadU8(h.bitsPerPixel)
          && in.ReadLE16(h.xMin) && in.ReadLE16(h.yMin) && in.ReadLE16(h.xMax) && in.ReadLE16(h.yMax)
          && in.ReadLE16(h.hDpi) && in.ReadLE16(h.vDpi) && in.Read(h.colorMap, sizeof h.colorMap)
          && in.ReadU8(reserved) && in.ReadU8(h.planes) && in.ReadLE16(h.bytesPerLine)))
        return false;
    return in.Seek(kHeaderSize);
}

// Picture depth for the plane layout, or 0 when the layout is not one we read. Zero planes is
// no layout: its scan lines would hold no bytes, so no data would bound the picture.
WORD DepthOf(const PcxHeader& h)
{
    if (h.bitsPerPixel == 8)
        return (h.planes == 1) ? 8 : (h.planes == 3 || h.planes == 4) ? 24 : 0;
    if (h.bitsPerPixel == 1 && h.planes == 1)
        return 1;
    const bool bitPlanes = h.bitsPerPixel == 1 && h.planes >= 2 && h.planes <= 4;
    if (bitPlanes || ((h.bitsPerPixel == 2 || h.bitsPerPixel == 4) && h.planes == 1))
        return 4;
    return 0;
}

// A byte with both top bits set counts a run of the next byte; any other byte stands for itself.
bool NextPcxRun(ByteReader& in, unsigned& count, BYTE& value)
{
    BYTE b = 0;
    if (!in.ReadU8(b))
        return false;
    if ((b & 0xC0) != 0xC0) {
        count = 1;
        value = b;
        return true;
    }
    count = b & 0x3Fu;
    return in.ReadU8(value);
}

void WriteRle(std::vector<BYTE>& out, const BYTE* line, std::size_t n)
{
    for (std::size_t i = 0; i < n;) {
        std::size_t run = 1;
        while (i + run < n && run < 63 && line[i + run] == line[i])
            ++run;
        if (run > 1 || (line[i] & 0xC0) == 0xC0)
            out.push_back(static_cast<BYTE>(0xC0 | run));
        out.push_back(line[i]);
        i += run;
    }
}

class PcxCodec : public ImageCodec {
public:
    DWORD Type() const override { return CXIMAGE_FORMAT_PCX; }
    bool CanEncode() const override { return true; }
    bool CanDecodeFile() const override { return true; }

    bool Decode(ByteReader& in, CxImage& out, const CxImage& settings) const override
    {
        PcxHeader h;
        if (!ReadHeader(in, h) || h.manufacturer != 10 || h.version > 5 || h.encoding > 1)
            return Fail(out, "Not a PCX file");
        const WORD bpp = DepthOf(h);
        if (bpp == 0)
            return Fail(out, "PCX: unsupported plane layout");
        if (h.xMax < h.xMin || h.yMax < h.yMin)
            return Fail(out, "PCX: bad picture window");
        const DWORD w = h.xMax - h.xMin + 1u;
        const DWORD height = h.yMax - h.yMin + 1u;
        if (!CheckSize(w, height, out))
            return false;
        if (1ull * h.bytesPerLine * 8 < 1ull * w * h.bitsPerPixel)
            return Fail(out, "PCX: scan line shorter than the picture");
        // An 8-bit picture's colours are the palette at the file's end; a file without it was
        // cut short. The pixels end where the palette begins, so that they never run into it.
        std::array<BYTE, kEndPaletteSize> endPalette{};
        const bool mapped = h.bitsPerPixel == 8 && h.planes == 1;
        if (mapped && !ReadEndPalette(in, endPalette))
            return Fail(out, "PCX: file ends before its palette");
        in.EndAt(mapped ? in.Size() - kEndPaletteSize : in.Size());
        in.Seek(kHeaderSize);
        // A run covers at most 63 bytes, so the file's size bounds the picture.
        const std::size_t lineBytes = std::size_t{h.bytesPerLine} * h.planes;
        const unsigned long long pixelBytes = 1ull * lineBytes * height;
        if (in.Remaining() < (h.encoding == 1 ? (pixelBytes + 62) / 63 * 2 : pixelBytes))
            return Fail(out, "PCX: file too short for its pixels");
        if (IsProbe(settings)) {
            SetHeaderInfo(out, w, height, bpp);
            return true;
        }

        std::array<RGBQUAD, 256> palette{};
        ReadPalette(endPalette.data(), h, palette);
        if (!out.Create(w, height, bpp, Type()))
            return false;
        if (bpp <= 8)
            out.SetPalette(palette.data(), 1u << bpp);
        const bool alpha = bpp == 24 && h.planes == 4;
        if (alpha && !out.AlphaCreate())
            return Fail(out, "PCX: no memory for the alpha plane");

        std::vector<BYTE> line(lineBytes);
        kitcodec::ByteRuns rle(in, h.encoding == 1, NextPcxRun);
        for (DWORD r = 0; r < height; ++r) {
            if (!RowDone(settings, out, r, height))
                return false;
            if (!rle.Read(line.data(), lineBytes))
                return Fail(out, "PCX: file ends in the pixels");
            // Every scan line is coded on its own.
            if (!rle.RunEnded())
                return Fail(out, "PCX: run-length data past the end of a scan line");
            const DWORD y = height - 1 - r;
            StoreLine(out, h, line.data(), y, alpha);
        }
        if (h.hDpi > 0 && h.vDpi > 0) {
            out.SetXDPI(h.hDpi);
            out.SetYDPI(h.vDpi);
        }
        return true;
    }

    bool Encode(const CxImage& image, ByteWriter& out) const override
    {
        const DWORD w = image.GetWidth();
        const DWORD height = image.GetHeight();
        const WORD bpp = image.GetBpp();
        PcxHeader h;
        h.bitsPerPixel = bpp == 8 || bpp == 24 ? 8 : 1;
        h.planes = bpp == 4 ? 4 : bpp == 24 ? 3 : 1;
        const std::size_t lineBytes = (std::size_t{w} * h.bitsPerPixel + 15) / 16 * 2;
        if (lineBytes > 0xFFFF || height > 0x10000) {
            image.SetLastError("PCX: picture too wide or too tall for the format");
            return false;
        }
        h.bytesPerLine = static_cast<WORD>(lineBytes);

        std::vector<BYTE> file(kHeaderSize, 0);
        file[0] = 10;
        file[1] = 5;
        file[2] = 1;
        file[3] = h.bitsPerPixel;
        PutLE16(file, 8, static_cast<WORD>(w - 1));
        PutLE16(file, 10, static_cast<WORD>(height - 1));
        PutLE16(file, 12, ClampDpi(image.GetXDPI()));
        PutLE16(file, 14, ClampDpi(image.GetYDPI()));
        for (DWORD i = 0; i < 16 && bpp <= 4 && i < image.GetNumColors(); ++i) {
            const RGBQUAD c = image.GetPaletteColor(static_cast<BYTE>(i));
            file[16 + i * 3] = c.rgbRed;
            file[17 + i * 3] = c.rgbGreen;
            file[18 + i * 3] = c.rgbBlue;
        }
        file[65] = h.planes;
        PutLE16(file, 66, h.bytesPerLine);
        file[68] = 1;

        if (!out.Write(file.data(), file.size()))
            return false;

        std::vector<BYTE> plane(h.bytesPerLine);
        for (DWORD r = 0; r < height; ++r) {
            const BYTE* src = image.GetBits(height - 1 - r);
            file.clear();
            for (BYTE p = 0; p < h.planes; ++p) {
                std::fill(plane.begin(), plane.end(), BYTE{0});
                for (DWORD x = 0; x < w; ++x) {
                    if (bpp == 24)
                        plane[x] = src[x * 3 + 2 - p];
                    else if (bpp == 8)
                        plane[x] = src[x];
                    else if ((kitcodec::RowIndex(src, bpp, x) >> p) & 1)
                        plane[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
                }
                WriteRle(file, plane.data(), plane.size());
            }
            if (!out.Write(file.data(), file.size()))
                return false;
        }
        file.clear();
        if (bpp == 8) {
            file.push_back(kEndPaletteMarker);
            for (DWORD i = 0; i < 256; ++i) {
                const RGBQUAD c = i < image.GetNumColors() ? image.GetPaletteColor(static_cast<BYTE>(i)) : RGBQUAD{};
                file.insert(file.end(), {c.rgbRed, c.rgbGreen, c.rgbBlue});
            }
        }
        return file.empty() || out.Write(file.data(), file.size());
    }

private:
    static void PutLE16(std::vector<BYTE>& v, std::size_t at, WORD x)
    {
        v[at] = static_cast<BYTE>(x & 0xFF);
        v[at + 1] = static_cast<BYTE>(x >> 8);
    }

    static WORD ClampDpi(long dpi) { return static_cast<WORD>(dpi < 0 ? 0 : dpi > 0xFFFF ? 0xFFFF : dpi); }

    // The marker and colours of the 256-colour palette after the pixels of an 8-bit file;
    // false when the file does not end with one.
    static bool ReadEndPalette(ByteReader& in, std::array<BYTE, kEndPaletteSize>& palette)
    {
        return in.Size() >= kHeaderSize + kEndPaletteSize && in.Seek(in.Size() - kEndPaletteSize)
               && in.Read(palette.data(), palette.size()) && palette[0] == kEndPaletteMarker;
    }

    // Paletted pictures: 8-bit ones take the end palette; the others use the header's 16
    // colours. A two-colour file whose header colours are equal (many writers
    // leave them zero) is black and white.
    static void ReadPalette(const BYTE* endPalette, const PcxHeader& h, std::array<RGBQUAD, 256>& palette)
    {
        if (h.bitsPerPixel == 8 && h.planes == 1) {
            for (unsigned i = 0; i < 256; ++i) {
                const BYTE* rgb = endPalette + 1 + i * 3;
                palette[i] = RGBQUAD{rgb[2], rgb[1], rgb[0], 0};
            }
            return;
        }
        for (unsigned i = 0; i < 16; ++i)
            palette[i] = {h.colorMap[i * 3 + 2], h.colorMap[i * 3 + 1], h.colorMap[i * 3], 0};
        if (h.bitsPerPixel == 1 && h.planes == 1 && palette[0] == palette[1]) {
            palette[0] = {0, 0, 0, 0};
            palette[1] = {255, 255, 255, 0};
        }
    }

    static void StoreLine(CxImage& out, const PcxHeader& h, const BYTE* line, DWORD y, bool alpha)
    {
        const DWORD w = out.GetWidth();
        BYTE* dst = out.GetBits(y);
        const std::size_t bpl = h.bytesPerLine;
        switch (out.GetBpp()) {
        case 24:
            for (DWORD x = 0; x < w; ++x) {
                dst[x * 3 + 2] = line[x];
                dst[x * 3 + 1] = line[bpl + x];
                dst[x * 3] = line[2 * bpl + x];
                if (alpha)
                    out.AlphaSet(static_cast<long>(x), static_cast<long>(y), line[3 * bpl + x]);
            }
            break;
        case 8:
        case 1: std::memcpy(dst, line, out.GetBpp() == 8 ? w : (w + 7) / 8); break;
        default:
            for (DWORD x = 0; x < w; ++x) {
                BYTE index = 0;
                if (h.bitsPerPixel == 1) {
                    for (BYTE p = 0; p < h.planes; ++p)
                        index |= static_cast<BYTE>(((line[p * bpl + (x >> 3)] >> (7 - (x & 7))) & 1) << p);
                } else if (h.bitsPerPixel == 2) {
                    index = static_cast<BYTE>((line[x >> 2] >> (6 - 2 * (x & 3))) & 3);
                } else {
                    index = kitcodec::RowIndex(line, 4, x);
                }
                kitcodec::SetRowIndex(dst, 4, x, index);
            }
        }
    }
};

} // namespace

std::unique_ptr<ImageCodec> MakePcxCodec() { return std::make_unique<PcxCodec>(); }

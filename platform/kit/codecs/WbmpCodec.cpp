// Wireless bitmaps (type 0): a two-byte header, the sizes as 7-bit groups, then packed rows
// top-down with 1 for white. Any picture is written by its pixels' brightness.

#include "platform/kit/codecs/CodecHelpers.h"

namespace {

using kitcodec::Fail;

// Big-endian groups of 7 bits, the top bit marking that another group follows.
bool ReadMultiByte(ByteReader& in, DWORD& value)
{
    // Checking the top bits before shifting keeps the value within 32 bits: a value with bits at
    // 25 or above would lose them to the next 7-bit shift.
    value = 0;
    for (int i = 0; i < 5; ++i) {
        BYTE b = 0;
        if (!in.ReadU8(b) || (value >> 25) != 0)
            return false;
        value = (value << 7) | (b & 0x7Fu);
        if ((b & 0x80) == 0)
            return true;
    }
    // More than five groups, all marked as continuing, is refused.
    return false;
}

void WriteMultiByte(std::vector<BYTE>& out, DWORD value)
{
    // Groups are gathered least significant first and written in reverse, with every group but the
    // last marked as continuing. For example, 300 gives groups 44 and 2, written as 0x82 0x2C.
    BYTE groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<BYTE>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1)
        out.push_back(static_cast<BYTE>(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

// Brightness of 128 or more becomes a white (1) bit.
bool IsLight(RGBQUAD c) { return kitcodec::Luma(c) >= 128; }

class WbmpCodec : public ImageCodec {
public:
    DWORD Type() const override { return CXIMAGE_FORMAT_WBMP; }
    bool CanEncode() const override { return true; }
    bool CanDecodeFile() const override { return true; }

    bool Decode(ByteReader& in, CxImage& out, const CxImage& settings) const override
    {
        DWORD type = 1, w = 0, h = 0;
        BYTE fixHeader = 1;
        // Only type 0 with a fixed header byte of 0 is taken.
        if (!ReadMultiByte(in, type) || type != 0 || !in.ReadU8(fixHeader) || fixHeader != 0 || !ReadMultiByte(in, w)
            || !ReadMultiByte(in, h))
            return Fail(out, "Not a WBMP file");
        if (!CheckSize(w, h, out))
            return false;
        // The format has no signature: only a file that holds exactly the rows its header
        // announces is taken, so that detection does not claim other files starting with zeros.
        const std::size_t rowBytes = (std::size_t{w} + 7) / 8;
        // With w 10 each row takes 2 bytes, so a 10 × 3 picture needs exactly 6 bytes after the
        // header.
        if (in.Remaining() != rowBytes * h)
            return Fail(out, "WBMP: file size does not match the picture");
        // A probe reports size and depth without decoding any pixels.
        if (IsProbe(settings)) {
            SetHeaderInfo(out, w, h, 1);
            return true;
        }
        if (!out.Create(w, h, 1, Type()))
            return false;
        // Index 1 is white, matching the format's 1 bits, so rows are copied as they are.
        out.SetPaletteColor(0, 0, 0, 0);
        out.SetPaletteColor(1, 255, 255, 255);
        for (DWORD r = 0; r < h; ++r) {
            // When RowDone reports false, decoding stops with false before that row is read.
            if (!RowDone(settings, out, r, h))
                return false;
            // The file's first row is the top, but the image stores rows from the bottom, hence h
            // - 1 - r.
            if (!in.Read(out.GetBits(h - 1 - r), rowBytes))
                return Fail(out, "WBMP: file ends in the pixels");
        }
        return true;
    }

    bool Encode(const CxImage& image, ByteWriter& out) const override
    {
        const DWORD w = image.GetWidth();
        const DWORD h = image.GetHeight();
        // Type 0 and the fixed header byte 0, then width and height.
        std::vector<BYTE> header{0, 0};
        WriteMultiByte(header, w);
        WriteMultiByte(header, h);
        if (!out.Write(header.data(), header.size()))
            return false;
        const std::size_t rowBytes = (std::size_t{w} + 7) / 8;
        std::vector<BYTE> row(rowBytes);
        bool lightIndex[256] = {};
        // For palette pictures each entry is judged once, and pixels then look up their index.
        for (DWORD i = 0; i < image.GetNumColors(); ++i)
            lightIndex[i] = IsLight(image.GetPaletteColor(static_cast<BYTE>(i)));
        for (DWORD r = 0; r < h; ++r) {
            const DWORD y = h - 1 - r;
            const BYTE* src = image.GetBits(y);
            // Bits are only ever set, so each row starts cleared.
            std::fill(row.begin(), row.end(), BYTE{0});
            for (DWORD x = 0; x < w; ++x) {
                const bool light = image.GetBpp() <= 8 ? lightIndex[kitcodec::RowIndex(src, image.GetBpp(), x)]
                                                       : IsLight(kitcodec::RowColor(image, src, x));
                if (light)
                    row[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
            }
            if (!out.Write(row.data(), row.size()))
                return false;
        }
        return true;
    }
};

} // namespace

std::unique_ptr<ImageCodec> MakeWbmpCodec() { return std::make_unique<WbmpCodec>(); }

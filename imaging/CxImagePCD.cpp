/*
 * Decodes a PhotoCD image pack into a 24-bit picture. It checks the pack mark, reads the
 * orientation byte, picks a stored resolution from the decode scale, then turns each pair of luma
 * rows and their shared chroma rows into blue, green, red pixels. A size probe stops after the
 * orientation byte and reports the base size.
 */
#include "imaging/CxImagePCD.h"

#include "imaging/DecoderRows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Its low six bits equal to 8 mean upright; any other value swaps width and height.
constexpr std::size_t kOrientationByte = 72;
// Every image pack carries its information sector at 2048, which starts with this mark.
constexpr std::size_t kPackInfoOffset = 0x800;
constexpr char kPackInfoMark[] = "PCD_IPI";

struct Resolution {
    DWORD width;
    DWORD height;
    std::size_t offset;
};
constexpr Resolution kBase16{192, 128, 0x2000};
constexpr Resolution kBase4{384, 256, 0xB800};
constexpr Resolution kBase{768, 512, 0x30000};

// Rounds to nearest and clamps, e.g. 255.6 gives 255 and -3.2 gives 0.
BYTE Channel(double v) { return static_cast<BYTE>(std::clamp(std::floor(v + 0.5), 0.0, 255.0)); }

} // namespace

CxImagePCD::CxImagePCD() : CxImage(CXIMAGE_FORMAT_PCD) {}

CxImagePCD::~CxImagePCD() = default;

void CxImagePCD::YccToRgb(int y, int c1, int c2, int& red, int& green, int& blue)
{
    const double l = 1.407488 * y;
    // Chroma 156 and 137 add no colour: y 100 gives 140.7 on each channel, stored as 141.
    const double d1 = c1 - 156, d2 = c2 - 137;
    red = Channel(l + 0.0000256 * d1 + 1.3230336 * d2);
    green = Channel(l - (0.3954176 * d1 + 0.67392 * d2));
    blue = Channel(l + 2.0360448 * d1 + 0.0000256 * d2);
}

bool CxImagePCD::Decode(ByteReader& in, const CxImage& settings)
{
    const std::size_t markSize = sizeof kPackInfoMark - 1;
    if (in.Size() < kPackInfoOffset + markSize
        || std::memcmp(in.Data() + kPackInfoOffset, kPackInfoMark, markSize) != 0) {
        SetLastError("Not a PhotoCD image pack");
        return false;
    }
    const bool upright = (in.Data()[kOrientationByte] & 0x3F) == 8;

    // The probe gives the base size even when a scale would pick a smaller resolution.
    if (settings.GetEscape() == 1) {
        m_width = upright ? kBase.width : kBase.height;
        m_height = upright ? kBase.height : kBase.width;
        m_bpp = 24;
        m_effWidth = (m_width * 3 + 3) / 4 * 4;
        return true;
    }

    Resolution res = kBase;
    if (settings.GetJpegScale() > 1) {
        int w = 0, h = 0;
        settings.GetScaledSize(static_cast<int>(kBase.width), static_cast<int>(kBase.height), w, h);
        if (w <= 192 && h <= 128)
            res = kBase16;
        else if (w <= 384 && h <= 256)
            res = kBase4;
    }
    // Two luma rows and two half-width chroma rows take 3w bytes per pair, so 768x512 needs 589824
    // bytes past 0x30000.
    const std::size_t bytes = std::size_t{res.width} * res.height * 3 / 2;
    if (in.Size() < res.offset + bytes) {
        SetLastError("PhotoCD: file too short for the stored image");
        return false;
    }
    // Turned pictures are written straight into their place: the stored row y, column x
    // lands on picture row x (counted from the bottom), column y.
    if (!Create(upright ? res.width : res.height, upright ? res.height : res.width, 24, CXIMAGE_FORMAT_PCD))
        return false;

    const BYTE* pair = in.Data() + res.offset;
    const DWORD w = res.width;
    DecoderRows progress(settings, *this, res.height / 2);
    for (DWORD p = 0; p < res.height / 2; ++p, pair += 3 * std::size_t{w}) {
        if (!progress.Next())
            return false;
        const BYTE* c1 = pair + 2 * std::size_t{w};
        const BYTE* c2 = c1 + w / 2;
        for (DWORD half = 0; half < 2; ++half) {
            const BYTE* luma = pair + half * std::size_t{w};
            const DWORD y = 2 * p + half;   // from the top
            for (DWORD x = 0; x < w; ++x) {
                int red = 0, green = 0, blue = 0;
                YccToRgb(luma[x], c1[x / 2], c2[x / 2], red, green, blue);
                // Bitmap row 0 is the bottom, so upright pictures flip y.
                BYTE* px = upright ? GetBits(res.height - 1 - y) + std::size_t{x} * 3 : GetBits(x) + std::size_t{y} * 3;
                px[0] = static_cast<BYTE>(blue);
                px[1] = static_cast<BYTE>(green);
                px[2] = static_cast<BYTE>(red);
            }
        }
    }
    return true;
}

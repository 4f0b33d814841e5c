// Colour depth: grey scale, more and fewer bits per pixel (with Floyd-Steinberg error
// diffusion and the octree palette), and the black-and-white threshold.
#include "platform/kit/CxImage.h"
#include "platform/kit/ImageOps.h"
#include "platform/kit/Quantizer.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Luma in 16-bit fixed point: the weights 0.299, 0.587 and 0.114.
inline BYTE Luma(int r, int g, int b)
{
    // The three weights add up to 65536, so white (255, 255, 255) gives 255·65536 >> 16 = 255 and
    // the result never exceeds a byte.
    return static_cast<BYTE>((19595 * r + 38470 * g + 7471 * b) >> 16);
}

// The picture's rows as luma, row by row: through a table for paletted pictures.
class LumaRows {
public:
    // Each palette entry's luma is worked out once here; table slots past the palette's size stay
    // 0.
    explicit LumaRows(const CxImage& img) : m_img(img), m_row(img.GetWidth())
    {
        const auto& pal = ImageOps::Palette(img);
        for (std::size_t i = 0; i < pal.size(); ++i)
            m_table[i] = Luma(pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue);
    }
    const BYTE* Row(DWORD y)
    {
        const DWORD w = m_img.GetWidth();
        const BYTE* src = m_img.GetBits(y);
        // A 24-bit row is stored blue, green, red, so src[2] is the red byte.
        if (m_img.GetBpp() == 24) {
            for (DWORD x = 0; x < w; ++x, src += 3)
                m_row[x] = Luma(src[2], src[1], src[0]);
        } else {
            // The indices are unpacked into m_row and then replaced in place by their luma; each
            // slot is read before it is overwritten.
            UnpackIndices(src, m_img.GetBpp(), w, m_row.data());
            for (DWORD x = 0; x < w; ++x)
                m_row[x] = m_table[m_row[x]];
        }
        // The same buffer is reused, so the returned row is valid only until the next call to Row.
        return m_row.data();
    }

private:
    const CxImage& m_img;
    std::vector<BYTE> m_row;
    BYTE m_table[256] = {};
};

void CopyAlpha(const CxImage& from, CxImage& to)
{
    // The alpha plane holds one byte per pixel, width × height in all; it is copied only when the
    // source has one.
    if (from.AlphaIsValid() && ImageOps::AllocAlpha(to, 255))
        std::memcpy(ImageOps::Alpha(to, 0), ImageOps::Alpha(from, 0), std::size_t(from.GetWidth()) * from.GetHeight());
}

} // namespace

bool CxImage::GrayScale(CxImage* dst)
try {
    KitOperation op(*this, dst, "GrayScale");
    if (!IsValid())
        return op.Fail("no picture");
    if (!op.Create(m_width, m_height, 8))
        return false;
    CxImage& out = op.Out();
    out.SetGrayPalette();
    out.SetTransIndex(-1);
    CopyAlpha(*this, out);
    LumaRows luma(*this);
    for (DWORD y = 0; y < m_height && !op.Cancelled(); ++y) {
        // An 8-bit row holds one byte per pixel, so the m_width luma bytes are written directly as
        // the output's palette indices.
        std::memcpy(out.GetBits(y), luma.Row(y), m_width);
        op.RowDone(y, m_height);
    }
    return op.Finish();
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

bool CxImage::Threshold(BYTE level, CxImage* dst)
try {
    KitOperation op(*this, dst, "Threshold");
    if (!IsValid())
        return op.Fail("no picture");
    if (!op.Create(m_width, m_height, 1))
        return false;
    CxImage& out = op.Out();
    out.SetPaletteColor(0, 0, 0, 0);
    out.SetPaletteColor(1, 255, 255, 255);
    out.SetTransIndex(-1);
    CopyAlpha(*this, out);
    LumaRows luma(*this);
    std::vector<BYTE> bits(m_width);
    for (DWORD y = 0; y < m_height && !op.Cancelled(); ++y) {
        const BYTE* l = luma.Row(y);
        for (DWORD x = 0; x < m_width; ++x)
            bits[x] = l[x] > level ? 1 : 0;
        PackIndices(bits.data(), 1, m_width, out.GetBits(y));
        op.RowDone(y, m_height);
    }
    return op.Finish();
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

bool CxImage::IncreaseBpp(DWORD bpp, CxImage* dst)
try {
    KitOperation op(*this, dst, "IncreaseBpp");
    if (!IsValid())
        return op.Fail("no picture");
    // Only these depths can be produced, and only upward; an equal depth is accepted and copies
    // the pixels.
    if (bpp != 4 && bpp != 8 && bpp != 24)
        return op.Fail("bits per pixel must be 4, 8 or 24");
    if (bpp < m_bpp)
        return op.Fail("the picture has more bits per pixel already");
    if (!op.Create(m_width, m_height, static_cast<WORD>(bpp)))
        return false;
    CxImage& out = op.Out();
    CopyAlpha(*this, out);
    std::vector<BYTE> indices(m_width);
    std::vector<BYTE> scratch;
    for (DWORD y = 0; y < m_height && !op.Cancelled(); ++y) {
        if (bpp == 24) {
            // At 24 bits every source depth is expanded to blue, green, red, written straight into
            // the output row.
            ReadRowBgr(*this, y, out.GetBits(y), scratch);
        } else {
            // Between paletted depths the indices are kept as they are and only repacked at the
            // new width in bits.
            UnpackIndices(GetBits(y), m_bpp, m_width, indices.data());
            PackIndices(indices.data(), static_cast<WORD>(bpp), m_width, out.GetBits(y));
        }
        op.RowDone(y, m_height);
    }
    return op.Finish();
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

bool CxImage::DecreaseBpp(DWORD bpp, bool errorDiffusion, const RGBQUAD* palette, DWORD clrImportant, CxImage* dst)
try {
    KitOperation op(*this, dst, "DecreaseBpp");
    if (!IsValid())
        return op.Fail("no picture");
    if (bpp != 1 && bpp != 4 && bpp != 8)
        return op.Fail("bits per pixel must be 1, 4 or 8");
    if (bpp > m_bpp)
        return op.Fail("the picture has fewer bits per pixel already");
    // At the same depth with no palette given, the output is just the source.
    if (bpp == m_bpp && !palette) {
        if (!op.StartFromSource())
            return false;
        return op.Finish();
    }

    // For example, bpp 4 gives 16 entries.
    const DWORD entries = DWORD(1) << bpp;
    std::vector<RGBQUAD> pal(entries);
    DWORD used = entries;
    if (palette) {
        // The caller's palette must hold at least `entries` colours; a nonzero clrImportant limits
        // the search to its first entries.
        std::copy_n(palette, entries, pal.begin());
        if (clrImportant)
            used = std::min(clrImportant, entries);
    } else if (bpp == 1) {
        // pal[0] stays zeroed, so the two colours are black and white.
        pal[1] = {255, 255, 255, 0};
    } else {
        CQuantizer quantizer(entries, 8);
        if (!quantizer.ProcessImage(*this))
            return op.Fail("cancelled");
        quantizer.SetColorTable(pal.data());
        // At least one colour is searched, even when the quantizer reports none.
        used = std::max<DWORD>(1, quantizer.GetColorCount());
    }

    if (!op.Create(m_width, m_height, static_cast<WORD>(bpp)))
        return false;
    CxImage& out = op.Out();
    out.SetPalette(pal.data(), entries);
    out.SetTransIndex(-1);
    CopyAlpha(*this, out);
    NearestColor nearest(pal.data(), static_cast<int>(used));

    const long w = static_cast<long>(m_width);
    std::vector<BYTE> bgr(std::size_t(w) * 3);
    std::vector<BYTE> scratch;
    std::vector<BYTE> indices(w);
    // Errors in sixteenths, one pixel of margin on each side.
    std::vector<int> errThis(std::size_t(w + 2) * 3, 0);
    std::vector<int> errNext(std::size_t(w + 2) * 3, 0);
    for (DWORD y = 0; y < m_height && !op.Cancelled(); ++y) {
        ReadRowBgr(*this, y, bgr.data(), scratch);
        if (!errorDiffusion) {
            for (long x = 0; x < w; ++x)
                indices[x] = nearest.Find(bgr[3 * x + 2], bgr[3 * x + 1], bgr[3 * x]);
        } else {
            // errNext collects what this row pushes down; errThis already holds what the row above
            // pushed here.
            std::fill(errNext.begin(), errNext.end(), 0);
            for (long x = 0; x < w; ++x) {
                int v[3];
                for (int c = 0; c < 3; ++c)
                    v[c] = ClampToByte(bgr[3 * x + c] + ((errThis[3 * (x + 1) + c] + 8) >> 4));
                const BYTE i = nearest.Find(static_cast<BYTE>(v[2]), static_cast<BYTE>(v[1]), static_cast<BYTE>(v[0]));
                indices[x] = i;
                // The error is measured from the clamped value to the chosen colour, per channel
                // in blue, green, red order.
                const int e[3] = {v[0] - pal[i].rgbBlue, v[1] - pal[i].rgbGreen, v[2] - pal[i].rgbRed};
                for (int c = 0; c < 3; ++c) {
                    // Floyd-Steinberg shares: 7/16 to the right, then 3/16, 5/16 and 1/16 to the
                    // lower left, below and lower right pixels.
                    errThis[3 * (x + 2) + c] += 7 * e[c];
                    errNext[3 * x + c] += 3 * e[c];
                    errNext[3 * (x + 1) + c] += 5 * e[c];
                    errNext[3 * (x + 2) + c] += e[c];
                }
            }
            // After the swap the pushed-down errors become the current row's; the old buffer is
            // cleared when the next row starts.
            errThis.swap(errNext);
        }
        PackIndices(indices.data(), static_cast<WORD>(bpp), m_width, out.GetBits(y));
        op.RowDone(y, m_height);
    }
    return op.Finish();
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

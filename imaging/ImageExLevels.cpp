// Applying a levels table: through the palette of a paletted picture, else pixel by pixel
// inside the selection.
#include "imaging/FilterPixels.h"
#include "imaging/ImageEx.h"
#include "imaging/LevelsTable.h"
#include "platform/kit/ImageOps.h"

namespace levels {

// Runs `map(colour) -> colour` over the picture as the levels functions do: the palette
// entries of a paletted picture, or the selected pixels of a true-colour one.
template <class Map>
bool Apply(CImageEx& src, CxImage* dst, Map&& map)
{
    // Writes into dst unless it is null or the source itself.
    CxImage* target = dst && dst != &src ? dst : &src;
    // A differing dst first becomes a full copy, so it has rows and a palette to write into; a
    // matching dst keeps its own pixels outside the selection.
    if (target != &src && (target->GetWidth() != src.GetWidth() || target->GetHeight() != src.GetHeight() ||
                           target->GetBpp() != src.GetBpp() || target->GetNumColors() != src.GetNumColors())) {
        if (!target->Copy(src))
            return false;
    }
    // Cancellation is polled with a relaxed load before each palette entry or pixel.
    const auto cancelled = [&src] { return src.bCancel.load(std::memory_order_relaxed) != 0; };
    const DWORD colours = src.GetNumColors();
    // A paletted picture maps only its palette entries, at most 256 since the index is a byte, and
    // its pixels keep their indices.
    if (colours) {
        for (DWORD i = 0; i < colours && !cancelled(); ++i) {
            target->SetPaletteColor(static_cast<BYTE>(i), map(src.GetPaletteColor(static_cast<BYTE>(i))));
            src.NotifyProgress(static_cast<int>(i + 1), static_cast<int>(colours));
        }
        return true;
    }
    const long w = static_cast<long>(src.GetWidth());
    const long h = static_cast<long>(src.GetHeight());
    const int step = src.nProgressStep > 0 ? src.nProgressStep : 1;
    const bool alpha = src.AlphaIsValid();
    for (long y = 0; y < h && !cancelled(); ++y) {
        // Progress runs from 50 to 99 across the rows: halfway down reports 75.
        src.SetProgress(static_cast<DWORD>(50 + 50 * y / h));
        // An escape stops the rows early, but the call still returns true.
        if (src.GetEscape())
            break;
        const BYTE* in = src.GetBits(y);
        BYTE* out = target->GetBits(y);
        const BYTE* mask = ImageOps::Selection(src, y);
        const BYTE* a = alpha ? ImageOps::Alpha(src, y) : nullptr;
        for (long x = 0; x < w && !cancelled(); ++x) {
            // Pixels outside the selection are skipped.
            if (mask && !mask[x])
                continue;
            const BYTE* p = in + 3 * x;
            // The alpha byte, or 0 without alpha, rides in rgbReserved for the map to read; only
            // the three colour bytes are written back.
            const RGBQUAD c = map(RGBQUAD{p[0], p[1], p[2], a ? a[x] : BYTE(0)});
            BYTE* q = out + 3 * x;
            q[0] = c.rgbBlue;
            q[1] = c.rgbGreen;
            q[2] = c.rgbRed;
        }
        // Reports on every step-th row and on the last row.
        if (y % step == 0 || y == h - 1)
            src.NotifyProgress(static_cast<int>(y), static_cast<int>(h));
    }
    return true;
}

} // namespace levels

bool CImageEx::ApplyLevels(const LevelsTable* table, int channel, CxImage* dst)
try {
    if (!HasPicture(*this, "ApplyLevels"))
        return false;
    if (!table)
        return Refuse(*this, "ApplyLevels", "no table");
    const LevelsTable& t = *table;
    return levels::Apply(*this, dst, [&t, channel](RGBQUAD c) {
        // Channel 1, 2 or 3 maps only red, green or blue; any other value maps all three plus the
        // alpha slot.
        switch (channel) {
        case 1:
            c.rgbRed = t.red[c.rgbRed];
            break;
        case 2:
            c.rgbGreen = t.green[c.rgbGreen];
            break;
        case 3:
            c.rgbBlue = t.blue[c.rgbBlue];
            break;
        default:
            // RGBQUAD order: blue, green, red, reserved.
            c = {t.blue[c.rgbBlue], t.green[c.rgbGreen], t.red[c.rgbRed], t.alpha[c.rgbReserved]};
            break;
        }
        return c;
    });
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

bool CImageEx::ApplyLevelsToGray(const LevelsTable* table, CxImage* dst)
try {
    if (!HasPicture(*this, "ApplyLevelsToGray"))
        return false;
    if (!table)
        return Refuse(*this, "ApplyLevelsToGray", "no table");
    const LevelsTable& t = *table;
    return levels::Apply(*this, dst, [&t](RGBQUAD c) {
        // Every channel is looked up at the pixel's luma, so a neutral table yields a grey
        // picture.
        const int grey = Luma(c.rgbRed, c.rgbGreen, c.rgbBlue);
        return RGBQUAD{t.blue[grey], t.green[grey], t.red[grey], t.alpha[c.rgbReserved]};
    });
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

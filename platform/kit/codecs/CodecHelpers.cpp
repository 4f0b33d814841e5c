/*
 * Holds the out-of-line helpers of the kitcodec namespace: failing with an error text and testing
 * a palette for a grey ramp.
 */
#include "platform/kit/codecs/CodecHelpers.h"

namespace kitcodec {

bool Fail(CxImage& out, const std::string& text)
{
    out.SetLastError(text);
    return false;
}

bool IsGrayRamp(const CxImage& image)
{
    const DWORD n = image.GetNumColors();
    if (n < 2)
        return false;
    for (DWORD i = 0; i < n; ++i) {
        const RGBQUAD c = image.GetPaletteColor(BYTE(i));
        // The expected level of entry i spreads 0..255 evenly, e.g. four colours expect 0, 85, 170
        // and 255.
        const BYTE v = BYTE(i * 255 / (n - 1));
        if (c.rgbRed != v || c.rgbGreen != v || c.rgbBlue != v)
            return false;
    }
    return true;
}

} // namespace kitcodec

#pragma once
// A picture whose every pixel differs from its neighbours, so any shift, turn or lost row shows.

#include "imaging/ImageEx.h"

namespace lxtest {

inline CImageEx Pattern(int w, int h)
{
    CImageEx img;
    img.Create(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.SetPixelColor(x, y, RGBQUAD{BYTE(x * 7 + y), BYTE(y * 3), BYTE(x ^ y), 0});
    return img;
}

}   // namespace lxtest

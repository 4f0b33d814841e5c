#pragma once
// Pictures written for the browser tests: one colour, any size, in the format of the name.

#include "imaging/ImageEx.h"
#include "imaging/ImageFormats.h"

#include <QString>

#include <filesystem>

namespace lxtest {

inline bool WritePicture(const std::filesystem::path& path, int w, int h, RGBQUAD colour)
{
    CImageEx image;
    if (!image.Create(DWORD(w), DWORD(h), 24))
        return false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.SetPixelColor(x, y, colour);
    return image.Save(path, DWORD(GetSaveFormatFromFileName(QString::fromStdString(path.string()))));
}

} // namespace lxtest

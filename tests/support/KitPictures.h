#pragma once
// Small pictures for the operation tests, written on-screen: rows from the top, colours as
// 0xRRGGBB. Pictures are stored bottom-up, so these helpers are where the row order is turned.

#include "platform/kit/CxImage.h"

#include <QRect>

#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

namespace kittest {

using Grid = std::vector<std::vector<std::uint32_t>>;

inline RGBQUAD Quad(std::uint32_t rgb)
{
    return {static_cast<BYTE>(rgb), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb >> 16), 0};
}

inline std::uint32_t Rgb(RGBQUAD q)
{
    return (std::uint32_t(q.rgbRed) << 16) | (std::uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
}

// A 24-bit picture from rows given top to bottom.
inline void Make24(CxImage& img, const Grid& rows)
{
    const auto h = static_cast<DWORD>(rows.size());
    const auto w = static_cast<DWORD>(rows[0].size());
    img.Create(w, h, 24);
    for (DWORD t = 0; t < h; ++t)
        for (DWORD x = 0; x < w; ++x)
            img.SetPixelColor(x, h - 1 - t, Quad(rows[t][x]));
}

// A paletted picture from rows of palette indices given top to bottom.
inline void MakeIndexed(CxImage& img, WORD bpp, const std::vector<std::uint32_t>& palette, const Grid& rows)
{
    const auto h = static_cast<DWORD>(rows.size());
    const auto w = static_cast<DWORD>(rows[0].size());
    img.Create(w, h, bpp);
    for (std::size_t i = 0; i < palette.size(); ++i)
        img.SetPaletteColor(static_cast<BYTE>(i), Quad(palette[i]));
    for (DWORD t = 0; t < h; ++t)
        for (DWORD x = 0; x < w; ++x)
            img.SetPixelIndex(x, h - 1 - t, static_cast<BYTE>(rows[t][x]));
}

// A GIF of one flat w x h frame per colour, written by the kit in the test's own process: no
// outside program, whose start a busy or freshly set-up machine can stretch to a minute.
inline bool SaveFlatFrames(const std::filesystem::path& path, int w, int h, const std::vector<std::uint32_t>& colours)
{
    std::vector<CxImage> frames(colours.size());
    std::vector<const CxImage*> more;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        MakeIndexed(frames[i], 8, {colours[i]}, Grid(h, std::vector<std::uint32_t>(w, 0)));
        if (i > 0)
            more.push_back(&frames[i]);
    }
    return !frames.empty() && frames[0].SaveFrames(path, more, CXIMAGE_FORMAT_GIF);
}

// Rows top to bottom as 0xRRGGBB.
inline Grid Colours(const CxImage& img)
{
    const long w = static_cast<long>(img.GetWidth());
    const long h = static_cast<long>(img.GetHeight());
    Grid g(h, std::vector<std::uint32_t>(w));
    for (long t = 0; t < h; ++t)
        for (long x = 0; x < w; ++x)
            g[t][x] = Rgb(img.GetPixelColor(x, h - 1 - t, false));
    return g;
}

// The box holding every pixel that differs (columns, rows from the top); empty when none.
inline QRect ChangedBox(const CxImage& before, const CxImage& after)
{
    QRect box;
    const Grid a = Colours(before), b = Colours(after);
    for (int t = 0; t < int(a.size()); ++t)
        for (int x = 0; x < int(a[t].size()); ++x)
            if (a[t][x] != b[t][x])
                box |= QRect(x, t, 1, 1);
    return box;
}

// Rows top to bottom of one channel (0 blue, 1 green, 2 red).
inline std::vector<std::vector<int>> Channel(const CxImage& img, int channel)
{
    Grid c = Colours(img);
    std::vector<std::vector<int>> out(c.size());
    for (std::size_t t = 0; t < c.size(); ++t)
        for (std::uint32_t v : c[t])
            out[t].push_back(static_cast<int>((v >> (8 * channel)) & 0xFF));
    return out;
}

// Every byte of the picture planes, to tell whether anything changed.
inline std::vector<BYTE> Snapshot(const CxImage& img)
{
    std::vector<BYTE> s;
    if (!img.IsValid())
        return s;
    const BYTE* bits = img.GetBits(0);
    s.assign(bits, bits + img.GetSize());
    for (DWORD i = 0; i < img.GetNumColors(); ++i) {
        const RGBQUAD c = img.GetPaletteColor(static_cast<BYTE>(i));
        s.insert(s.end(), {c.rgbBlue, c.rgbGreen, c.rgbRed});
    }
    if (img.AlphaIsValid()) {
        const BYTE* a = img.AlphaGetPointer(0, 0);
        s.insert(s.end(), a, a + std::size_t(img.GetWidth()) * img.GetHeight());
    }
    s.push_back(static_cast<BYTE>(img.GetWidth()));
    s.push_back(static_cast<BYTE>(img.GetHeight()));
    s.push_back(static_cast<BYTE>(img.GetBpp()));
    return s;
}

// Records progress reports; optionally sets the cancel byte of an image after a given row.
struct ProgressLog {
    static inline std::vector<std::pair<int, int>> reports;
    static inline CxImage* cancelTarget = nullptr;
    static inline int cancelAfter = -1;

    static int Record(int done, int total)
    {
        reports.emplace_back(done, total);
        if (cancelTarget && done == cancelAfter)
            cancelTarget->bCancel = 1;
        return 0;
    }
    static void Reset(CxImage* target = nullptr, int after = -1)
    {
        reports.clear();
        cancelTarget = target;
        cancelAfter = after;
    }
};

} // namespace kittest

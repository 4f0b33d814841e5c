#pragma once
// Row access for the program's own filters: the source read as BGR rows (a paletted picture
// expanded once), and the target written row by row (the nearest palette entry for a
// paletted target, as the kit's SetPixelColor would choose).

#include "platform/kit/CxImage.h"
#include "platform/kit/ImageOps.h"

#include <memory>
#include <vector>

// Luma in 16-bit fixed point: the weights 0.299, 0.587 and 0.114.
inline int Luma(int r, int g, int b)
{
    return (19595 * r + 38470 * g + 7471 * b) >> 16;
}

class FilterSource {
public:
    explicit FilterSource(const CxImage& img);
    // Row y as 3 bytes a pixel (blue, green, red).
    const BYTE* Row(long y) const { return m_bits + std::size_t(y) * m_stride; }
    bool Ok() const { return m_bits != nullptr; }

private:
    CxImage m_expanded;
    const BYTE* m_bits = nullptr;
    std::size_t m_stride = 0;
};

// Where a filter writes: the caller's destination, or a private copy of the source that
// replaces the source when the filter ends.
class FilterTarget {
public:
    FilterTarget(CxImage& src, CxImage* dst);
    bool Ok() const { return m_ok; }
    // Moves a private result into the source.
    void Commit();

    // Writing a row: Begin, Put the pixels that change, End.
    void Begin(long y);
    void Put(long x, BYTE b, BYTE g, BYTE r)
    {
        if (m_trueColour) {
            BYTE* p = m_row + 3 * x;
            p[0] = b;
            p[1] = g;
            p[2] = r;
        } else {
            m_indices[x] = m_nearest->Find(r, g, b);
        }
    }
    void End();

private:
    CxImage& m_src;
    CxImage m_own;
    CxImage* m_out;
    bool m_ok = true;
    bool m_trueColour = true;
    BYTE* m_row = nullptr;
    std::vector<BYTE> m_indices;
    std::unique_ptr<NearestColor> m_nearest;
};

inline bool IsCancelled(const CxImage& img)
{
    return img.bCancel.load(std::memory_order_relaxed) != 0;
}

// How a filter reports: after every nProgressStep-th row, optionally also after the box's
// last row, and optionally (100, 100) at the end.
struct FilterReports {
    bool lastRow = false;
    bool finished = true;
};

// Runs a filter's rows over the working box, bottom row first, while the cancel byte is
// clear: `row(source, target, box, y)` writes row y between the target's Begin and End. Keeps
// the kit's progress value at y · (100 / top), reports, and commits the result.
template <class Row>
bool RunFilterRows(CxImage& src, CxImage* dst, FilterReports reports, Row&& row)
{
    const FilterSource source(src);
    FilterTarget target(src, dst);
    if (!source.Ok() || !target.Ok())
        return false;
    const RECT box = ImageOps::WorkingBox(src);
    const long T = box.top;
    const int step = src.nProgressStep > 0 ? src.nProgressStep : 1;
    for (long y = box.bottom; y < T && !IsCancelled(src); ++y) {
        src.SetProgress(static_cast<DWORD>(y * (100 / T)));
        target.Begin(y);
        row(source, target, box, y);
        target.End();
        if (y % step == 0 || (reports.lastRow && y == T - 1))
            src.NotifyProgress(static_cast<int>(y), static_cast<int>(T));
    }
    target.Commit();
    if (reports.finished)
        src.NotifyProgress(100, 100);
    return true;
}

// False, with "<name>: the <what> is not a number" as the last error, for NaN and infinities.
bool FiniteOrFail(const CxImage& img, double value, const char* name, const char* what);
// Sets "<name>: <why>" as the last error and returns false.
bool Refuse(const CxImage& img, const char* name, const char* why);
// False, with "<name>: no picture" as the last error, when the image has no pixels.
inline bool HasPicture(const CxImage& img, const char* name)
{
    return img.IsValid() || Refuse(img, name, "no picture");
}

#pragma once
// What the kit's operations and the program's own filters share: raw access to an image's
// planes, the result image of an operation with its cancel and progress rules, row readers
// for every depth, and a fast exact nearest-palette-colour search.

#include "platform/kit/CxImage.h"

#include <cstdint>
#include <string>
#include <vector>

// Friend of CxImage: the operations reach the planes and settings through it.
struct ImageOps {
    // Largest result an operation makes, in pixels.
    static constexpr std::uint64_t kMaxResultPixels = std::uint64_t(1) << 28;

    static BYTE* Alpha(CxImage& img, DWORD row) { return img.m_alpha.data() + std::size_t(row) * img.m_width; }
    static const BYTE* Alpha(const CxImage& img, DWORD row)
    {
        return img.m_alpha.data() + std::size_t(row) * img.m_width;
    }
    // Selection mask row, or null when the image has no selection.
    static const BYTE* Selection(const CxImage& img, DWORD row)
    {
        return img.m_selection.empty() ? nullptr : img.m_selection.data() + std::size_t(row) * img.m_width;
    }
    // The selection box clamped to the picture (left, bottom inclusive; right, top exclusive),
    // or the whole picture without a selection. Empty when the selection covers nothing.
    static RECT WorkingBox(const CxImage& img);
    static const std::vector<RGBQUAD>& Palette(const CxImage& img) { return img.m_palette; }
    static void SetProgressValue(CxImage& img, DWORD value) { img.SetProgress(value); }

    // Copies type, resolution, JPEG and codec settings, frame data and the transparent index.
    static void CopySettings(CxImage& to, const CxImage& from);
    // Makes `img` a blank w × h picture of that depth with the settings of `like` (and its
    // palette when both are paletted). False, with img's last error set, when too large.
    static bool CreateLike(CxImage& img, const CxImage& like, long w, long h, WORD bpp);
    static bool AllocAlpha(CxImage& img, BYTE value);
    // An operation that ran out of memory: its last error says so, the result is false.
    static bool OutOfMemory(const CxImage& img)
    {
        img.SetLastError(kOutOfMemory);
        return false;
    }
    // `out` becomes a 24-bit copy of `src` (settings, selection and alpha included), without
    // reporting progress. False with out's last error when memory is short.
    static bool TrueColorCopy(const CxImage& src, CxImage& out);
};

// The image an operation writes and the rules it keeps while it runs.
class KitOperation {
public:
    KitOperation(CxImage& src, CxImage* dst, const char* name);
    KitOperation(const KitOperation&) = delete;
    KitOperation& operator=(const KitOperation&) = delete;

    CxImage& Out() { return *m_out; }
    bool OutIsPrivate() const { return m_out == &m_own; }
    // The result starts as a full copy of the source (pixels, selection, alpha).
    bool StartFromSource();
    // The result becomes a blank picture with the source's settings (and palette).
    bool Create(long w, long h, WORD bpp);

    // Sets "<name>: <why>" as the source's last error, of that kind; returns false.
    bool Fail(const std::string& why, ImageFailure kind = ImageFailure::kOther);
    // The same with the last error of `failed`, keeping its kind (memory stays memory).
    bool Fail(const CxImage& failed);
    // True when the source's cancel byte is set; test before each row.
    bool Cancelled() const { return m_src.bCancel.load(std::memory_order_relaxed) != 0; }
    // After row y of `total`: reports every nProgressStep-th row and keeps the progress value.
    void RowDone(long y, long total);
    // Ends the operation: cancelled -> false; otherwise a private result replaces the source,
    // (100, 100) is reported and the result is true.
    bool Finish();

private:
    CxImage& m_src;
    CxImage m_own;
    CxImage* m_out;
    const char* m_name;
    int m_step;
};

// Rows of any depth as 8-bit indices or BGR triples.
void UnpackIndices(const BYTE* row, WORD bpp, DWORD width, BYTE* out);
void PackIndices(const BYTE* in, WORD bpp, DWORD width, BYTE* row);
// Row `y` of `img` as BGR (3 bytes a pixel) through the palette for paletted pictures.
void ReadRowBgr(const CxImage& img, DWORD y, BYTE* bgr, std::vector<BYTE>& scratch);

// Exact nearest palette entry (least squared RGB distance, lowest index on ties, as
// CxImage::GetNearestIndex), answered from the few candidates of the colour's cell (a cube of
// 8 levels a channel), found when the cell is first asked for.
class NearestColor {
public:
    NearestColor(const RGBQUAD* palette, int count);
    BYTE Find(BYTE r, BYTE g, BYTE b);

private:
    static constexpr int kCellBits = 5;
    void BuildCell(int cell);

    std::vector<RGBQUAD> m_palette;
    std::vector<std::uint32_t> m_cellStart;   // offset into m_candidates, or ~0u when not built
    std::vector<std::uint16_t> m_cellCount;
    std::vector<BYTE> m_candidates;
};

inline BYTE ClampToByte(int v)
{
    return static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : v);
}

/*
 * Gives the kit's operations their shared ground: clamping the selection to a working box, making
 * a result image that inherits a source's settings and palette, and converting rows between packed
 * indices and BGR. KitOperation decides where a result goes: into the caller's image, or into a
 * private one that is moved into the source only when Finish runs uncancelled. Its errors and
 * progress are always set on the source. NearestColor splits RGB space into 32768 cells and, on a
 * cell's first lookup, keeps only the palette entries that could be nearest to some colour in it,
 * so each later lookup scans only those few.
 */
#include "platform/kit/ImageOps.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

RECT ImageOps::WorkingBox(const CxImage& img)
{
    const LONG w = static_cast<LONG>(img.m_width);
    const LONG h = static_cast<LONG>(img.m_height);
    // With no selection the box is the whole picture: top is the height and bottom is 0, the same
    // bottom-up form the clamped case returns.
    if (img.m_selection.empty())
        return {0, h, w, 0};
    const RECT& b = img.m_selectionBox;
    // Each side is clamped on its own; for example, a selection box of left -5, top 300, right 50,
    // bottom 10 on a 100 × 200 picture becomes 0, 200, 50, 10.
    RECT r{std::clamp<LONG>(b.left, 0, w), std::clamp<LONG>(b.top, 0, h), std::clamp<LONG>(b.right, 0, w),
           std::clamp<LONG>(b.bottom, 0, h)};
    // A box that clamping collapsed, such as one lying wholly outside the picture, comes back as
    // all zeros.
    if (r.left >= r.right || r.bottom >= r.top)
        return {0, 0, 0, 0};
    return r;
}

void ImageOps::CopySettings(CxImage& to, const CxImage& from)
{
    to.m_type = from.m_type;
    to.m_xDpi = from.m_xDpi;
    to.m_yDpi = from.m_yDpi;
    to.m_jpegQuality = from.m_jpegQuality;
    to.m_jpegScale = from.m_jpegScale;
    to.m_escape = from.m_escape;
    std::copy(std::begin(from.m_codecOptions), std::end(from.m_codecOptions), std::begin(to.m_codecOptions));
    to.m_frame = from.m_frame;
    to.m_numFrames = from.m_numFrames;
    to.m_frameDelay = from.m_frameDelay;
    to.m_transIndex = from.m_transIndex;
}

bool ImageOps::CreateLike(CxImage& img, const CxImage& like, long w, long h, WORD bpp)
{
    if (w < 1 || h < 1) {
        img.SetLastError("width and height must be greater than zero");
        return false;
    }
    // The product is taken in 64 bits after both sides are known positive, so it cannot overflow:
    // 20000 × 20000 is 400,000,000, above the 268,435,456 limit, and fails as out of memory before
    // anything is allocated.
    if (std::uint64_t(w) * std::uint64_t(h) > kMaxResultPixels) {
        img.SetLastError(kOutOfMemory);
        return false;
    }
    if (!img.Create(static_cast<DWORD>(w), static_cast<DWORD>(h), bpp, like.m_type))
        return false;
    CopySettings(img, like);
    // Only as many palette entries as both palettes hold are copied.
    if (bpp <= 8 && !like.m_palette.empty())
        std::copy_n(like.m_palette.begin(), std::min(like.m_palette.size(), img.m_palette.size()),
                    img.m_palette.begin());
    // CopySettings brought over the source's transparent index, which names a palette entry that a
    // true-colour picture does not have.
    if (bpp > 8)
        img.m_transIndex = -1;
    return true;
}

bool ImageOps::AllocAlpha(CxImage& img, BYTE value)
{
    try {
        // One alpha byte per pixel, all set to `value`; an allocation failure becomes the
        // out-of-memory error instead of an exception.
        img.m_alpha.assign(std::size_t(img.m_width) * img.m_height, value);
    } catch (const std::bad_alloc&) {
        img.SetLastError(kOutOfMemory);
        return false;
    }
    return true;
}

bool ImageOps::TrueColorCopy(const CxImage& src, CxImage& out)
{
    if (&src == &out)
        return true;
    // CreateLike makes the 24-bit planes first; selection and alpha are copied after it, then each
    // row goes through ReadRowBgr, which reuses one scratch buffer for every row.
    if (!CreateLike(out, src, src.m_width, src.m_height, 24))
        return false;
    try {
        out.m_alpha = src.m_alpha;
        out.m_selection = src.m_selection;
    } catch (const std::bad_alloc&) {
        out.SetLastError(kOutOfMemory);
        return false;
    }
    out.m_selectionBox = src.m_selectionBox;
    std::vector<BYTE> scratch;
    for (DWORD y = 0; y < src.m_height; ++y)
        ReadRowBgr(src, y, out.GetBits(y), scratch);
    return true;
}

// A null destination, or the source itself, sends the result into m_own, so the source is not
// overwritten while it is still being read. m_step is at least 1, so RowDone's modulo never
// divides by zero.
KitOperation::KitOperation(CxImage& src, CxImage* dst, const char* name)
    : m_src(src), m_out(dst && dst != &src ? dst : &m_own), m_name(name),
      m_step(src.nProgressStep > 0 ? src.nProgressStep : 1)
{
    // The private result reports progress through the same callback as the source.
    m_own.pfnProgress = src.pfnProgress;
}

bool KitOperation::StartFromSource()
{
    if (!m_out->Copy(m_src))
        return Fail(*m_out);
    return true;
}

bool KitOperation::Create(long w, long h, WORD bpp)
{
    if (!ImageOps::CreateLike(*m_out, m_src, w, h, bpp))
        return Fail(*m_out);
    return true;
}

bool KitOperation::Fail(const std::string& why, ImageFailure kind)
{
    // The error always lands on the source, even when the failure happened in the result image.
    m_src.SetLastError(std::string(m_name) + ": " + why, kind);
    return false;
}

bool KitOperation::Fail(const CxImage& failed)
{
    return Fail(failed.GetLastError(), failed.GetLastFailure());
}

void KitOperation::RowDone(long y, long total)
{
    if (total <= 0)
        return;
    // The value runs from 1 to 99 while rows are done, leaving 100 for Finish, and the product is
    // taken in 64 bits. With total 100, row 0 gives 1, row 50 gives 50 and row 99 gives 99.
    ImageOps::SetProgressValue(m_src, static_cast<DWORD>(1 + std::int64_t(y) * 99 / total));
    // Callbacks fire on row 0 and on every m_step-th row after it.
    if (y % m_step == 0)
        m_src.NotifyProgress(static_cast<int>(y), static_cast<int>(total));
}

bool KitOperation::Finish()
{
    // A cancelled run never transfers the private result; the source's error reads "<name>:
    // cancelled".
    if (Cancelled())
        return Fail("cancelled");
    // A caller-given destination already holds the result; only a private one is moved into the
    // source.
    if (OutIsPrivate())
        m_src.Transfer(m_own);
    ImageOps::SetProgressValue(m_src, 100);
    m_src.NotifyProgress(100, 100);
    return true;
}

void UnpackIndices(const BYTE* row, WORD bpp, DWORD width, BYTE* out)
{
    // Pixels are packed most significant bits first: at 4 bits, pixel 0 is the high nibble of byte
    // 0; at 1 bit, pixel 0 is bit 7. Other depths leave `out` untouched.
    switch (bpp) {
    case 8:
        std::memcpy(out, row, width);
        break;
    case 4:
        for (DWORD x = 0; x < width; ++x)
            out[x] = (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
        break;
    case 1:
        for (DWORD x = 0; x < width; ++x)
            out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
        break;
    default:
        break;
    }
}

void PackIndices(const BYTE* in, WORD bpp, DWORD width, BYTE* row)
{
    switch (bpp) {
    case 8:
        std::memcpy(row, in, width);
        break;
    case 4:
        for (DWORD x = 0; x < width; x += 2)
            row[x >> 1] = static_cast<BYTE>((in[x] << 4) | (x + 1 < width ? (in[x + 1] & 0x0F) : 0));
        break;
    case 1:
        for (DWORD x = 0; x < width; x += 8) {
            BYTE b = 0;
            // Bits past the width in the last byte stay zero.
            for (DWORD k = 0; k < 8 && x + k < width; ++k)
                b |= static_cast<BYTE>((in[x + k] & 1) << (7 - k));
            row[x >> 3] = b;
        }
        break;
    default:
        break;
    }
}

void ReadRowBgr(const CxImage& img, DWORD y, BYTE* bgr, std::vector<BYTE>& scratch)
{
    const DWORD w = img.GetWidth();
    const BYTE* row = img.GetBits(y);
    // 24-bit rows are already BGR and are copied as they are.
    if (img.GetBpp() == 24) {
        std::memcpy(bgr, row, std::size_t(w) * 3);
        return;
    }
    scratch.resize(w);
    UnpackIndices(row, img.GetBpp(), w, scratch.data());
    const auto& pal = ImageOps::Palette(img);
    const std::size_t n = pal.size();
    for (DWORD x = 0; x < w; ++x) {
        // An index past the end of the palette reads as black.
        const RGBQUAD c = scratch[x] < n ? pal[scratch[x]] : RGBQUAD{};
        bgr[3 * x] = c.rgbBlue;
        bgr[3 * x + 1] = c.rgbGreen;
        bgr[3 * x + 2] = c.rgbRed;
    }
}

// At most 256 entries are kept; each of the 32768 cells starts unbuilt, marked ~0u, with no
// candidates.
NearestColor::NearestColor(const RGBQUAD* palette, int count)
    : m_palette(palette, palette + std::clamp(count, 0, 256)), m_cellStart(std::size_t(1) << (3 * kCellBits), ~0u),
      m_cellCount(std::size_t(1) << (3 * kCellBits), 0)
{
}

void NearestColor::BuildCell(int cell)
{
    constexpr int mask = (1 << kCellBits) - 1;
    constexpr int shift = 8 - kCellBits;
    constexpr int span = (1 << shift) - 1;
    // lo is the cell's lowest value in each channel, and the cell spans lo to lo + 7; cell 25664
    // covers red 200–207, green 16–23 and blue 0–7.
    const int lo[3] = {(cell >> (2 * kCellBits)) << shift, ((cell >> kCellBits) & mask) << shift,
                       (cell & mask) << shift};
    const auto channels = [](const RGBQUAD& c) { return std::array<int, 3>{c.rgbRed, c.rgbGreen, c.rgbBlue}; };
    // Every colour of the cell lies within `limit` of some entry; only entries that can come
    // that close to the cell may be nearest for one of its colours.
    long limit = std::numeric_limits<long>::max();
    for (const RGBQUAD& e : m_palette) {
        const auto c = channels(e);
        long far = 0;
        for (int k = 0; k < 3; ++k) {
            const long d = std::max(std::abs(c[k] - lo[k]), std::abs(c[k] - (lo[k] + span)));
            far += d * d;
        }
        limit = std::min(limit, far);
    }
    // Candidates are appended in ascending index order, so Find's strict comparison still picks
    // the lowest index among equally near entries.
    m_cellStart[cell] = static_cast<std::uint32_t>(m_candidates.size());
    for (std::size_t i = 0; i < m_palette.size(); ++i) {
        const auto c = channels(m_palette[i]);
        long near = 0;
        for (int k = 0; k < 3; ++k) {
            // This is the distance from the entry to the nearest point of the cell. For cell 0,
            // black sets the limit to 3 × 49 = 147, and an entry (20, 0, 0) has near 13² = 169, so
            // it is left out.
            const long d = c[k] < lo[k] ? lo[k] - c[k] : c[k] > lo[k] + span ? c[k] - lo[k] - span : 0;
            near += d * d;
        }
        // Using <= keeps entries that can only tie the best.
        if (near <= limit)
            m_candidates.push_back(static_cast<BYTE>(i));
    }
    // A count fits in 16 bits, since there are at most 256 entries.
    m_cellCount[cell] = static_cast<std::uint16_t>(m_candidates.size() - m_cellStart[cell]);
}

BYTE NearestColor::Find(BYTE r, BYTE g, BYTE b)
{
    // An empty palette answers index 0.
    if (m_palette.empty())
        return 0;
    constexpr int shift = 8 - kCellBits;
    // The top five bits of each channel form the cell, red highest: (200, 16, 7) gives 25 × 1024 +
    // 2 × 32 + 0 = 25664.
    const int cell = ((r >> shift) << (2 * kCellBits)) | ((g >> shift) << kCellBits) | (b >> shift);
    if (m_cellStart[cell] == ~0u)
        BuildCell(cell);
    const BYTE* cand = m_candidates.data() + m_cellStart[cell];
    const int n = m_cellCount[cell];
    long best = std::numeric_limits<long>::max();
    BYTE bestIndex = 0;
    for (int i = 0; i < n; ++i) {
        const RGBQUAD& e = m_palette[cand[i]];
        const long dr = long(e.rgbRed) - r;
        const long dg = long(e.rgbGreen) - g;
        const long db = long(e.rgbBlue) - b;
        const long d = dr * dr + dg * dg + db * db;
        if (d < best) {
            best = d;
            bestIndex = cand[i];
        }
    }
    return bestIndex;
}

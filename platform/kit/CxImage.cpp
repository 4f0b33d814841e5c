// The image object's core: life cycle, copying, pixels, palette, alpha, selection, settings.
// Loading and saving are in CxImageFile.cpp, the operations in CxImage<Family>.cpp.
#include "platform/kit/CxImage.h"

#include "platform/kit/PictureSize.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

namespace {

// Rows are padded to whole 32-bit words, so 3 pixels at 24 bits take 9 bytes, rounded up to 12.
DWORD RowBytes(DWORD width, DWORD bpp)
{
    return static_cast<DWORD>(((std::uint64_t(width) * bpp + 31) / 32) * 4);
}

// The depth Create gives a picture asked for with `bpp`.
DWORD CreatedBpp(DWORD bpp)
{
    // A depth rounds up to the next one supported, and anything above 8 becomes 24: 2 gives 4,
    // while 16 and 32 give 24.
    return bpp <= 1 ? 1 : bpp <= 4 ? 4 : bpp <= 8 ? 8 : 24;
}

// Largest picture Create makes: the bits must stay addressable with 32-bit row arithmetic.
constexpr std::uint64_t kMaxCreateBytes = std::uint64_t(1) << 32;

} // namespace

CxImage::CxImage() = default;

CxImage::CxImage(DWORD imageType) : m_type(imageType) {}

CxImage::CxImage(const CxImage& src)
{
    Copy(src);
}

CxImage& CxImage::operator=(const CxImage& src)
{
    if (this != &src)
        Copy(src);
    return *this;
}

CxImage::~CxImage() = default;

int CxImage::NotifyProgress(int done, int total) const
{
    // Without a callback, progress returns 0.
    return pfnProgress ? pfnProgress(done, total) : 0;
}

BYTE CxImage::GetScaledSize(int width, int height, int& outWidth, int& outHeight) const
{
    // A scale of 0 counts as 1.
    const BYTE s = m_jpegScale ? m_jpegScale : 1;
    const int w = width / s;
    const int h = height / s;
    // Scaling that would leave a side under one pixel is not applied: 100x3 at scale 4 stays
    // 100x3, and the call returns 1.
    if (w >= 1 && h >= 1) {
        outWidth = w;
        outHeight = h;
        return s;
    }
    outWidth = width;
    outHeight = height;
    return 1;
}

std::string PictureSizeError(DWORD width, DWORD height, DWORD bpp)
{
    // Sizes above 0x7FFFFFFF are refused, so they still fit the signed long coordinates IsInside
    // compares.
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return "Create : width and height must be greater than zero";
    // The byte count uses the depth Create would pick. At 24 bits a width of 65536 gives
    // 196608-byte rows, so height 21846 reaches 2^32 and is refused, while 21845 passes.
    if (std::uint64_t(RowBytes(width, CreatedBpp(bpp))) * height >= kMaxCreateBytes)
        return kOutOfMemory;
    return {};
}

bool CxImage::Create(DWORD width, DWORD height, DWORD bpp, DWORD imageType)
{
    if (const std::string error = PictureSizeError(width, height, bpp); !error.empty()) {
        SetLastError(error);
        return false;
    }
    bpp = CreatedBpp(bpp);
    PictureBits bits;
    try {
        // A failed allocation is reported as out of memory and leaves the current picture
        // untouched.
        bits.resize(static_cast<std::size_t>(std::uint64_t(RowBytes(width, bpp)) * height));
    } catch (const std::bad_alloc&) {
        SetLastError(kOutOfMemory);
        return false;
    }
    return CreateFromBits(width, height, bpp, std::move(bits), imageType);
}

bool CxImage::CreateFromBits(DWORD width, DWORD height, DWORD bpp, PictureBits&& bits, DWORD imageType)
{
    if (const std::string error = PictureSizeError(width, height, bpp); !error.empty()) {
        SetLastError(error);
        return false;
    }
    // The bits must already be at a supported depth and match the padded rows exactly; they are
    // moved in, not copied.
    if (CreatedBpp(bpp) != bpp || bits.size() != std::uint64_t(RowBytes(width, bpp)) * height) {
        SetLastError("CreateFromBits : rows do not fit the size");
        return false;
    }
    // The palette is built before any member changes, so every failure above leaves the picture as
    // it was.
    std::vector<RGBQUAD> palette;
    try {
        if (bpp <= 8)
            palette.resize(std::size_t(1) << bpp);
    } catch (const std::bad_alloc&) {
        SetLastError(kOutOfMemory);
        return false;
    }
    m_width = width;
    m_height = height;
    m_bpp = static_cast<WORD>(bpp);
    m_effWidth = RowBytes(width, bpp);
    m_type = imageType;
    m_bits = std::move(bits);
    m_palette.swap(palette);
    // A new picture drops alpha, selection and the transparent index; dpi and codec settings stay.
    m_alpha.clear();
    m_selection.clear();
    m_selectionBox = {};
    m_transIndex = -1;
    // Palette entries start as a gray ramp.
    SetGrayPalette();
    return true;
}

void CxImage::Destroy()
{
    m_width = m_height = 0;
    m_bpp = 0;
    m_effWidth = 0;
    // Swapping with an empty container releases the memory, which clear would keep. Type, dpi and
    // codec settings survive.
    decltype(m_bits)().swap(m_bits);
    std::vector<RGBQUAD>().swap(m_palette);
    std::vector<BYTE>().swap(m_alpha);
    std::vector<BYTE>().swap(m_selection);
    m_selectionBox = {};
    m_transIndex = -1;
}

bool CxImage::Copy(const CxImage& src, bool copyPixels, bool copySelection, bool copyAlpha)
{
    if (this == &src)
        return true;
    try {
        // Copies go into locals first, so a bad_alloc here leaves this picture's pixels, alpha and
        // selection unchanged. Without copyPixels, the buffer has the right size but its contents
        // are not taken from src.
        auto bits = copyPixels ? src.m_bits : decltype(m_bits)(src.m_bits.size());
        std::vector<BYTE> alpha = copyAlpha ? src.m_alpha : std::vector<BYTE>();
        std::vector<BYTE> selection = copySelection ? src.m_selection : std::vector<BYTE>();
        m_palette = src.m_palette;
        m_bits.swap(bits);
        m_alpha.swap(alpha);
        m_selection.swap(selection);
    } catch (const std::bad_alloc&) {
        SetLastError(kOutOfMemory);
        return false;
    }
    // A selection left out also drops its box.
    m_selectionBox = copySelection ? src.m_selectionBox : RECT{};
    m_width = src.m_width;
    m_height = src.m_height;
    m_bpp = src.m_bpp;
    m_effWidth = src.m_effWidth;
    m_type = src.m_type;
    m_transIndex = src.m_transIndex;
    m_xDpi = src.m_xDpi;
    m_yDpi = src.m_yDpi;
    m_jpegQuality = src.m_jpegQuality;
    m_jpegScale = src.m_jpegScale;
    m_escape = src.m_escape;
    std::copy(std::begin(src.m_codecOptions), std::end(src.m_codecOptions), std::begin(m_codecOptions));
    m_frame = src.m_frame;
    m_numFrames = src.m_numFrames;
    m_frameDelay = src.m_frameDelay;
    pfnProgress = src.pfnProgress;
    return true;
}

void CxImage::SwapPicture(CxImage& other)
{
    // Moves only the picture itself and its dpi; type and codec settings stay with each object.
    std::swap(m_width, other.m_width);
    std::swap(m_height, other.m_height);
    std::swap(m_bpp, other.m_bpp);
    std::swap(m_effWidth, other.m_effWidth);
    m_bits.swap(other.m_bits);
    m_palette.swap(other.m_palette);
    m_alpha.swap(other.m_alpha);
    m_selection.swap(other.m_selection);
    std::swap(m_selectionBox, other.m_selectionBox);
    std::swap(m_transIndex, other.m_transIndex);
    std::swap(m_xDpi, other.m_xDpi);
    std::swap(m_yDpi, other.m_yDpi);
}

bool CxImage::Transfer(CxImage& from)
{
    if (this == &from)
        return true;
    // The old picture is freed first, so the swap hands from an empty picture, which Destroy then
    // resets. from keeps its type and codec settings, and the progress callback is not taken over.
    Destroy();
    SwapPicture(from);
    m_type = from.m_type;
    m_jpegQuality = from.m_jpegQuality;
    m_jpegScale = from.m_jpegScale;
    m_escape = from.m_escape;
    std::copy(std::begin(from.m_codecOptions), std::end(from.m_codecOptions), std::begin(m_codecOptions));
    m_frame = from.m_frame;
    m_numFrames = from.m_numFrames;
    m_frameDelay = from.m_frameDelay;
    from.Destroy();
    return true;
}

bool CxImage::IsValid() const
{
    // A picture exists exactly when it has bits.
    return !m_bits.empty();
}

bool CxImage::IsGrayScale() const
{
    // 24-bit pictures have no palette and never count as gray.
    if (m_palette.empty() || !IsValid())
        return false;
    return std::all_of(m_palette.begin(), m_palette.end(), [](const RGBQUAD& c) {
        return c.rgbRed == c.rgbGreen && c.rgbGreen == c.rgbBlue;
    });
}

BYTE* CxImage::GetBits(DWORD row)
{
    return const_cast<BYTE*>(std::as_const(*this).GetBits(row));
}

const BYTE* CxImage::GetBits(DWORD row) const
{
    // Each row is m_effWidth bytes from the start of the buffer. A row out of range, or no bits,
    // gives null.
    if (m_bits.empty() || row >= m_height)
        return nullptr;
    return m_bits.data() + std::size_t(row) * m_effWidth;
}

bool CxImage::IsInside(long x, long y) const
{
    return x >= 0 && y >= 0 && x < static_cast<long>(m_width) && y < static_cast<long>(m_height) && IsValid();
}

BYTE CxImage::GetPixelIndex(long x, long y) const
{
    // 24-bit pictures, which have no palette, and points outside both give index 0.
    if (m_palette.empty() || !IsInside(x, y))
        return 0;
    const BYTE* row = GetBits(static_cast<DWORD>(y));
    switch (m_bpp) {
    case 8:
        return row[x];
    case 4:
        // Four-bit rows hold two pixels per byte, with the left pixel in the high nibble. One-bit
        // rows hold the leftmost pixel in the top bit, so x = 3 is bit 4.
        return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case 1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    default:
        return 0;
    }
}

void CxImage::SetPixelIndex(long x, long y, BYTE index)
{
    if (m_palette.empty() || !IsInside(x, y))
        return;
    BYTE* row = GetBits(static_cast<DWORD>(y));
    switch (m_bpp) {
    case 8:
        row[x] = index;
        break;
    case 4: {
        BYTE& b = row[x >> 1];
        // Only this pixel's nibble changes: x = 5 writes the low nibble of byte 2.
        b = (x & 1) ? static_cast<BYTE>((b & 0xF0) | (index & 0x0F)) : static_cast<BYTE>((b & 0x0F) | (index << 4));
        break;
    }
    case 1: {
        const BYTE mask = static_cast<BYTE>(0x80 >> (x & 7));
        BYTE& b = row[x >> 3];
        b = (index & 1) ? (b | mask) : (b & ~mask);
        break;
    }
    default:
        break;
    }
}

RGBQUAD CxImage::GetPixelColor(long x, long y, bool getAlpha) const
{
    if (!IsInside(x, y))
        return {};
    RGBQUAD c;
    if (!m_palette.empty()) {
        c = GetPaletteColor(GetPixelIndex(x, y));
    } else {
        // 24-bit pixels are stored blue, green, red, which matches RGBQUAD's field order.
        const BYTE* p = GetBits(static_cast<DWORD>(y)) + std::size_t(x) * 3;
        c = {p[0], p[1], p[2], 0};
    }
    // With getAlpha but no alpha channel, rgbReserved keeps the palette entry's value, or 0 for
    // 24-bit pictures.
    if (!getAlpha)
        c.rgbReserved = 0;
    else if (AlphaIsValid())
        c.rgbReserved = AlphaGet(x, y);
    return c;
}

void CxImage::SetPixelColor(long x, long y, RGBQUAD c, bool setAlpha)
{
    if (!IsInside(x, y))
        return;
    if (!m_palette.empty()) {
        // A palette picture stores the nearest entry, so the colour read back may differ.
        SetPixelIndex(x, y, GetNearestIndex(c));
    } else {
        BYTE* p = GetBits(static_cast<DWORD>(y)) + std::size_t(x) * 3;
        p[0] = c.rgbBlue;
        p[1] = c.rgbGreen;
        p[2] = c.rgbRed;
    }
    // Alpha is written only when asked for and when a channel exists; the COLORREF overload never
    // touches it.
    if (setAlpha && AlphaIsValid())
        AlphaSet(x, y, c.rgbReserved);
}

void CxImage::SetPixelColor(long x, long y, COLORREF c)
{
    SetPixelColor(x, y, RGBtoRGBQUAD(c), false);
}

RGBQUAD* CxImage::GetPalette()
{
    return m_palette.empty() ? nullptr : m_palette.data();
}

const RGBQUAD* CxImage::GetPalette() const
{
    return m_palette.empty() ? nullptr : m_palette.data();
}

RGBQUAD CxImage::GetPaletteColor(BYTE index) const
{
    // An index past the palette reads as all zero, and setting one is ignored.
    return index < m_palette.size() ? m_palette[index] : RGBQUAD{};
}

void CxImage::SetPaletteColor(BYTE index, RGBQUAD c)
{
    if (index < m_palette.size())
        m_palette[index] = c;
}

void CxImage::SetPaletteColor(BYTE index, BYTE r, BYTE g, BYTE b, BYTE alpha)
{
    SetPaletteColor(index, RGBQUAD{b, g, r, alpha});
}

void CxImage::SetPalette(const RGBQUAD* palette, DWORD count)
{
    if (!palette)
        return;
    // Copies at most as many entries as the palette has; entries past count keep their values.
    const std::size_t n = std::min<std::size_t>(count, m_palette.size());
    std::copy(palette, palette + n, m_palette.begin());
}

void CxImage::SetGrayPalette()
{
    const std::size_t n = m_palette.size();
    // Fewer than two entries, including no palette at all, are left alone, since n - 1 would be
    // zero.
    if (n < 2)
        return;
    for (std::size_t i = 0; i < n; ++i) {
        // Even steps run from black to white: 16 entries rise by 17 each, and 2 entries are 0 and
        // 255.
        const BYTE v = static_cast<BYTE>(i * 255 / (n - 1));
        m_palette[i] = {v, v, v, 0};
    }
}

BYTE CxImage::GetNearestIndex(RGBQUAD c) const
{
    long best = std::numeric_limits<long>::max();
    BYTE bestIndex = 0;
    for (std::size_t i = 0; i < m_palette.size(); ++i) {
        const long db = long(m_palette[i].rgbBlue) - c.rgbBlue;
        const long dg = long(m_palette[i].rgbGreen) - c.rgbGreen;
        const long dr = long(m_palette[i].rgbRed) - c.rgbRed;
        const long d = db * db + dg * dg + dr * dr;
        // Uses squared RGB distance. Ties keep the lower index, an exact match stops the search,
        // and an empty palette gives 0.
        if (d < best) {
            best = d;
            bestIndex = static_cast<BYTE>(i);
            if (d == 0)
                break;
        }
    }
    return bestIndex;
}

bool CxImage::AlphaCreate()
{
    if (!IsValid())
        return false;
    if (AlphaIsValid())
        return true;
    try {
        // One byte per pixel in unpadded rows. A new channel starts fully opaque, and an existing
        // one is kept.
        m_alpha.assign(std::size_t(m_width) * m_height, 255);
    } catch (const std::bad_alloc&) {
        SetLastError(kOutOfMemory);
        return false;
    }
    return true;
}

void CxImage::AlphaDelete()
{
    std::vector<BYTE>().swap(m_alpha);
}

BYTE CxImage::AlphaGet(long x, long y) const
{
    // A missing channel or a point outside reads 0.
    if (!AlphaIsValid() || !IsInside(x, y))
        return 0;
    return m_alpha[std::size_t(y) * m_width + std::size_t(x)];
}

void CxImage::AlphaSet(long x, long y, BYTE a)
{
    if (AlphaIsValid() && IsInside(x, y))
        m_alpha[std::size_t(y) * m_width + std::size_t(x)] = a;
}

BYTE* CxImage::AlphaGetPointer(long x, long y)
{
    return const_cast<BYTE*>(std::as_const(*this).AlphaGetPointer(x, y));
}

const BYTE* CxImage::AlphaGetPointer(long x, long y) const
{
    if (!AlphaIsValid() || !IsInside(x, y))
        return nullptr;
    return m_alpha.data() + std::size_t(y) * m_width + std::size_t(x);
}

bool CxImage::SelectionCreate()
{
    if (!IsValid())
        return false;
    try {
        // The mask starts with nothing selected, one byte per pixel.
        m_selection.assign(std::size_t(m_width) * m_height, 0);
    } catch (const std::bad_alloc&) {
        SetLastError(kOutOfMemory);
        return false;
    }
    // An empty box: the first added rectangle sets it.
    m_selectionBox = {static_cast<LONG>(m_width), 0, 0, static_cast<LONG>(m_height)};
    return true;
}

bool CxImage::SelectionDelete()
{
    std::vector<BYTE>().swap(m_selection);
    // Without a selection the box spans the whole picture, with top holding the larger y, as in
    // SelectionAddRect.
    m_selectionBox = {0, static_cast<LONG>(m_height), static_cast<LONG>(m_width), 0};
    return true;
}

bool CxImage::SelectionAddRect(RECT r)
{
    if (!IsValid())
        return false;
    // The first rectangle creates the mask on demand.
    if (!SelectionIsValid() && !SelectionCreate())
        return false;
    // Left and bottom inclusive, right and top exclusive, clamped to the picture.
    const auto clampX = [this](long v) { return std::clamp<long>(v, 0, static_cast<long>(m_width)); };
    const auto clampY = [this](long v) { return std::clamp<long>(v, 0, static_cast<long>(m_height)); };
    const long xmin = clampX(std::min<long>(r.left, r.right));
    const long xmax = clampX(std::max<long>(r.left, r.right));
    const long ymin = clampY(std::min<long>(r.top, r.bottom));
    const long ymax = clampY(std::max<long>(r.top, r.bottom));
    // A rectangle that is empty after clamping changes nothing, but the call still succeeds.
    if (xmin >= xmax || ymin >= ymax)
        return true;
    for (long y = ymin; y < ymax; ++y)
        std::fill_n(m_selection.begin() + y * long(m_width) + xmin, xmax - xmin, BYTE(255));
    // The box grows to cover the new rectangle, with top taking the larger y and bottom the
    // smaller. In a 10x10 picture, {2, 5, 6, 1} fills rows 1 to 4 and columns 2 to 5, and a fresh
    // box becomes left 2, right 6, bottom 1, top 5.
    m_selectionBox.left = std::min<LONG>(m_selectionBox.left, xmin);
    m_selectionBox.right = std::max<LONG>(m_selectionBox.right, xmax);
    m_selectionBox.bottom = std::min<LONG>(m_selectionBox.bottom, ymin);
    m_selectionBox.top = std::max<LONG>(m_selectionBox.top, ymax);
    return true;
}

bool CxImage::SelectionIsInside(long x, long y) const
{
    if (!IsInside(x, y))
        return false;
    // Without a selection, every pixel inside the picture counts as selected.
    if (!SelectionIsValid())
        return true;
    return m_selection[std::size_t(y) * m_width + std::size_t(x)] != 0;
}

void CxImage::SetCodecOption(DWORD option, DWORD format)
{
    // Format 0 means the picture's own type. Formats past the table are ignored when set and read
    // back as 0.
    if (format == 0)
        format = m_type;
    if (format < CMAX_IMAGE_FORMATS)
        m_codecOptions[format] = option;
}

DWORD CxImage::GetCodecOption(DWORD format) const
{
    if (format == 0)
        format = m_type;
    return format < CMAX_IMAGE_FORMATS ? m_codecOptions[format] : 0;
}

void CxImage::SetLastError(const std::string& text) const
{
    // The failure kind is out of memory only when the text equals kOutOfMemory exactly.
    SetLastError(text, text == kOutOfMemory ? ImageFailure::kOutOfMemory : ImageFailure::kOther);
}

void CxImage::SetLastError(const std::string& text, ImageFailure kind) const
{
    // The text is cut to 255 characters.
    m_lastError = text.substr(0, 255);
    m_lastFailure = kind;
}

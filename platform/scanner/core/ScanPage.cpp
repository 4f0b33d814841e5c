#include "platform/scanner/core/ScanPage.h"

#include <algorithm>

namespace {

std::size_t RowBytes(int width, int bitsPerPixel)
{
    return (static_cast<std::size_t>(width) * bitsPerPixel + 31) / 32 * 4;
}

bool IsPlane(SANE_Frame format)
{
    return format == SANE_FRAME_RED || format == SANE_FRAME_GREEN || format == SANE_FRAME_BLUE;
}

// The byte of a 24-bit pixel (blue, green, red) that a colour plane fills.
int PlaneOffset(SANE_Frame format)
{
    return format == SANE_FRAME_RED ? 2 : format == SANE_FRAME_GREEN ? 1 : 0;
}

// Sample `index` of a line, scaled to 8 bits.
std::uint8_t Sample(const SANE_Parameters& params, const std::uint8_t* line, int index)
{
    switch (params.depth) {
    case 1: {
        // An interleaved colour line packs its bits by channel: a byte of red for eight pixels,
        // then one of green, then one of blue.
        const bool rgb = params.format == SANE_FRAME_RGB;
        const int pixel = rgb ? index / 3 : index;
        const int byte = rgb ? pixel / 8 * 3 + index % 3 : pixel / 8;
        const bool set = (line[byte] >> (7 - pixel % 8)) & 1;
        // In grey line art a set bit is black ink; in colour it is full intensity.
        return (set != (params.format == SANE_FRAME_GRAY)) ? 255 : 0;
    }
    case 16: {
        std::uint16_t value = 0;
        std::copy_n(line + 2 * index, 2, reinterpret_cast<std::uint8_t*>(&value));   // host byte order
        return static_cast<std::uint8_t>(value >> 8);
    }
    default:
        return line[index];
    }
}

}   // namespace

bool CScanPage::BeginFrame(const SANE_Parameters& params, std::string& reason)
{
    const bool knownFormat = params.format == SANE_FRAME_GRAY || params.format == SANE_FRAME_RGB || IsPlane(params.format);
    const bool knownDepth = params.depth == 1 || params.depth == 8 || params.depth == 16;
    if (!knownFormat || !knownDepth || params.pixels_per_line <= 0 || params.bytes_per_line <= 0) {
        reason = "unsupported frame format";
        return false;
    }
    const int samples = params.format == SANE_FRAME_RGB ? 3 : 1;
    if (static_cast<long long>(params.pixels_per_line) * samples * params.depth > params.bytes_per_line * 8LL) {
        reason = "frame lines shorter than their pixels";
        return false;
    }
    const bool first = m_frameLines.empty();
    if (!first && (!IsPlane(params.format) || params.pixels_per_line != m_width || params.depth != m_first.depth)) {
        reason = "frames of one page differ";
        return false;
    }
    m_frame = params;
    m_frameLines.push_back(0);
    m_line.assign(static_cast<std::size_t>(params.bytes_per_line), 0);
    m_lineFill = 0;
    m_complete = params.last_frame != 0;
    if (first) {
        m_first = params;
        m_width = params.pixels_per_line;
        m_rowBytes = RowBytes(m_width, BitsPerPixel());
        if (params.lines > 0)
            m_rows.resize(m_rowBytes * static_cast<std::size_t>(params.lines));
    }
    return true;
}

void CScanPage::AddBytes(const SANE_Byte* data, std::size_t size)
{
    if (m_frameLines.empty())
        return;
    m_bytesRead += size;
    while (size > 0) {
        const std::size_t take = std::min(size, m_line.size() - m_lineFill);
        std::copy_n(data, take, m_line.begin() + static_cast<std::ptrdiff_t>(m_lineFill));
        m_lineFill += take;
        data += take;
        size -= take;
        if (m_lineFill == m_line.size()) {
            PutLine(m_frameLines.back()++, m_line.data());
            m_lineFill = 0;
        }
    }
}

void CScanPage::PutLine(int y, const std::uint8_t* line)
{
    // A device that sends more lines than it announced, or no count at all, grows the page;
    // growing keeps the zeros of fresh memory, which a later plane fills.
    const std::size_t end = (static_cast<std::size_t>(y) + 1) * m_rowBytes;
    if (m_rows.size() < end)
        m_rows.resize(end);
    std::uint8_t* row = Row(y);
    const int bits = BitsPerPixel();
    for (int x = 0; x < m_width; ++x) {
        if (bits == 1) {
            if (Sample(m_frame, line, x))
                row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        } else if (bits == 8) {
            row[x] = Sample(m_frame, line, x);
        } else if (IsPlane(m_frame.format)) {
            row[3 * x + PlaneOffset(m_frame.format)] = Sample(m_frame, line, x);
        } else {
            row[3 * x] = Sample(m_frame, line, 3 * x + 2);
            row[3 * x + 1] = Sample(m_frame, line, 3 * x + 1);
            row[3 * x + 2] = Sample(m_frame, line, 3 * x);
        }
    }
}

int CScanPage::Height() const
{
    if (m_frameLines.empty())
        return 0;
    return *std::min_element(m_frameLines.begin(), m_frameLines.end());
}

std::size_t CScanPage::ExpectedBytes() const
{
    if (m_frameLines.empty() || m_first.lines <= 0)
        return 0;
    const std::size_t frames = IsPlane(m_first.format) ? 3 : 1;
    return frames * static_cast<std::size_t>(m_first.bytes_per_line) * static_cast<std::size_t>(m_first.lines);
}

int CScanPage::BitsPerPixel() const
{
    if (m_frameLines.empty())
        return 0;
    if (m_first.format != SANE_FRAME_GRAY)
        return 24;
    return m_first.depth == 1 ? 1 : 8;
}

bool CScanPage::TakePicture(CxImage& picture, int dpi)
{
    const int height = Height();
    if (height <= 0 || !m_complete)
        return false;
    // Lines a frame sent beyond the page's height are dropped; shrinking keeps the memory.
    m_rows.resize(m_rowBytes * static_cast<std::size_t>(height));
    // The lines arrived top-down; the picture's rows run bottom-up.
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(Row(y), Row(y) + m_rowBytes, Row(height - 1 - y));
    if (!picture.CreateFromBits(DWORD(m_width), DWORD(height), DWORD(BitsPerPixel()), std::move(m_rows), CXIMAGE_FORMAT_BMP))
        return false;
    picture.SetXDPI(dpi);
    picture.SetYDPI(dpi);
    *this = CScanPage();
    return true;
}

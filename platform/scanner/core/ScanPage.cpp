#include "platform/scanner/core/ScanPage.h"

#include <algorithm>

namespace {

constexpr std::size_t kHeaderSize = 40;

std::size_t RowBytes(int width, int bitsPerPixel)
{
    return (static_cast<std::size_t>(width) * bitsPerPixel + 31) / 32 * 4;
}

void Put16(QByteArray& out, std::size_t at, std::uint32_t value)
{
    out[qsizetype(at)] = static_cast<char>(value);
    out[qsizetype(at + 1)] = static_cast<char>(value >> 8);
}

void Put32(QByteArray& out, std::size_t at, std::uint32_t value)
{
    Put16(out, at, value & 0xFFFF);
    Put16(out, at + 2, value >> 16);
}

bool IsPlane(SANE_Frame format)
{
    return format == SANE_FRAME_RED || format == SANE_FRAME_GREEN || format == SANE_FRAME_BLUE;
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
    if (!m_frames.empty() && (!IsPlane(params.format) || params.pixels_per_line != m_width || params.depth != m_frames[0].params.depth)) {
        reason = "frames of one page differ";
        return false;
    }
    m_width = params.pixels_per_line;
    m_frames.push_back({params, {}});
    if (params.lines > 0)
        m_frames.back().bytes.reserve(static_cast<std::size_t>(params.bytes_per_line) * static_cast<std::size_t>(params.lines));
    m_complete = params.last_frame != 0;
    return true;
}

void CScanPage::AddBytes(const SANE_Byte* data, std::size_t size)
{
    if (m_frames.empty())
        return;
    m_frames.back().bytes.insert(m_frames.back().bytes.end(), data, data + size);
    m_bytesRead += size;
}

int CScanPage::LinesRead() const
{
    if (m_frames.empty())
        return 0;
    const Frame& frame = m_frames.back();
    return static_cast<int>(frame.bytes.size() / static_cast<std::size_t>(frame.params.bytes_per_line));
}

int CScanPage::Height() const
{
    if (m_frames.empty())
        return 0;
    int height = LinesRead();
    for (const Frame& frame : m_frames)
        height = std::min(height, static_cast<int>(frame.bytes.size() / static_cast<std::size_t>(frame.params.bytes_per_line)));
    return height;
}

std::size_t CScanPage::ExpectedBytes() const
{
    if (m_frames.empty() || m_frames[0].params.lines <= 0)
        return 0;
    const SANE_Parameters& p = m_frames[0].params;
    const std::size_t frames = IsPlane(p.format) ? 3 : 1;
    return frames * static_cast<std::size_t>(p.bytes_per_line) * static_cast<std::size_t>(p.lines);
}

int CScanPage::BitsPerPixel() const
{
    if (m_frames.empty())
        return 0;
    const SANE_Parameters& p = m_frames[0].params;
    if (p.format != SANE_FRAME_GRAY)
        return 24;
    return p.depth == 1 ? 1 : 8;
}

std::uint8_t CScanPage::Sample(const Frame& frame, int y, int index)
{
    const std::uint8_t* line = frame.bytes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.params.bytes_per_line);
    switch (frame.params.depth) {
    case 1: {
        // An interleaved colour line packs its bits by channel: a byte of red for eight pixels,
        // then one of green, then one of blue.
        const bool rgb = frame.params.format == SANE_FRAME_RGB;
        const int pixel = rgb ? index / 3 : index;
        const int byte = rgb ? pixel / 8 * 3 + index % 3 : pixel / 8;
        const bool set = (line[byte] >> (7 - pixel % 8)) & 1;
        // In grey line art a set bit is black ink; in colour it is full intensity.
        return (set != (frame.params.format == SANE_FRAME_GRAY)) ? 255 : 0;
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

const CScanPage::Frame* CScanPage::FrameOf(SANE_Frame format) const
{
    for (const Frame& frame : m_frames)
        if (frame.params.format == format)
            return &frame;
    return nullptr;
}

QByteArray CScanPage::TakePackedDib(int dpi)
{
    const int height = Height();
    if (height <= 0 || !m_complete)
        return {};
    const int bits = BitsPerPixel();
    const std::size_t colours = bits == 24 ? 0 : (std::size_t{1} << bits);
    const std::size_t offset = kHeaderSize + 4 * colours;
    QByteArray dib(qsizetype(offset + RowBytes(m_width, bits) * static_cast<std::size_t>(height)), '\0');

    const auto pelsPerMeter = static_cast<std::uint32_t>(dpi * 10000 / 254);
    Put32(dib, 0, kHeaderSize);
    Put32(dib, 4, static_cast<std::uint32_t>(m_width));
    Put32(dib, 8, static_cast<std::uint32_t>(height));
    Put16(dib, 12, 1);
    Put16(dib, 14, static_cast<std::uint32_t>(bits));
    Put32(dib, 20, static_cast<std::uint32_t>(dib.size() - offset));
    Put32(dib, 24, pelsPerMeter);
    Put32(dib, 28, pelsPerMeter);
    Put32(dib, 32, static_cast<std::uint32_t>(colours));
    for (std::size_t i = 0; i < colours; ++i) {
        const auto level = static_cast<std::uint8_t>(i * 255 / (colours - 1));
        std::fill_n(dib.begin() + static_cast<std::ptrdiff_t>(kHeaderSize + 4 * i), 3, static_cast<char>(level));
    }
    WriteRows(reinterpret_cast<std::uint8_t*>(dib.data()) + offset, height);
    m_frames.clear();
    m_frames.shrink_to_fit();
    return dib;
}

void CScanPage::WriteRows(std::uint8_t* rows, int height) const
{
    const int bits = BitsPerPixel();
    const std::size_t rowBytes = RowBytes(m_width, bits);
    const Frame& first = m_frames[0];
    const bool planes = IsPlane(first.params.format);
    const Frame* red = planes ? FrameOf(SANE_FRAME_RED) : &first;
    const Frame* green = planes ? FrameOf(SANE_FRAME_GREEN) : &first;
    const Frame* blue = planes ? FrameOf(SANE_FRAME_BLUE) : &first;
    const int stride = planes ? 1 : 3;
    const int shift = planes ? 0 : 1;
    for (int y = 0; y < height; ++y) {
        // DIB rows run bottom-up.
        std::uint8_t* row = rows + static_cast<std::size_t>(height - 1 - y) * rowBytes;
        for (int x = 0; x < m_width; ++x) {
            if (bits == 1) {
                if (Sample(first, y, x))
                    row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            } else if (bits == 8) {
                row[x] = Sample(first, y, x);
            } else {
                row[3 * x] = blue ? Sample(*blue, y, x * stride + 2 * shift) : 0;
                row[3 * x + 1] = green ? Sample(*green, y, x * stride + shift) : 0;
                row[3 * x + 2] = red ? Sample(*red, y, x * stride) : 0;
            }
        }
    }
}

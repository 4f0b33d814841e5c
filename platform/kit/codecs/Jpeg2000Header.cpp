#include "platform/kit/codecs/Jpeg2000Header.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr WORD kSot = 0xFF90, kSod = 0xFF93, kEoc = 0xFFD9, kCod = 0xFF52, kCoc = 0xFF53;
constexpr int kMaxResolutions = 33;

// What OpenJPEG keeps, in bytes: a sample of a component as a 32-bit integer; a code block
// and a precinct (with its bands and tag trees) of any resolution; a tile's coding parameters
// and a tile component's. Measured with OpenJPEG 2.5 and rounded up: reading the main header
// of streams of 1,600 to 58,000 tiles of 1 to 900 components takes 9.8 to 10.5 kB a tile and
// 1.05 kB a tile component.
constexpr double kSampleBytes = 4, kBlockBytes = 512, kPrecinctBytes = 1024, kTileBytes = 11 * 1024,
                 kTileComponentBytes = 1152;

double CeilDiv(double a, double b) { return std::ceil(a / b); }

// The number of cells of 2^exponent a side of `size` is cut into, counting a part cell at
// each of `cuts` boundaries (tiles, precincts) that may fall inside a cell.
double Cells(double size, int exponent, double cuts) { return CeilDiv(size, std::ldexp(1.0, exponent)) + cuts; }

} // namespace

std::optional<Jp2Box> FindJp2Box(const BYTE* data, std::size_t size, DWORD type)
{
    ByteReader in(data, size);
    while (in.Remaining() >= 8) {
        const std::size_t start = in.Tell();
        DWORD length = 0, kind = 0, high = 0, low = 0;
        in.ReadBE32(length);
        in.ReadBE32(kind);
        if (length == 1 && (!in.ReadBE32(high) || !in.ReadBE32(low)))
            return std::nullopt;
        const std::size_t header = in.Tell() - start;
        const std::uint64_t total = length == 1 ? std::uint64_t{high} << 32 | low : length == 0 ? size - start : length;
        if (total < header)
            return std::nullopt;
        // A cut file keeps what it holds of the box asked for.
        if (kind == type)
            return Jp2Box{start + header, std::size_t(std::min<std::uint64_t>(total, size - start)) - header};
        if (total > size - start)
            return std::nullopt;
        in.Seek(start + std::size_t(total));
    }
    return std::nullopt;
}

Jpeg2000Header::Style::Style()
{
    precinctWidth.fill(15);
    precinctHeight.fill(15);
}

void Jpeg2000Header::Style::Merge(const Style& other)
{
    resolutions = std::max(resolutions, other.resolutions);
    blockWidth = std::min(blockWidth, other.blockWidth);
    blockHeight = std::min(blockHeight, other.blockHeight);
    for (int r = 0; r < kMaxResolutions; ++r) {
        precinctWidth[r] = std::min(precinctWidth[r], other.precinctWidth[r]);
        precinctHeight[r] = std::min(precinctHeight[r], other.precinctHeight[r]);
    }
}

bool Jpeg2000Header::Read(ByteReader& in)
{
    if (!ReadSize(in))
        return false;
    Style main;
    std::vector<std::pair<std::size_t, Style>> own;
    const bool read = ReadSegments(in, [&](int component, const Style& style) {
        if (component < 0)
            main = style;
        else
            own.emplace_back(component, style);
    });
    m_styles.assign(m_subsampling.size(), main);
    for (const auto& [component, style] : own)
        m_styles[component] = style;
    if (read)
        ReadTileParts(in);
    return true;
}

bool Jpeg2000Header::ReadSize(ByteReader& in)
{
    WORD marker = 0, length = 0, capabilities = 0, components = 0;
    DWORD v[8] = {};
    if (!in.ReadBE16(marker) || marker != 0xFF51 || !in.ReadBE16(length) || !in.ReadBE16(capabilities))
        return false;
    for (DWORD& x : v)
        if (!in.ReadBE32(x))
            return false;
    // Image end, image origin, tile size, tile origin.
    const auto [xEnd, yEnd, x0, y0, tileW, tileH, tileX0, tileY0] = v;
    if (xEnd <= x0 || yEnd <= y0 || tileW == 0 || tileH == 0 || tileX0 > x0 || tileY0 > y0
        || std::uint64_t{tileX0} + tileW <= x0 || std::uint64_t{tileY0} + tileH <= y0)
        return false;
    if (!in.ReadBE16(components) || components == 0 || length != 38 + 3 * components)
        return false;
    m_subsampling.resize(components);
    for (auto& step : m_subsampling) {
        BYTE depth = 0;
        if (!in.ReadU8(depth) || !in.ReadU8(step[0]) || !in.ReadU8(step[1]) || step[0] == 0 || step[1] == 0)
            return false;
    }
    m_x0 = x0, m_y0 = y0, m_x1 = xEnd, m_y1 = yEnd;
    m_tilesX = (std::uint64_t{xEnd} - tileX0 + tileW - 1) / tileW;
    m_tilesY = (std::uint64_t{yEnd} - tileY0 + tileH - 1) / tileH;
    return true;
}

template <class Use>
bool Jpeg2000Header::ReadSegments(ByteReader& in, Use use)
{
    for (;;) {
        WORD marker = 0, length = 0;
        if (!in.ReadBE16(marker) || (marker >> 8) != 0xFF)
            return false;
        if (marker == kSot || marker == kSod || marker == kEoc) {
            in.Seek(in.Tell() - 2);
            return true;
        }
        const BYTE* body = in.ReadBE16(length) && length >= 2 ? in.Span(length - 2u) : nullptr;
        if (!body)
            return false;
        if (marker != kCod && marker != kCoc)
            continue;
        ByteReader segment(body, length - 2u);
        int component = -1;
        BYTE scod = 0, levels = 0, blockW = 0, blockH = 0;
        if (marker == kCoc) {
            BYTE high = 0, low = 0;
            if ((m_subsampling.size() > 256 && !segment.ReadU8(high)) || !segment.ReadU8(low))
                return false;
            component = high << 8 | low;
            if (std::size_t(component) >= m_subsampling.size())
                return false;
        }
        // COD: style, progression order, layers, colour transform; COC: style. Then both:
        // decomposition levels, code-block size, code-block style, wavelet, precinct sizes.
        if (!segment.ReadU8(scod) || (marker == kCod && !segment.Skip(4)) || !segment.ReadU8(levels)
            || !segment.ReadU8(blockW) || !segment.ReadU8(blockH) || !segment.Skip(2) || levels >= kMaxResolutions)
            return false;
        Style style;
        style.resolutions = levels + 1;
        style.blockWidth = blockW + 2;
        style.blockHeight = blockH + 2;
        for (int r = 0; (scod & 1) && r < style.resolutions; ++r) {
            BYTE sizes = 0;
            if (!segment.ReadU8(sizes))
                return false;
            style.precinctWidth[r] = sizes & 0x0F;
            style.precinctHeight[r] = sizes >> 4;
        }
        use(component, style);
    }
}

void Jpeg2000Header::ReadTileParts(ByteReader& in)
{
    const auto merge = [&](int component, const Style& style) {
        if (component >= 0)
            m_styles[component].Merge(style);
        else
            for (Style& s : m_styles)
                s.Merge(style);
    };
    for (;;) {
        // SOT: marker, length, tile, tile-part length (from SOT; 0: to the end), part numbers.
        const std::size_t start = in.Tell();
        WORD marker = 0;
        DWORD partLength = 0;
        if (!in.ReadBE16(marker) || marker != kSot || !in.Skip(4) || !in.ReadBE32(partLength) || !in.Skip(2)
            || !ReadSegments(in, merge) || partLength == 0 || !in.Seek(start + partLength))
            return;
    }
}

double Jpeg2000Header::ComponentBytes(std::size_t component) const
{
    const auto [stepX, stepY] = m_subsampling[component];
    const double width = CeilDiv(double(m_x1), stepX) - CeilDiv(double(m_x0), stepX);
    const double height = CeilDiv(double(m_y1), stepY) - CeilDiv(double(m_y0), stepY);
    const Style& style = m_styles[component];
    double precincts = 0, blocks = 0;
    for (int r = 0; r < style.resolutions; ++r) {
        const double scale = std::ldexp(1.0, style.resolutions - 1 - r);
        const double w = CeilDiv(width, scale), h = CeilDiv(height, scale);
        const double columns = Cells(w, style.precinctWidth[r], double(m_tilesX));
        const double rows = Cells(h, style.precinctHeight[r], double(m_tilesY));
        precincts += columns * rows;
        // Above the lowest resolution three bands of half the size, in precincts of half the size.
        const int bands = r == 0 ? 1 : 3;
        const int half = r == 0 ? 0 : 1;
        const int blockW = std::max(0, std::min(style.blockWidth, style.precinctWidth[r] - half));
        const int blockH = std::max(0, std::min(style.blockHeight, style.precinctHeight[r] - half));
        blocks += bands * Cells(CeilDiv(w, 1 << half), blockW, columns) * Cells(CeilDiv(h, 1 << half), blockH, rows);
    }
    return width * height * kSampleBytes + precincts * kPrecinctBytes + blocks * kBlockBytes;
}

double Jpeg2000Header::TileBytes() const
{
    return double(m_tilesX) * double(m_tilesY) * (kTileBytes + kTileComponentBytes * double(m_subsampling.size()));
}

double Jpeg2000Header::SampleBytes(std::size_t components) const
{
    return double(Width()) * double(Height()) * double(std::min(components, m_subsampling.size())) * kSampleBytes;
}

double Jpeg2000Header::DecodeBytes() const
{
    double bytes = TileBytes();
    for (std::size_t c = 0; c < m_subsampling.size(); ++c)
        bytes += ComponentBytes(c);
    return bytes;
}

#include "imaging/CxImagePSD.h"

#include "imaging/DecoderRows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr BYTE kSignature[4] = {'8', 'B', 'P', 'S'};
constexpr BYTE kResourceSignature[4] = {'8', 'B', 'I', 'M'};
constexpr std::size_t kPaletteBytes = 768;

// One row of PackBits: a header byte n below 128 copies the next n + 1 bytes, above 128
// repeats the next byte 257 - n times, 128 is skipped. Photoshop codes every row on its own,
// so a run reaching past the row, or a row whose bytes end first, is a damaged file.
bool UnpackRow(ByteReader& in, BYTE* dst, std::size_t n)
{
    std::size_t at = 0;
    while (at < n) {
        BYTE head = 0;
        if (!in.ReadU8(head))
            return false;
        if (head == 128)
            continue;
        const std::size_t count = head < 128 ? head + 1u : 257u - head;
        if (count > n - at)
            return false;
        BYTE value = 0;
        if (head < 128 ? !in.Read(dst + at, count) : !in.ReadU8(value))
            return false;
        if (head > 128)
            std::memset(dst + at, value, count);
        at += count;
    }
    return true;
}

// The fewest bytes PackBits needs for a row: two-byte runs of 128.
std::size_t SmallestPackedRow(std::size_t rowBytes) { return (rowBytes + 127) / 128 * 2; }

BYTE Clamp(int v) { return static_cast<BYTE>(std::clamp(v, 0, 255)); }

// How many leading channels the colour mode turns into colour; 0 for modes without a
// conversion (their picture stays black).
int ColourChannels(short mode, short channels)
{
    switch (mode) {
    case CxImagePSD::Greyscale:
    case CxImagePSD::Duotone:
    case CxImagePSD::Indexed: return 1;
    case CxImagePSD::Rgb:
    case CxImagePSD::Lab: return 3;
    case CxImagePSD::Cmyk: return 4;
    case CxImagePSD::Multichannel: return channels == 4 ? 4 : channels >= 3 ? 3 : 0;
    default: return 0;
    }
}

} // namespace

CxImagePSD::CxImagePSD() : CxImage(CXIMAGE_FORMAT_PSD) {}

CxImagePSD::~CxImagePSD() = default;

DWORD CxImagePSD::BigEndianValue(const BYTE* bytes, int length)
{
    DWORD v = 0;
    for (int i = 0; i < length && i < 4; ++i)
        v = (v << 8) | bytes[i];
    return v;
}

void CxImagePSD::CmykToRgb(double c, double m, double y, double k, int& red, int& green, int& blue)
{
    red = static_cast<int>((1 - (k + (1 - k) * c)) * 255);
    green = static_cast<int>((1 - (k + (1 - k) * m)) * 255);
    blue = static_cast<int>((1 - (k + (1 - k) * y)) * 255);
}

void CxImagePSD::XyzToRgb(double x, double y, double z, int& red, int& green, int& blue)
{
    x /= 100;
    y /= 100;
    z /= 100;
    double v[3] = {3.2406 * x - 1.5372 * y - 0.4986 * z, -0.9689 * x + 1.8758 * y + 0.0415 * z,
                   0.0557 * x - 0.2040 * y + 1.0570 * z};
    for (double& c : v)
        c = c > 0.0031308 ? 1.055 * std::pow(c, 1 / 2.4) - 0.055 : 12.92 * c;
    red = static_cast<int>(v[0] * 256);
    green = static_cast<int>(v[1] * 256);
    blue = static_cast<int>(v[2] * 256);
}

void CxImagePSD::LabToRgb(double l, double a, double b, int& red, int& green, int& blue)
{
    const double fy = (l + 16) / 116;
    double f[3] = {fy + a / 500, fy, fy - b / 200};
    for (double& t : f)
        t = t * t * t > 0.008856 ? t * t * t : (t - 16.0 / 116) / 7.787;
    XyzToRgb(95.047 * f[0], 100 * f[1], 108.883 * f[2], red, green, blue);
}

bool CxImagePSD::Decode(ByteReader& in, const CxImage& settings)
{
    if (!ReadHeader(in))
        return false;
    if (settings.GetEscape() == 1) {
        // The probe answers with the per-channel depth, as the file states it.
        m_width = static_cast<DWORD>(m_header.columns);
        m_height = static_cast<DWORD>(m_header.rows);
        m_bpp = static_cast<WORD>(m_header.depth);
        m_effWidth = static_cast<DWORD>((std::uint64_t{m_width} * m_bpp + 31) / 32 * 4);
        return true;
    }
    return ReadColorModeData(in) && ReadImageResources(in) && ReadLayerAndMaskInfo(in) && ReadImageData(in, settings);
}

bool CxImagePSD::ReadHeader(ByteReader& in)
{
    BYTE signature[4] = {}, reserved[6] = {};
    WORD version = 0, channels = 0, depth = 0, mode = 0;
    DWORD rows = 0, columns = 0;
    if (!in.Read(signature, 4) || std::memcmp(signature, kSignature, 4) != 0 || !in.ReadBE16(version) || version != 1
        || !in.Read(reserved, 6) || std::any_of(std::begin(reserved), std::end(reserved), [](BYTE b) { return b != 0; })
        || !in.ReadBE16(channels) || !in.ReadBE32(rows) || !in.ReadBE32(columns) || !in.ReadBE16(depth)
        || !in.ReadBE16(mode)) {
        SetLastError("Not a Photoshop file");
        return false;
    }
    if (channels < 1 || channels > 56 || (depth != 1 && depth != 8 && depth != 16)) {
        SetLastError("PSD: bad channel count or depth");
        return false;
    }
    if (rows == 0 || columns == 0 || std::uint64_t{rows} * columns > MaxDecodePixels()) {
        SetLastError("PSD: picture empty or too large");
        return false;
    }
    m_header = {static_cast<short>(channels), static_cast<long>(rows), static_cast<long>(columns),
                static_cast<short>(depth), static_cast<short>(mode)};
    return true;
}

bool CxImagePSD::ReadColorModeData(ByteReader& in)
{
    DWORD length = 0;
    if (!in.ReadBE32(length) || length > in.Remaining()) {
        SetLastError("PSD: file ends in the colour-mode data");
        return false;
    }
    m_colorModeData.resize(length);
    return in.Read(m_colorModeData.data(), length);
}

bool CxImagePSD::ReadImageResources(ByteReader& in)
{
    DWORD total = 0;
    if (!in.ReadBE32(total) || total > in.Remaining()) {
        SetLastError("PSD: file ends in the image resources");
        return false;
    }
    m_resources.totalLength = static_cast<long>(total);
    // The section is read through its own reader, so no block can reach past it.
    ByteReader section(in.Data() + in.Tell(), total);
    in.Skip(total);
    // Resources only describe the picture: a block cut short is read as far as it goes, and a
    // malformed block ends the reading, never the decode.
    while (section.Remaining() >= 12) {
        BYTE signature[4] = {}, nameLength = 0;
        WORD id = 0;
        DWORD size = 0;
        section.Read(signature, 4);
        // The name is a length byte and its characters, padded to an even size.
        if (std::memcmp(signature, kResourceSignature, 4) != 0 || !section.ReadBE16(id) || !section.ReadU8(nameLength)
            || !section.Skip(nameLength + (nameLength % 2 == 0 ? 1u : 0u)) || !section.ReadBE32(size)
            || size > section.Remaining())
            break;
        ByteReader block(section.Data() + section.Tell(), size);
        ReadResource(block, id);
        section.Skip(size);
        section.Skip(size % 2);
    }
    return true;
}

void CxImagePSD::ReadResource(ByteReader& block, WORD id)
{
    Resources& r = m_resources;
    // Fields are read in order while the block lasts; those it does not reach stay absent.
    bool ok = true;
    const auto read16 = [&](auto& to) {
        WORD w = 0;
        ok = ok && block.ReadBE16(w);
        if (ok)
            to = static_cast<short>(w);
    };
    const auto read32 = [&](long& to) {
        DWORD d = 0;
        ok = ok && block.ReadBE32(d);
        if (ok)
            to = static_cast<long>(d);
    };
    switch (id) {
    case 1000:
        for (short& v : r.oldHeader)
            read16(v);
        break;
    case 1005: {
        const bool wide[6] = {false, true, false, false, true, false};
        for (int i = 0; i < 6; ++i) {
            if (wide[i])
                read32(r.resolution[i]);
            else
                read16(r.resolution[i]);
        }
        break;
    }
    case 1007:
        for (int i = 0; i < 6; ++i)
            read16(r.displayInfo[i]);
        if (BYTE kind = 0; ok && block.ReadU8(kind))
            r.displayInfo[6] = kind;
        break;
    case 1033:
    case 1036: ReadThumbnail(block, id == 1033); break;
    case 1034: {
        // Photoshop writes the flag as a one-byte Boolean, older files as 16 bits.
        BYTE flag[2] = {};
        if (block.Size() > 0) {
            block.Read(flag, std::min<std::size_t>(block.Size(), 2));
            r.copyrighted = flag[0] != 0 || flag[1] != 0 ? 1 : 0;
        }
        break;
    }
    case 1037: read32(r.globalAngle); break;
    case 1046: read16(r.indexedColorCount); break;
    case 1047: read16(r.transparencyIndex); break;
    default: break;
    }
}

// The thumbnail resource: six 32-bit and two 16-bit values, then the picture's bytes; without
// the whole header there is no thumbnail.
void CxImagePSD::ReadThumbnail(ByteReader& block, bool bgr)
{
    Resources& r = m_resources;
    DWORD info[6] = {};
    WORD bits = 0, planes = 0;
    for (DWORD& v : info)
        if (!block.ReadBE32(v))
            return;
    if (!block.ReadBE16(bits) || !block.ReadBE16(planes))
        return;
    std::copy(std::begin(info), std::end(info), r.thumbnailInfo);
    r.thumbnailInfo[6] = static_cast<short>(bits);
    r.thumbnailInfo[7] = static_cast<short>(planes);
    r.thumbnail.assign(block.Data() + block.Tell(), block.Data() + block.Size());
    // The older resource keeps each pixel's bytes in blue, green, red order.
    if (bgr)
        for (std::size_t i = 0; i + 2 < r.thumbnail.size(); i += 3)
            std::swap(r.thumbnail[i], r.thumbnail[i + 2]);
}

bool CxImagePSD::ReadLayerAndMaskInfo(ByteReader& in)
{
    DWORD length = 0;
    if (!in.ReadBE32(length) || !in.Skip(length)) {
        SetLastError("PSD: file ends in the layer section");
        return false;
    }
    return true;
}

// The channels' rows, one at a time, each channel from its first row on: raw rows are read
// where they lie, PackBits rows unpacked into the caller's row. No channel is held whole, so a
// picture costs what it holds whatever its depth and however well its data packs.
class CxImagePSD::ChannelRows {
public:
    // `data` starts at the first channel's first row; `packedRows` holds the PackBits byte
    // count of every row of every channel, or nothing for raw data.
    ChannelRows(const BYTE* data, std::size_t rowBytes, long rows, std::size_t channels,
                const std::vector<WORD>& packedRows)
        : m_data(data), m_rowBytes(rowBytes), m_rows(static_cast<std::size_t>(rows)), m_packedRows(packedRows),
          m_next(channels), m_nextRow(channels)
    {
        std::size_t at = 0;
        for (std::size_t c = 0; c < channels; ++c) {
            m_next[c] = at;
            m_nextRow[c] = c * m_rows;
            if (packedRows.empty())
                at += m_rows * rowBytes;
            else
                for (std::size_t r = 0; r < m_rows; ++r)
                    at += packedRows[c * m_rows + r];
        }
    }

    // The next row of channel c; null when its PackBits data does not make exactly the row.
    const BYTE* Next(std::size_t c, std::vector<BYTE>& row)
    {
        const BYTE* at = m_data + m_next[c];
        if (m_packedRows.empty()) {
            m_next[c] += m_rowBytes;
            return at;
        }
        const WORD count = m_packedRows[m_nextRow[c]++];
        m_next[c] += count;
        row.resize(m_rowBytes);
        ByteReader in(at, count);
        return UnpackRow(in, row.data(), m_rowBytes) ? row.data() : nullptr;
    }

    std::size_t Rows() const { return m_rows; }
    std::size_t Channels() const { return m_next.size(); }

private:
    const BYTE* m_data;
    std::size_t m_rowBytes;
    std::size_t m_rows;
    const std::vector<WORD>& m_packedRows;
    std::vector<std::size_t> m_next;      // offset of each channel's next row
    std::vector<std::size_t> m_nextRow;   // index of that row's byte count
};

bool CxImagePSD::ReadImageData(ByteReader& in, const CxImage& settings)
{
    WORD compression = 0;
    if (!in.ReadBE16(compression)) {
        SetLastError("PSD: file ends before the image data");
        return false;
    }
    if (compression > 1) {
        SetLastError("PSD: compression not supported");
        return false;
    }
    if (m_header.depth != 8 && m_header.depth != 16) {
        SetLastError("PSD: depth not supported");
        return false;
    }
    const int used = ColourChannels(m_header.mode, m_header.channels);
    if (used > m_header.channels) {
        SetLastError("PSD: fewer channels than the colour mode needs");
        return false;
    }
    const DWORD rows = static_cast<DWORD>(m_header.rows);
    const std::size_t channels = static_cast<std::size_t>(m_header.channels);
    const std::size_t rowBytes = static_cast<std::size_t>(m_header.columns) * (m_header.depth / 8);
    const std::size_t channelBytes = std::size_t{rows} * rowBytes;
    // Every channel the file declares must be whole, used or not, so that a short or damaged
    // file never passes for a picture and no file makes more than its data can hold.
    std::vector<WORD> packedRows;
    if (compression == 0 ? in.Remaining() / channelBytes < channels : !ReadRowByteCounts(in, rowBytes, packedRows)) {
        SetLastError("PSD: file ends in the image data");
        return false;
    }
    // Modes without a colour conversion stay black and use no channel; the PackBits rows of
    // the channels not used are unpacked too, so that their damage shows.
    ChannelRows channelRows(in.Data() + in.Tell(), rowBytes, m_header.rows, channels, packedRows);
    return ToImage(channelRows, static_cast<std::size_t>(used), settings)
           && (packedRows.empty() || CheckChannels(channelRows, static_cast<std::size_t>(used)));
}

bool CxImagePSD::CheckChannels(ChannelRows& channels, std::size_t from)
{
    std::vector<BYTE> row;
    for (std::size_t c = from; c < channels.Channels(); ++c)
        for (std::size_t r = 0; r < channels.Rows(); ++r)
            if (!channels.Next(c, row)) {
                SetLastError("PSD: run-length data does not fit its row");
                return false;
            }
    return true;
}

// The table of PackBits byte counts, one per row of every channel. Each count must be able to
// make its row and all of them must lie in the file; the reader is left at the first row.
bool CxImagePSD::ReadRowByteCounts(ByteReader& in, std::size_t rowBytes, std::vector<WORD>& counts)
{
    const std::size_t n = static_cast<std::size_t>(m_header.rows) * static_cast<std::size_t>(m_header.channels);
    if (in.Remaining() / 2 < n)
        return false;
    counts.resize(n);
    std::uint64_t total = 0;
    for (WORD& count : counts) {
        in.ReadBE16(count);
        if (count < SmallestPackedRow(rowBytes))
            return false;
        total += count;
    }
    return total <= in.Remaining();
}

bool CxImagePSD::ToImage(ChannelRows& channels, std::size_t used, const CxImage& settings)
{
    const DWORD w = static_cast<DWORD>(m_header.columns), h = static_cast<DWORD>(m_header.rows);
    const bool deep = m_header.depth == 16;
    const bool singleChannel = used == 1 && !deep;
    if (!Create(w, h, singleChannel ? 8 : 24, CXIMAGE_FORMAT_PSD))
        return false;
    if (singleChannel && m_header.mode == Indexed) {
        // The file's palette: 256 reds, then 256 greens, then 256 blues. Without one the
        // picture stays black.
        std::vector<RGBQUAD> palette(256);
        if (m_colorModeData.size() == kPaletteBytes)
            for (int i = 0; i < 256; ++i)
                palette[i] = {m_colorModeData[512 + i], m_colorModeData[256 + i], m_colorModeData[i], 0};
        SetPalette(palette.data(), 256);
    }

    const int top = deep ? 65535 : 255;      // full scale of a sample
    const int steps = deep ? 65536 : 256;    // 2^depth
    DecoderRows progress(settings, *this, h);
    std::vector<std::vector<BYTE>> buffers(used);
    std::vector<const BYTE*> rows(used);
    for (DWORD r = 0; r < h; ++r) {
        if (!progress.Next())
            return false;
        for (std::size_t c = 0; c < used; ++c)
            if (!(rows[c] = channels.Next(c, buffers[c]))) {
                SetLastError("PSD: run-length data does not fit its row");
                return false;
            }
        BYTE* dst = GetBits(h - 1 - r);
        if (used == 0)
            continue;
        if (singleChannel) {
            std::memcpy(dst, rows[0], w);
            continue;
        }
        for (DWORD x = 0; x < w; ++x) {
            int s[4] = {};
            for (std::size_t c = 0; c < used; ++c) {
                const BYTE* p = rows[c] + (deep ? 2 * std::size_t{x} : x);
                s[c] = deep ? (p[0] << 8) | p[1] : p[0];
            }
            int red = 0, green = 0, blue = 0;
            switch (m_header.mode) {
            case Cmyk:
            case Multichannel: {
                // Photoshop stores ink inverted: a full sample is no ink.
                const auto ink = [&](int v) { return 1.0 - double(v) / top; };
                CmykToRgb(ink(s[0]), ink(s[1]), ink(s[2]), used == 4 ? ink(s[3]) : 0.0, red, green, blue);
                break;
            }
            case Lab:
                LabToRgb(s[0] * 100 / top, s[1] * 256 / steps - 128, s[2] * 256 / steps - 128, red, green, blue);
                break;
            default:
                // Greys and RGB keep the high byte of 16-bit samples.
                red = deep ? s[0] >> 8 : s[0];
                green = used >= 3 ? (deep ? s[1] >> 8 : s[1]) : red;
                blue = used >= 3 ? (deep ? s[2] >> 8 : s[2]) : red;
            }
            dst[x * 3] = Clamp(blue);
            dst[x * 3 + 1] = Clamp(green);
            dst[x * 3 + 2] = Clamp(red);
        }
    }
    return true;
}

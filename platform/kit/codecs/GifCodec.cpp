// GIF: reading over giflib, with every frame reachable (frames after the first are composed
// on the logical screen as the disposal methods say); writing with our own code streams: LZW,
// uncompressed, or runs only.
#include "platform/kit/codecs/CodecHelpers.h"
#include "platform/kit/codecs/ImageCodec.h"
#include "platform/kit/Quantizer.h"

#include <algorithm>
#include <cstring>
#include <array>
#include <map>
#include <unordered_map>

#include <gif_lib.h>

namespace {

using kitcodec::Fail;

// Codec option word of the GIF format.
constexpr DWORD kUncompressed = 1;
constexpr DWORD kRunLength = 2;

// Frames past this many are not counted; nothing real comes near it.
constexpr int kMaxFrames = 65535;
// One LZW code yields at most 4096 pixels: a frame much larger than the data is refused.
constexpr std::uint64_t kMaxLzwPixelsPerByte = 16384;

// The file as giflib reads it. Writers often end a file right after the last frame's data,
// without the block terminator and the trailer; giflib then fails that frame's last row
// although every pixel of it was decoded. So at the end of the file a read of one byte (a
// block size or a record type) is answered as a complete file would end: a terminator, then
// the trailer. A frame cut inside its data still fails: its next block is empty.
struct GifInput {
    ByteReader& in;
    int ending = 0;
};

int ReadFromReader(GifFileType* gif, GifByteType* dst, int n)
{
    static constexpr GifByteType kEnding[] = {0x00, 0x3B};
    auto* input = static_cast<GifInput*>(gif->UserData);
    if (n == 1 && input->in.Remaining() == 0 && input->ending < int(sizeof kEnding)) {
        *dst = kEnding[input->ending++];
        return 1;
    }
    const std::size_t k = std::min<std::size_t>(std::size_t(std::max(n, 0)), input->in.Remaining());
    input->in.Read(dst, k);
    return static_cast<int>(k);
}

struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifPtr = std::unique_ptr<GifFileType, GifCloser>;

std::string GifError(int code)
{
    const char* text = GifErrorString(code);
    return std::string("GIF: ") + (text ? text : "read error");
}

struct FrameInfo {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    int transparent = -1;
    int disposal = 0;
    int delay = 0;
};

// Decodes the rows of the current frame, calling `row(y, indices)` in picture order.
template <class Row>
bool ReadFrameRows(GifFileType* gif, const FrameInfo& f, std::vector<BYTE>& line, Row row)
{
    line.resize(std::size_t(f.width));
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    const int passes = f.interlaced ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int start = f.interlaced ? kStart[pass] : 0;
        const int step = f.interlaced ? kStep[pass] : 1;
        for (int y = start; y < f.height; y += step) {
            if (DGifGetLine(gif, line.data(), f.width) == GIF_ERROR)
                return false;
            if (!row(y, line.data()))
                return false;
        }
    }
    return true;
}

bool SkipFrameData(GifFileType* gif)
{
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR)
        return false;
    while (block)
        if (DGifGetCodeNext(gif, &block) == GIF_ERROR)
            return false;
    return true;
}

// The picture being built: frame 0 alone is kept paletted; later frames are composed in true
// colour with an alpha plane.
class Canvas {
public:
    explicit Canvas(CxImage& out) : m_out(out) {}

    bool BeginPaletted(DWORD w, DWORD h, const ColorMapObject* map, int background, int transparent)
    {
        const int count = map ? map->ColorCount : 256;
        const DWORD bpp = count <= 2 ? 1 : count <= 16 ? 4 : 8;
        if (!ImageCodec::CreateImage(m_out, w, h, bpp, CXIMAGE_FORMAT_GIF))
            return false;
        for (int i = 0; map && i < count && i < int(m_out.GetNumColors()); ++i)
            m_out.SetPaletteColor(BYTE(i), map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
        const int fill = transparent >= 0 ? transparent : background;
        if (fill > 0)
            FillRows(BYTE(fill));
        m_out.SetTransIndex(transparent);
        m_paletted = true;
        return true;
    }

    // Every pixel set to one index: the first row pixel by pixel, the others copied from it,
    // so a large screen around a small frame costs a copy, not a call per pixel.
    void FillRows(BYTE index)
    {
        BYTE* first = m_out.GetBits(0);
        for (DWORD x = 0; x < m_out.GetWidth(); ++x)
            kitcodec::SetRowIndex(first, m_out.GetBpp(), x, index);
        for (DWORD y = 1; y < m_out.GetHeight(); ++y)
            std::memcpy(m_out.GetBits(y), first, m_out.GetEffWidth());
    }

    bool BeginComposed(DWORD w, DWORD h)
    {
        if (!ImageCodec::CreateImage(m_out, w, h, 24, CXIMAGE_FORMAT_GIF) || !m_out.AlphaCreate())
            return false;
        std::fill_n(m_out.AlphaGetPointer(), std::size_t(w) * h, BYTE(0));
        return true;
    }

    // Draws one decoded row of a frame; rows are given top-down as in the file.
    void DrawRow(const FrameInfo& f, int frameRow, const BYTE* indices, const ColorMapObject* map)
    {
        const long height = long(m_out.GetHeight()), width = long(m_out.GetWidth());
        const long y = long(f.top) + frameRow;
        if (y >= height)
            return;
        const DWORD row = DWORD(height - 1 - y);
        BYTE* bits = m_out.GetBits(row);
        const long x0 = f.left, x1 = std::min<long>(width, long(f.left) + f.width);
        if (m_paletted) {
            for (long x = x0; x < x1; ++x) {
                const BYTE index = indices[x - x0];
                if (index != f.transparent || f.transparent < 0)
                    kitcodec::SetRowIndex(bits, m_out.GetBpp(), DWORD(x), index);
            }
            return;
        }
        BYTE* alpha = m_out.AlphaGetPointer(0, long(row));
        for (long x = x0; x < x1; ++x) {
            const BYTE index = indices[x - x0];
            if (index == f.transparent || !map || index >= map->ColorCount)
                continue;
            const GifColorType& c = map->Colors[index];
            BYTE* p = bits + x * 3;
            p[0] = c.Blue, p[1] = c.Green, p[2] = c.Red;
            alpha[x] = 255;
        }
    }

    // Before a frame that restores to the previous picture, keep what it covers.
    void Save(const FrameInfo& f)
    {
        m_saved.clear();
        ForEachRow(f, [&](BYTE* bits, BYTE* alpha, long x0, long x1) {
            m_saved.insert(m_saved.end(), bits + x0 * 3, bits + x1 * 3);
            m_saved.insert(m_saved.end(), alpha + x0, alpha + x1);
        });
    }

    // After a frame was shown: its area goes back to transparent or to what was saved.
    void Dispose(const FrameInfo& f)
    {
        if (f.disposal == DISPOSE_BACKGROUND) {
            ForEachRow(f, [&](BYTE* bits, BYTE* alpha, long x0, long x1) {
                std::fill(bits + x0 * 3, bits + x1 * 3, BYTE(0));
                std::fill(alpha + x0, alpha + x1, BYTE(0));
            });
        } else if (f.disposal == DISPOSE_PREVIOUS && !m_saved.empty()) {
            std::size_t at = 0;
            ForEachRow(f, [&](BYTE* bits, BYTE* alpha, long x0, long x1) {
                std::copy_n(m_saved.begin() + long(at), (x1 - x0) * 3, bits + x0 * 3);
                at += std::size_t(x1 - x0) * 3;
                std::copy_n(m_saved.begin() + long(at), x1 - x0, alpha + x0);
                at += std::size_t(x1 - x0);
            });
        }
    }

    // A composed picture that ended fully opaque needs no alpha plane.
    void Finish()
    {
        if (m_paletted || !m_out.AlphaIsValid())
            return;
        const BYTE* a = m_out.AlphaGetPointer();
        const std::size_t n = std::size_t(m_out.GetWidth()) * m_out.GetHeight();
        if (std::all_of(a, a + n, [](BYTE v) { return v == 255; }))
            m_out.AlphaDelete();
    }

private:
    template <class Fn>
    void ForEachRow(const FrameInfo& f, Fn fn)
    {
        const long height = long(m_out.GetHeight()), width = long(m_out.GetWidth());
        const long x0 = std::min<long>(f.left, width), x1 = std::min<long>(width, long(f.left) + f.width);
        for (long y = f.top; y < std::min<long>(height, long(f.top) + f.height); ++y) {
            const DWORD row = DWORD(height - 1 - y);
            fn(m_out.GetBits(row), m_out.AlphaGetPointer(0, long(row)), x0, x1);
        }
    }

    CxImage& m_out;
    bool m_paletted = false;
    std::vector<BYTE> m_saved;
};

bool DecodeGif(ByteReader& in, CxImage& out, const CxImage& settings)
{
    int error = 0;
    GifInput input{in};
    GifPtr gif(DGifOpen(&input, ReadFromReader, &error));
    if (!gif)
        return Fail(out, GifError(error));
    const long target = std::max<long>(settings.GetFrame(), 0);
    const bool probe = ImageCodec::IsProbe(settings);
    Canvas canvas(out);
    DWORD width = gif->SWidth, height = gif->SHeight;
    FrameInfo pending, previous;
    std::vector<BYTE> line;
    int frames = 0;
    bool done = false;
    bool damaged = false;

    while (!damaged && frames < kMaxFrames) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) {
            damaged = true;
            break;
        }
        if (type == TERMINATE_RECORD_TYPE)
            break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            damaged = DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR;
            if (!damaged && code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
                GraphicsControlBlock gcb{};
                DGifExtensionToGCB(ext[0], ext + 1, &gcb);
                pending.transparent = gcb.TransparentColor;
                pending.disposal = gcb.DisposalMode;
                pending.delay = gcb.DelayTime;
            }
            while (!damaged && ext)
                damaged = DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
            damaged = true;
            break;
        }
        FrameInfo f = pending;
        pending = FrameInfo{};
        f.left = gif->Image.Left, f.top = gif->Image.Top;
        f.width = gif->Image.Width, f.height = gif->Image.Height;
        f.interlaced = gif->Image.Interlace;
        // Frames are counted once their data was read whole.
        const long index = frames;
        if (index == 0) {
            if (width == 0 || height == 0) {
                width = DWORD(f.left + f.width);
                height = DWORD(f.top + f.height);
            }
            if (!ImageCodec::CheckSize(width, height, out))
                return false;
        }
        if (done || probe || index > target || f.width <= 0 || f.height <= 0) {
            damaged = !SkipFrameData(gif.get());
            frames += damaged ? 0 : 1;
            continue;
        }
        if (std::uint64_t(f.width) * f.height > std::uint64_t(in.Size()) * kMaxLzwPixelsPerByte)
            return Fail(out, "GIF: file too short for its frame size");
        const ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
        if (index == 0) {
            const int background = gif->SColorMap ? gif->SBackGroundColor : 0;
            if (!(target == 0 ? canvas.BeginPaletted(width, height, map, background, f.transparent)
                              : canvas.BeginComposed(width, height)))
                return false;
        } else {
            canvas.Dispose(previous);
        }
        if (f.disposal == DISPOSE_PREVIOUS && index < target)
            canvas.Save(f);
        const bool last = index == target;
        int rowsDone = 0;
        const bool ok = ReadFrameRows(gif.get(), f, line, [&](int y, const BYTE* indices) {
            canvas.DrawRow(f, y, indices, map);
            if (last)
                return ImageCodec::RowDone(settings, out, DWORD(rowsDone++), DWORD(f.height));
            return !settings.bCancel.load(std::memory_order_relaxed);
        });
        if (!ok)
            return Fail(out, settings.bCancel.load(std::memory_order_relaxed) ? "Decode: cancelled" : GifError(gif->Error));
        ++frames;
        previous = f;
        if (last) {
            out.SetFrameDelay(DWORD(std::max(f.delay, 0)));
            done = true;
        }
    }
    // A damaged tail after the frame we wanted (or, for a probe, after the first) is let be.
    if (damaged && !done && !(probe && frames > 0))
        return Fail(out, GifError(gif->Error));
    if (frames == 0)
        return Fail(out, "GIF: no picture in the file");
    if (probe) {
        const WORD bpp = gif->SColorMap ? static_cast<WORD>(gif->SColorMap->BitsPerPixel) : 8;
        ImageCodec::SetHeaderInfo(out, width, height, bpp);
        out.SetNumFrames(frames);
        return true;
    }
    if (!done)
        return Fail(out, "GIF: no such frame");
    canvas.Finish();
    out.SetNumFrames(frames);
    return true;
}

// --- Writing -------------------------------------------------------------------------

// Packs variable-width codes into the file's data sub-blocks.
class CodeWriter {
public:
    CodeWriter(ByteWriter& out, int minCodeSize) : m_out(out), m_min(minCodeSize) { Reset(); }

    int Clear() const { return 1 << m_min; }
    int Eoi() const { return Clear() + 1; }
    // The number the next table entry gets in the reader's table.
    int NextCode() const { return m_next; }
    int Width() const { return m_width; }

    // Writes one code; the reader's table grows by one entry per code (its first entry
    // after a clear is made when the second code arrives, but numbering runs the same).
    void Emit(int code)
    {
        Put(code, m_width);
        ++m_next;
        if (m_next > (1 << m_width) && m_width < 12)
            ++m_width;
    }
    void EmitClear()
    {
        Put(Clear(), m_width);
        Reset();
    }
    // Ends the stream with the end code and the block terminator.
    bool Finish()
    {
        Put(Eoi(), m_width);
        if (m_bits > 0)
            Byte(BYTE(m_acc));
        FlushBlock();
        return m_out.WriteU8(0) && m_ok;
    }

private:
    void Reset()
    {
        m_width = m_min + 1;
        m_next = Eoi() + 1;
    }
    void Put(int code, int width)
    {
        m_acc |= DWORD(code) << m_bits;
        m_bits += width;
        while (m_bits >= 8) {
            Byte(BYTE(m_acc));
            m_acc >>= 8;
            m_bits -= 8;
        }
    }
    void Byte(BYTE b)
    {
        m_block[m_blockSize++] = b;
        if (m_blockSize == 255)
            FlushBlock();
    }
    void FlushBlock()
    {
        if (!m_blockSize)
            return;
        m_ok = m_ok && m_out.WriteU8(BYTE(m_blockSize)) && m_out.Write(m_block.data(), m_blockSize);
        m_blockSize = 0;
    }

    ByteWriter& m_out;
    int m_min;
    int m_width = 0;
    int m_next = 0;
    DWORD m_acc = 0;
    int m_bits = 0;
    std::array<BYTE, 255> m_block{};
    std::size_t m_blockSize = 0;
    bool m_ok = true;
};

// A table of 4096 codes would overflow; start afresh a little before.
constexpr int kTableLimit = 4093;

class LzwEncoder {
public:
    explicit LzwEncoder(CodeWriter& w) : m_w(w) {}
    void Add(BYTE pixel)
    {
        if (m_prefix < 0) {
            m_prefix = pixel;
            return;
        }
        const DWORD key = (DWORD(m_prefix) << 8) | pixel;
        const auto found = m_table.find(key);
        if (found != m_table.end()) {
            m_prefix = found->second;
            return;
        }
        const int code = m_w.NextCode();
        m_w.Emit(m_prefix);
        m_table.emplace(key, code);
        m_prefix = pixel;
        if (m_w.NextCode() >= kTableLimit) {
            m_w.EmitClear();
            m_table.clear();
        }
    }
    void Finish()
    {
        if (m_prefix >= 0)
            m_w.Emit(m_prefix);
    }

private:
    CodeWriter& m_w;
    int m_prefix = -1;
    std::unordered_map<DWORD, int> m_table;
};

// Every pixel as its own code; a clear before the code width would grow keeps it constant.
class PlainEncoder {
public:
    explicit PlainEncoder(CodeWriter& w) : m_w(w), m_limit((1 << (w.Width() - 1)) - 2) {}
    void Add(BYTE pixel)
    {
        if (m_count == m_limit) {
            m_w.EmitClear();
            m_count = 0;
        }
        m_w.Emit(pixel);
        ++m_count;
    }
    void Finish() {}

private:
    CodeWriter& m_w;
    const int m_limit;
    int m_count = 0;
};

// Runs of one colour, coded with the run entries the reader's table gains as it goes:
// a code for a run of c followed by a code starting with c makes a run one longer.
class RunEncoder {
public:
    explicit RunEncoder(CodeWriter& w) : m_w(w) {}
    void Add(BYTE pixel)
    {
        if (m_runLength > 0 && pixel == m_runColor) {
            ++m_runLength;
            return;
        }
        Flush();
        m_runColor = pixel;
        m_runLength = 1;
    }
    void Finish() { Flush(); }

private:
    void Flush()
    {
        int left = m_runLength;
        while (left > 0) {
            // An entry becomes usable once a later code has been read; the newest one is not.
            const auto& runs = m_runs[m_runColor];
            int length = 1, code = m_runColor;
            auto it = runs.upper_bound(left);
            while (it != runs.begin()) {
                --it;
                if (it->second < m_w.NextCode() - 1) {
                    length = it->first;
                    code = it->second;
                    break;
                }
            }
            EmitRun(code, length);
            left -= length;
        }
        m_runLength = 0;
    }
    void EmitRun(int code, int length)
    {
        // The reader's new entry is the previous code's string plus this one's first pixel.
        const int entry = m_w.NextCode() - 1;
        if (m_hasPrevious && m_prevColor == m_runColor && entry < 4096)
            m_runs[m_runColor].emplace(m_prevLength + 1, entry);
        m_w.Emit(code);
        m_hasPrevious = true;
        m_prevColor = m_runColor;
        m_prevLength = length;
        if (m_w.NextCode() >= kTableLimit) {
            m_w.EmitClear();
            for (auto& runs : m_runs)
                runs.clear();
            m_hasPrevious = false;
        }
    }

    CodeWriter& m_w;
    std::array<std::map<int, int>, 256> m_runs;
    BYTE m_runColor = 0;
    int m_runLength = 0;
    bool m_hasPrevious = false;
    BYTE m_prevColor = 0;
    int m_prevLength = 0;
};

// The palette and index rows the file gets: paletted pictures as they are, true colour
// through its own colours when there are few enough, else through a copy reduced to the
// nearest colours of an octree palette, which leaves room for the transparent entry when there
// is alpha.
class IndexSource {
public:
    explicit IndexSource(const CxImage& image) : m_image(&image)
    {
        if (Collect(image))
            return;
        // DecreaseBpp with a destination leaves the picture alone; a failure leaves its text there.
        CxImage& source = const_cast<CxImage&>(image);
        bool reduced;
        if (image.AlphaIsValid()) {
            CQuantizer quantizer(255, 8);
            RGBQUAD palette[256] = {};
            if (!quantizer.ProcessImage(image)) {
                image.SetLastError("GIF: cancelled");
                m_ok = false;
                return;
            }
            quantizer.SetColorTable(palette);
            reduced = source.DecreaseBpp(8, false, palette, std::max(1u, quantizer.GetColorCount()), &m_reduced);
        } else {
            reduced = source.DecreaseBpp(8, false, nullptr, 0, &m_reduced);
        }
        if (!reduced) {
            m_ok = false;
            return;
        }
        m_image = &m_reduced;
        m_palette.clear();
        m_ok = Collect(m_reduced);
    }

    bool Ok() const { return m_ok; }
    const std::vector<RGBQUAD>& Palette() const { return m_palette; }
    int Transparent() const { return m_transparent; }
    int Bits() const
    {
        int bits = 1;
        while ((1u << bits) < m_palette.size())
            ++bits;
        return bits;
    }

    // Indices of one row, counted from the top.
    void Row(DWORD top, std::vector<BYTE>& row) const
    {
        const CxImage& image = *m_image;
        const DWORD y = image.GetHeight() - 1 - top;
        const DWORD width = image.GetWidth();
        row.resize(width);
        const BYTE* bits = image.GetBits(y);
        const bool alpha = image.AlphaIsValid();
        for (DWORD x = 0; x < width; ++x) {
            if (alpha && image.AlphaGet(long(x), long(y)) < 128)
                row[x] = BYTE(m_transparent);
            else if (image.GetNumColors() && !alpha)
                row[x] = kitcodec::RowIndex(bits, image.GetBpp(), x);
            else
                row[x] = m_lookup.at(RGBQUADtoRGB(kitcodec::RowColor(image, bits, x)));
        }
    }

private:
    // Palette and lookup for the picture; false when it holds more colours than a GIF palette.
    bool Collect(const CxImage& image)
    {
        m_transparent = image.AlphaIsValid() ? -1 : image.GetTransIndex();
        if (image.GetNumColors() && !image.AlphaIsValid()) {
            for (DWORD i = 0; i < image.GetNumColors(); ++i)
                m_palette.push_back(image.GetPaletteColor(BYTE(i)));
            return true;
        }
        // Alpha below half becomes a reserved transparent entry.
        const DWORD maxColors = image.AlphaIsValid() ? 255 : 256;
        std::unordered_map<DWORD, BYTE> seen;
        for (DWORD y = 0; y < image.GetHeight(); ++y)
            for (DWORD x = 0; x < image.GetWidth(); ++x) {
                if (image.AlphaIsValid() && image.AlphaGet(long(x), long(y)) < 128)
                    continue;
                const RGBQUAD c = image.GetPixelColor(long(x), long(y), false);
                const DWORD key = RGBQUADtoRGB(c);
                if (seen.count(key))
                    continue;
                if (seen.size() == maxColors)
                    return false;
                seen.emplace(key, BYTE(m_palette.size()));
                m_palette.push_back({c.rgbBlue, c.rgbGreen, c.rgbRed, 0});
            }
        m_lookup = std::move(seen);
        if (image.AlphaIsValid()) {
            m_transparent = int(m_palette.size());
            m_palette.push_back({});
        }
        return true;
    }

    const CxImage* m_image;
    CxImage m_reduced;
    std::vector<RGBQUAD> m_palette;
    std::unordered_map<DWORD, BYTE> m_lookup;
    int m_transparent = -1;
    bool m_ok = true;
};

template <class Encoder>
void EncodePixels(const IndexSource& source, DWORD height, CodeWriter& w)
{
    Encoder encoder(w);
    std::vector<BYTE> row;
    for (DWORD top = 0; top < height; ++top) {
        source.Row(top, row);
        for (BYTE index : row)
            encoder.Add(index);
    }
    encoder.Finish();
}

// The colour table of `source`, padded to its size in bits.
bool WriteColorTable(const IndexSource& source, ByteWriter& out)
{
    bool ok = true;
    for (int i = 0; ok && i < (1 << source.Bits()); ++i) {
        const RGBQUAD c = i < int(source.Palette().size()) ? source.Palette()[i] : RGBQUAD{};
        const BYTE rgb[3] = {c.rgbRed, c.rgbGreen, c.rgbBlue};
        ok = out.Write(rgb, 3);
    }
    return ok;
}

// One frame after the header: its control extension (when transparent or animated), its
// descriptor, its local colour table (every frame but the first) and its pixels. Frames of an
// animation are whole pictures, so each one clears what the one before showed.
bool WriteFrame(const CxImage& image, const IndexSource& source, bool first, bool animated, ByteWriter& out)
{
    const DWORD width = image.GetWidth(), height = image.GetHeight();
    const int bits = source.Bits();
    const int transparent = source.Transparent();
    bool ok = true;
    if (transparent >= 0 || animated) {
        const WORD delay = animated ? WORD(std::min<DWORD>(image.GetFrameDelay(), 0xFFFF)) : 0;
        const BYTE packed = BYTE((animated ? 2 << 2 : 0) | (transparent >= 0 ? 1 : 0));
        const BYTE gce[] = {0x21, 0xF9, 4, packed, BYTE(delay), BYTE(delay >> 8), BYTE(std::max(transparent, 0)), 0};
        ok = out.Write(gce, sizeof gce);
    }
    const BYTE local = first ? 0 : BYTE(0x80 | (bits - 1));
    const BYTE descriptor[] = {0x2C, 0, 0, 0, 0, BYTE(width), BYTE(width >> 8), BYTE(height), BYTE(height >> 8), local};
    ok = ok && out.Write(descriptor, sizeof descriptor) && (first || WriteColorTable(source, out));
    const int minCode = std::max(2, bits);
    if (!ok || !out.WriteU8(BYTE(minCode)))
        return false;
    CodeWriter w(out, minCode);
    w.EmitClear();
    switch (image.GetCodecOption(CXIMAGE_FORMAT_GIF)) {
    case kUncompressed:
        EncodePixels<PlainEncoder>(source, height, w);
        break;
    case kRunLength:
        EncodePixels<RunEncoder>(source, height, w);
        break;
    default:
        EncodePixels<LzwEncoder>(source, height, w);
        break;
    }
    return w.Finish();
}

// The screen is large enough for every frame and takes the first one's colour table; an
// animation loops for ever. Errors are set on the first frame.
bool EncodeGif(const std::vector<const CxImage*>& frames, ByteWriter& out)
{
    const CxImage& first = *frames.front();
    DWORD width = 0, height = 0;
    for (const CxImage* frame : frames) {
        width = std::max(width, frame->GetWidth());
        height = std::max(height, frame->GetHeight());
    }
    if (width > 0xFFFF || height > 0xFFFF) {
        first.SetLastError("GIF: picture too large for the format");
        return false;
    }
    const IndexSource firstSource(first);
    if (!firstSource.Ok())
        return false;
    const int bits = firstSource.Bits();
    bool ok = out.Write("GIF89a", 6) && out.WriteLE16(WORD(width)) && out.WriteLE16(WORD(height)) &&
              out.WriteU8(BYTE(0x80 | ((bits - 1) << 4) | (bits - 1))) && out.WriteU8(0) && out.WriteU8(0) &&
              WriteColorTable(firstSource, out);
    const bool animated = frames.size() > 1;
    if (ok && animated) {
        const BYTE loop[] = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
        ok = out.Write(loop, sizeof loop);
    }
    ok = ok && WriteFrame(first, firstSource, true, animated, out);
    for (std::size_t i = 1; ok && i < frames.size(); ++i) {
        const IndexSource source(*frames[i]);
        if (!source.Ok()) {
            first.SetLastError(frames[i]->GetLastError(), frames[i]->GetLastFailure());
            return false;
        }
        ok = WriteFrame(*frames[i], source, false, animated, out);
    }
    return ok && out.WriteU8(0x3B);
}

class GifCodec : public ImageCodec {
public:
    DWORD Type() const override { return CXIMAGE_FORMAT_GIF; }
    bool CanEncode() const override { return true; }
    bool Decode(ByteReader& in, CxImage& out, const CxImage& settings) const override
    {
        if (in.Size() < 6 || std::memcmp(in.Data(), "GIF", 3) != 0)
            return Fail(out, "GIF: not a GIF file");
        return DecodeGif(in, out, settings);
    }
    bool Encode(const CxImage& image, ByteWriter& out) const override { return EncodeGif({&image}, out); }
    bool CanEncodeFrames() const override { return true; }
    bool EncodeFrames(const std::vector<const CxImage*>& frames, ByteWriter& out) const override
    {
        return EncodeGif(frames, out);
    }
};

} // namespace

std::unique_ptr<ImageCodec> MakeGifCodec()
{
    return std::make_unique<GifCodec>();
}

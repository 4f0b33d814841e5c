// TIFF over libtiff: every page reachable, common layouts read row by row straight into the
// picture, everything else through libtiff's RGBA conversion strip by strip; written with
// the compression the option word names where it fits the depth.
#include "platform/kit/codecs/CodecHelpers.h"
#include "platform/kit/codecs/ImageCodec.h"
#include "platform/kit/codecs/TiffSamples.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <tiffio.h>

namespace {

using kitcodec::Fail;
using kitcodec::IsGrayRamp;

// The largest single buffer libtiff may allocate for one file.
constexpr tmsize_t kMaxAlloc = tmsize_t(1) << 30;

// The bytes libtiff reads from or writes to.
struct Stream {
    ByteReader* reader = nullptr;
    ByteWriter* writer = nullptr;
    std::uint64_t pos = 0;
    // Set when the reader failed: the page is then not read, whatever libtiff made of it.
    bool failed = false;

    std::size_t Size() const { return writer ? writer->Size() : reader->Size(); }
};

tmsize_t StreamRead(thandle_t h, void* buf, tmsize_t n)
{
    auto* s = static_cast<Stream*>(h);
    if (n <= 0 || s->pos >= s->Size())
        return 0;
    const std::size_t k = std::min<std::uint64_t>(std::uint64_t(n), s->Size() - s->pos);
    // A writer reads back what it wrote, to link a page's directory to the next.
    const bool read = s->writer ? s->writer->ReadAt(std::size_t(s->pos), buf, k)
                                : s->reader->Seek(std::size_t(s->pos)) && s->reader->Read(buf, k);
    // libtiff takes -1 for a count when it clears what a read left short, and clears from a
    // byte before its buffer; a short count of 0 fails the read as safely.
    if (!read) {
        s->failed = true;
        return 0;
    }
    s->pos += k;
    return tmsize_t(k);
}

tmsize_t StreamWrite(thandle_t h, void* buf, tmsize_t n)
{
    auto* s = static_cast<Stream*>(h);
    if (!s->writer || n < 0 || !s->writer->Seek(std::size_t(s->pos)) || !s->writer->Write(buf, std::size_t(n)))
        return -1;
    s->pos += std::uint64_t(n);
    return n;
}

toff_t StreamSeek(thandle_t h, toff_t off, int whence)
{
    auto* s = static_cast<Stream*>(h);
    std::uint64_t base = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? s->Size() : 0;
    s->pos = base + off;
    return s->pos;
}

int StreamClose(thandle_t) { return 0; }
toff_t StreamSize(thandle_t h) { return static_cast<Stream*>(h)->Size(); }

// Bytes in memory are lent to libtiff as they stand; a file is read through the reader.
int StreamMap(thandle_t h, void** base, toff_t* size)
{
    auto* s = static_cast<Stream*>(h);
    if (s->writer || !s->reader->Data())
        return 0;
    *base = const_cast<BYTE*>(s->reader->Data());
    *size = s->reader->Size();
    return 1;
}

void StreamUnmap(thandle_t, void*, toff_t) {}

// Keeps libtiff's first error message for the last-error text; warnings are dropped.
int OnTiffError(TIFF*, void* user, const char*, const char* fmt, va_list ap)
{
    auto* text = static_cast<std::string*>(user);
    if (text->empty()) {
        char buf[256];
        std::vsnprintf(buf, sizeof buf, fmt, ap);
        *text = std::string("TIFF: ") + buf;
    }
    return 1;
}

int OnTiffWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

TiffPtr Open(Stream& stream, const char* mode, std::string& error)
{
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, kMaxAlloc);
    TIFFOpenOptionsSetErrorHandlerExtR(opts, OnTiffError, &error);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, OnTiffWarning, nullptr);
    TIFF* tif = TIFFClientOpenExt("memory", mode, &stream, StreamRead, StreamWrite, StreamSeek, StreamClose,
                                  StreamSize, StreamMap, StreamUnmap, opts);
    TIFFOpenOptionsFree(opts);
    return TiffPtr(tif);
}

struct Page {
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE, planar = PLANARCONFIG_CONTIG;
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint16_t extraCount = 0;
    std::uint16_t* extra = nullptr;
    bool tiled = false;
    std::uint32_t tileWidth = 0, tileLength = 0;
};

// The pixels of a tile any picture may have, however small.
constexpr std::uint64_t kFreeTilePixels = std::uint64_t(1) << 20;

Page ReadPage(TIFF* tif)
{
    Page p;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &p.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &p.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &p.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &p.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &p.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &p.compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &p.extraCount, &p.extra);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &p.photometric))
        p.photometric = p.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;
    p.tiled = TIFFIsTiled(tif);
    if (p.tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &p.tileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &p.tileLength);
    }
    return p;
}

// A tile is held whole while the picture's part of it is kept, so it may cover no more pixels
// than the picture does rounded up to whole tiles of the smallest size (16 a side), and than a
// megapixel: writers put small pictures in tiles of 256 or 512 pixels a side whatever their size.
bool TileFitsPicture(const Page& p)
{
    const auto whole = [](std::uint64_t side) { return (side + 15) / 16 * 16; };
    return std::uint64_t(p.tileWidth) * p.tileLength <= std::max(whole(p.width) * whole(p.height), kFreeTilePixels);
}

// libtiff decodes every tile it is asked for whole (each plane's apart), so the tiles may cover
// no more than the picture rounded up to whole tiles of 512 a side, and a megapixel: every
// usual tiling fits, while tall tiles over a wide picture would cost its width squared.
bool TilesCoverLittleMore(const Page& p)
{
    const auto whole = [](std::uint64_t side, std::uint64_t tile) { return (side + tile - 1) / tile * tile; };
    const std::uint64_t covered = whole(p.width, p.tileWidth) * whole(p.height, p.tileLength);
    return covered <= whole(p.width, 512) * whole(p.height, 512) + kFreeTilePixels;
}

// The photometric value the current directory stores. libtiff takes a palette page without a
// colour map it can use (none, or one of the wrong size) for grey, which would show a
// coloured picture in grey; the stored value tells such a page apart. 0 when not found.
std::uint32_t StoredPhotometric(TIFF* tif, ByteReader& in)
{
    const bool big = TIFFIsBigEndian(tif), bigTiff = TIFFIsBigTIFF(tif);
    const auto read = [&](int bytes, std::uint64_t& v) {
        BYTE b[8] = {};
        if (!in.Read(b, std::size_t(bytes)))
            return false;
        v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= std::uint64_t(b[i]) << (8 * (big ? bytes - 1 - i : i));
        return true;
    };
    std::uint64_t count = 0;
    if (TIFFCurrentDirOffset(tif) > in.Size() || !in.Seek(std::size_t(TIFFCurrentDirOffset(tif)))
        || !read(bigTiff ? 8 : 2, count))
        return 0;
    const std::size_t entryBytes = bigTiff ? 20 : 12;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::size_t at = in.Tell();
        std::uint64_t tag = 0, type = 0, n = 0, value = 0;
        if (!read(2, tag) || !read(2, type) || !read(bigTiff ? 8 : 4, n) || !read(2, value))
            return 0;
        if (tag == TIFFTAG_PHOTOMETRIC)
            return std::uint32_t(value);
        if (!in.Seek(at + entryBytes))
            return 0;
    }
    return 0;
}

void ReadResolution(TIFF* tif, CxImage& out)
{
    float x = 0, y = 0;
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    const float factor = unit == RESUNIT_CENTIMETER ? 2.54f : unit == RESUNIT_INCH ? 1.0f : 0.0f;
    if (factor > 0 && TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y) &&
        std::isfinite(x) && std::isfinite(y) && x >= 1 && y >= 1 && x * factor < 1e6f && y * factor < 1e6f) {
        out.SetXDPI(std::lround(x * factor));
        out.SetYDPI(std::lround(y * factor));
    }
}

bool HasAlpha(const Page& p)
{
    return p.extraCount > 0 && p.extra &&
           (p.extra[0] == EXTRASAMPLE_ASSOCALPHA || p.extra[0] == EXTRASAMPLE_UNASSALPHA);
}

// Premultiplied colour back to plain colour.
BYTE Unpremultiply(BYTE c, BYTE a)
{
    return a == 0 ? 0 : BYTE(std::min(255, (c * 255 + a / 2) / a));
}

// Paletted and grey pages of 1, 4 or 8 bits, one sample, read line by line into the picture.
bool ReadIndexed(TIFF* tif, const Page& p, CxImage& out, const CxImage& settings)
{
    if (!ImageCodec::CreateImage(out, p.width, p.height, p.bits, CXIMAGE_FORMAT_TIF))
        return false;
    const DWORD colors = out.GetNumColors();
    if (p.photometric == PHOTOMETRIC_PALETTE) {
        std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b))
            return Fail(out, "TIFF: palette missing");
        // Some writers store 8-bit values in the 16-bit colour map.
        bool eight = true;
        for (DWORD i = 0; i < colors; ++i)
            eight = eight && r[i] < 256 && g[i] < 256 && b[i] < 256;
        const auto level = [eight](std::uint16_t v) { return BYTE(eight ? v : (v * 255u + 32767u) / 65535u); };
        for (DWORD i = 0; i < colors; ++i)
            out.SetPaletteColor(BYTE(i), level(r[i]), level(g[i]), level(b[i]));
    } else if (p.photometric == PHOTOMETRIC_MINISWHITE) {
        for (DWORD i = 0; i < colors; ++i) {
            const BYTE v = BYTE(255 - i * 255 / (colors - 1));
            out.SetPaletteColor(BYTE(i), v, v, v);
        }
    }
    const tmsize_t lineSize = TIFFScanlineSize(tif);
    const tmsize_t rowSize = tmsize_t(out.GetEffWidth());
    for (std::uint32_t i = 0; i < p.height; ++i) {
        BYTE* row = out.GetBits(p.height - 1 - i);
        if (lineSize > rowSize || TIFFReadScanline(tif, row, i, 0) < 0)
            return false;
        if (!ImageCodec::RowDone(settings, out, i, p.height))
            return false;
    }
    return true;
}

// Line-by-line reading of 8-bit RGB(A), sampled by the decode scale.
bool ReadRgbLines(TIFF* tif, const Page& p, CxImage& out, const CxImage& settings, std::vector<BYTE>& line)
{
    int ow = int(p.width), oh = int(p.height);
    const int s = settings.GetScaledSize(int(p.width), int(p.height), ow, oh);
    if (!ImageCodec::CreateImage(out, DWORD(ow), DWORD(oh), 24, CXIMAGE_FORMAT_TIF))
        return false;
    const bool alpha = HasAlpha(p) && p.samples >= 4;
    const bool premultiplied = alpha && p.extra[0] == EXTRASAMPLE_ASSOCALPHA;
    if (alpha && !out.AlphaCreate())
        return false;
    line.resize(std::size_t(TIFFScanlineSize(tif)));
    const std::size_t step = p.samples;
    if (line.size() < std::size_t(p.width) * step)
        return Fail(out, "TIFF: bad line size");
    for (std::uint32_t i = 0; i < p.height; ++i) {
        if (TIFFReadScanline(tif, line.data(), i, 0) < 0)
            return false;
        if (i % DWORD(s) == 0 && i / DWORD(s) < DWORD(oh)) {
            const DWORD y = DWORD(oh) - 1 - i / DWORD(s);
            BYTE* dst = out.GetBits(y);
            BYTE* a = alpha ? out.AlphaGetPointer(0, long(y)) : nullptr;
            const BYTE* src = line.data();
            const std::size_t stride = step * std::size_t(s);
            for (int x = 0; x < ow; ++x, src += stride, dst += 3) {
                BYTE r = src[0], g = src[1], b = src[2];
                if (a) {
                    a[x] = src[3];
                    if (premultiplied)
                        r = Unpremultiply(r, src[3]), g = Unpremultiply(g, src[3]), b = Unpremultiply(b, src[3]);
                }
                dst[0] = b, dst[1] = g, dst[2] = r;
            }
        }
        if (!ImageCodec::RowDone(settings, out, i, p.height))
            return false;
    }
    return true;
}

// Any other layout through libtiff's RGBA conversion, one strip or row of tiles at a time.
bool ReadRgba(TIFF* tif, const Page& p, CxImage& out, const CxImage& settings, std::vector<std::uint32_t>& raster,
              std::vector<std::uint32_t>& tile)
{
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif, message))
        return Fail(out, std::string("TIFF: ") + message);
    int ow = int(p.width), oh = int(p.height);
    const int s = settings.GetScaledSize(int(p.width), int(p.height), ow, oh);
    if (!ImageCodec::CreateImage(out, DWORD(ow), DWORD(oh), 24, CXIMAGE_FORMAT_TIF))
        return false;
    const bool alpha = HasAlpha(p) || (p.photometric == PHOTOMETRIC_SEPARATED ? p.samples > 4 : p.samples == 2 || p.samples > 3);
    if (alpha && !out.AlphaCreate())
        return false;

    std::uint32_t bandHeight = 0, tileWidth = 0;
    if (p.tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &bandHeight);
        if (tileWidth == 0 || bandHeight == 0 || std::uint64_t(tileWidth) * bandHeight > MaxDecodePixels())
            return Fail(out, "TIFF: bad tile size");
        tile.resize(std::size_t(tileWidth) * bandHeight);
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &bandHeight);
        bandHeight = std::min(std::max<std::uint32_t>(bandHeight, 1), p.height);
    }
    raster.resize(std::size_t(p.width) * std::min(bandHeight, p.height));

    for (std::uint32_t top = 0; top < p.height; top += bandHeight) {
        const std::uint32_t rows = std::min(bandHeight, p.height - top);
        // The conversion gives each band bottom row first.
        if (p.tiled) {
            for (std::uint32_t left = 0; left < p.width; left += tileWidth) {
                if (!TIFFReadRGBATileExt(tif, left, top, tile.data(), 1))
                    return false;
                const std::uint32_t cols = std::min(tileWidth, p.width - left);
                for (std::uint32_t r = 0; r < rows; ++r)
                    std::copy_n(tile.data() + std::size_t(bandHeight - 1 - r) * tileWidth, cols,
                                raster.data() + std::size_t(rows - 1 - r) * p.width + left);
            }
        } else if (!TIFFReadRGBAStripExt(tif, top, raster.data(), 1)) {
            return false;
        }
        for (std::uint32_t r = 0; r < rows; ++r) {
            const std::uint32_t i = top + r;
            if (i % DWORD(s) == 0 && i / DWORD(s) < DWORD(oh)) {
                const DWORD y = DWORD(oh) - 1 - i / DWORD(s);
                const std::uint32_t* src = raster.data() + std::size_t(rows - 1 - r) * p.width;
                BYTE* dst = out.GetBits(y);
                BYTE* a = alpha ? out.AlphaGetPointer(0, long(y)) : nullptr;
                for (int x = 0; x < ow; ++x, dst += 3) {
                    const std::uint32_t v = src[std::size_t(x) * s];
                    const BYTE av = BYTE(TIFFGetA(v));
                    BYTE rr = BYTE(TIFFGetR(v)), gg = BYTE(TIFFGetG(v)), bb = BYTE(TIFFGetB(v));
                    if (a) {
                        a[x] = av;
                        rr = Unpremultiply(rr, av), gg = Unpremultiply(gg, av), bb = Unpremultiply(bb, av);
                    }
                    dst[0] = bb, dst[1] = gg, dst[2] = rr;
                }
            }
            if (!ImageCodec::RowDone(settings, out, i, p.height))
                return false;
        }
    }
    return true;
}

// Pages the own sample reader takes: grey of depths libtiff's RGBA conversion refuses, grey of
// 16 bits in tiles (that conversion misplaces the samples of tiles cut by the picture's right
// edge), RGB of 16 bits with alpha (it leaves 8 bits of premultiplied colour, too few to undo
// the premultiplying), and CIELab, which it converts for a display of its own.
bool ReadsSamples(TIFF* tif, const Page& p)
{
    std::uint16_t format = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    if (format != SAMPLEFORMAT_UINT && format != SAMPLEFORMAT_INT)
        return false;
    switch (p.photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
        return (p.bits != 1 && p.bits != 2 && p.bits != 4 && p.bits != 8 && p.bits < 16) || (p.bits == 16 && p.tiled);
    case PHOTOMETRIC_RGB: return p.bits == 16 && p.samples >= 4 && HasAlpha(p);
    case PHOTOMETRIC_CIELAB: return (p.bits == 8 || p.bits == 16) && p.samples >= 3;
    default: return false;
    }
}

double SrgbCompanded(double linear)
{
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

// CIE L*a*b* as TIFF stores it (relative to its white, D50) to sRGB 0..1: to XYZ relative to
// that white, taken over to sRGB's white D65 by scaling X, Y and Z, then through sRGB's
// matrix and curve. Scaling keeps the white white and is the adaptation other decoders
// apply; a Bradford adaptation would put saturated colours tens of levels from theirs.
void LabToSrgb(double l, double a, double b, double rgb[3])
{
    const auto inverse = [](double t) { return t > 6.0 / 29 ? t * t * t : 3 * (6.0 / 29) * (6.0 / 29) * (t - 4.0 / 29); };
    const double fy = (l + 16) / 116;
    const double x = 0.950456 * inverse(fy + a / 500), y = inverse(fy), z = 1.088754 * inverse(fy - b / 200);
    rgb[0] = SrgbCompanded(3.2404542 * x - 1.5371385 * y - 0.4985314 * z);
    rgb[1] = SrgbCompanded(-0.9692660 * x + 1.8760108 * y + 0.0415560 * z);
    rgb[2] = SrgbCompanded(0.0556434 * x - 0.2040259 * y + 1.0572252 * z);
}

// One pixel's colour, 0..1 per channel, from its stored samples: L*a*b* with a* and b*
// signed, or grey or RGB scaled by the depth's largest value.
void PixelColour(const TiffSamples& samples, const Page& p, std::uint32_t x, std::uint32_t row, double rgb[3])
{
    const double top = double((1u << p.bits) - 1);
    if (p.photometric == PHOTOMETRIC_CIELAB) {
        const auto signedSample = [&](unsigned s) {
            const std::uint32_t v = samples.Get(x, row, s);
            return p.bits == 8 ? double(std::int8_t(v)) : double(std::int16_t(v)) / 256;
        };
        LabToSrgb(samples.Get(x, row, 0) * 100 / top, signedSample(1), signedSample(2), rgb);
        return;
    }
    const unsigned colours = p.photometric == PHOTOMETRIC_RGB ? 3 : 1;
    for (unsigned c = 0; c < 3; ++c)
        rgb[c] = samples.Get(x, row, c < colours ? c : 0) / top;
    if (p.photometric == PHOTOMETRIC_MINISWHITE)
        rgb[0] = rgb[1] = rgb[2] = 1 - rgb[0];
}

BYTE Level(double v) { return BYTE(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

// The pages ReadsSamples takes, read from their stored samples: grey into a grey picture,
// colour into a true-colour one, with the alpha the extra samples give.
bool ReadSamples(TIFF* tif, const Page& p, CxImage& out, const CxImage& settings)
{
    TiffSamples samples(tif);
    if (!samples.IsReadable())
        return Fail(out, "TIFF: unsupported strip or tile layout");
    const bool grey = p.photometric == PHOTOMETRIC_MINISBLACK || p.photometric == PHOTOMETRIC_MINISWHITE;
    const unsigned colours = grey ? 1 : 3;
    const bool alpha = HasAlpha(p) && p.samples > colours;
    const bool premultiplied = alpha && p.extra[0] == EXTRASAMPLE_ASSOCALPHA && p.photometric != PHOTOMETRIC_CIELAB;
    if (!ImageCodec::CreateImage(out, p.width, p.height, grey ? 8 : 24, CXIMAGE_FORMAT_TIF))
        return false;
    if (grey)
        out.SetGrayPalette();
    if (alpha && !out.AlphaCreate())
        return false;
    const double top = double((1u << p.bits) - 1);
    for (std::uint32_t row = 0; row < p.height; ++row) {
        if (!samples.Hold(row))
            return false;
        const DWORD y = p.height - 1 - row;
        BYTE* dst = out.GetBits(y);
        for (std::uint32_t x = 0; x < p.width; ++x) {
            double rgb[3];
            PixelColour(samples, p, x, row, rgb);
            const double a = alpha ? samples.Get(x, row, colours) / top : 1;
            if (premultiplied)
                for (double& c : rgb)
                    c = a > 0 ? c / a : 0;
            if (grey) {
                dst[x] = Level(rgb[0]);
            } else {
                dst[x * 3] = Level(rgb[2]), dst[x * 3 + 1] = Level(rgb[1]), dst[x * 3 + 2] = Level(rgb[0]);
            }
            if (alpha)
                out.AlphaSet(long(x), long(y), Level(a));
        }
        if (!ImageCodec::RowDone(settings, out, row, p.height))
            return false;
    }
    return true;
}

struct DecodeBuffers {
    std::vector<BYTE> line;
    std::vector<std::uint32_t> raster;
    std::vector<std::uint32_t> tile;
};

bool DecodeTiff(ByteReader& in, CxImage& out, const CxImage& settings)
{
    Stream stream;
    stream.reader = &in;
    std::string error;
    TiffPtr tif = Open(stream, "r", error);
    if (!tif)
        return Fail(out, error.empty() ? "TIFF: cannot read the file" : error);
    const int pages = TIFFNumberOfDirectories(tif.get());
    const long frame = settings.GetFrame();
    if (frame < 0 || frame >= pages || !TIFFSetDirectory(tif.get(), tdir_t(frame)))
        return Fail(out, error.empty() ? "TIFF: no such page" : error);
    Page p = ReadPage(tif.get());
    if (!ImageCodec::CheckSize(p.width, p.height, out))
        return false;
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (StoredPhotometric(tif.get(), in) == PHOTOMETRIC_PALETTE
        && !TIFFGetField(tif.get(), TIFFTAG_COLORMAP, &red, &green, &blue))
        return Fail(out, "TIFF: palette picture without a usable colour map");
    out.SetNumFrames(pages);
    if (ImageCodec::IsProbe(settings)) {
        ImageCodec::SetHeaderInfo(out, p.width, p.height, WORD(std::min(p.bits * p.samples, 0xFFFF)));
        out.SetNumFrames(pages);
        return true;
    }
    // A compressed page can hold a lot in little space, but not without bound.
    if (std::uint64_t(p.width) * p.height > std::uint64_t(in.Size()) * 8192)
        return Fail(out, "TIFF: file too short for its picture size");
    if (p.tiled && (p.tileWidth == 0 || p.tileLength == 0))
        return Fail(out, "TIFF: bad tile size");
    if (p.tiled && !TileFitsPicture(p))
        return Fail(out, "TIFF: tile larger than the picture");
    if (p.tiled && !TilesCoverLittleMore(p))
        return Fail(out, "TIFF: tiles cover far more than the picture");

    if (p.compression == COMPRESSION_JPEG && p.photometric == PHOTOMETRIC_YCBCR) {
        TIFFSetField(tif.get(), TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        p.photometric = PHOTOMETRIC_RGB;
    }
    const bool contiguousLines = !p.tiled && (p.planar == PLANARCONFIG_CONTIG || p.samples == 1);
    const bool indexed = contiguousLines && p.samples == 1 && (p.bits == 1 || p.bits == 4 || p.bits == 8) &&
                         (p.photometric == PHOTOMETRIC_PALETTE || p.photometric == PHOTOMETRIC_MINISBLACK ||
                          p.photometric == PHOTOMETRIC_MINISWHITE);
    const bool rgbLines = contiguousLines && p.bits == 8 && p.photometric == PHOTOMETRIC_RGB &&
                          (p.samples == 3 || (p.samples == 4 && HasAlpha(p)));
    DecodeBuffers buffers;
    bool ok = indexed                       ? ReadIndexed(tif.get(), p, out, settings)
              : rgbLines                    ? ReadRgbLines(tif.get(), p, out, settings, buffers.line)
              : ReadsSamples(tif.get(), p) ? ReadSamples(tif.get(), p, out, settings)
                                            : ReadRgba(tif.get(), p, out, settings, buffers.raster, buffers.tile);
    if (!ok || stream.failed) {
        if (settings.bCancel.load(std::memory_order_relaxed))
            return Fail(out, "Decode: cancelled");
        if (!error.empty())
            return Fail(out, error);
        if (!*out.GetLastError())
            return Fail(out, "TIFF: cannot read the picture");
        return false;
    }
    ReadResolution(tif.get(), out);
    return true;
}

// --- Writing -------------------------------------------------------------------------

// The compression to write: the option word when it fits the picture, else the automatic
// choice (Group 4 fax for 1 bit, LZW for the rest).
std::uint16_t ChooseCompression(DWORD option, const CxImage& image, bool gray)
{
    const WORD bpp = image.GetBpp();
    const bool bilevel = bpp == 1 && gray;
    switch (option) {
    case COMPRESSION_NONE:
    case COMPRESSION_LZW:
    case COMPRESSION_PACKBITS:
    case COMPRESSION_ADOBE_DEFLATE:
        return std::uint16_t(option);
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
        if (bilevel)
            return std::uint16_t(option);
        break;
    case COMPRESSION_JPEG:
        if ((bpp == 24 || (bpp == 8 && gray)) && !image.AlphaIsValid())
            return COMPRESSION_JPEG;
        break;
    default:
        break;
    }
    return bilevel ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW;
}

struct EncodeBuffers {
    std::vector<BYTE> line;
};

// One page: its tags, its rows and its directory. Page numbers are written when a file holds
// more than one page.
bool WritePage(TIFF* t, const CxImage& image, int page, int pages, const std::string& error, EncodeBuffers& buffers)
{
    const DWORD width = image.GetWidth(), height = image.GetHeight();
    const WORD bpp = image.GetBpp();
    const bool alpha = image.AlphaIsValid();
    const bool paletted = bpp <= 8 && !alpha;
    const bool gray = paletted && IsGrayRamp(image);
    const std::uint16_t compression = ChooseCompression(image.GetCodecOption(CXIMAGE_FORMAT_TIF), image, gray);
    const std::uint16_t samples = paletted ? 1 : alpha ? 4 : 3;
    if (pages > 1) {
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(t, TIFFTAG_PAGENUMBER, std::uint16_t(page), std::uint16_t(pages));
    }
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, paletted ? bpp : 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, float(image.GetXDPI()));
    TIFFSetField(t, TIFFTAG_YRESOLUTION, float(image.GetYDPI()));
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    std::vector<std::uint16_t> map;
    if (gray) {
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    } else if (paletted) {
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
        const std::size_t n = std::size_t(1) << bpp;
        map.assign(n * 3, 0);
        for (std::size_t i = 0; i < n && i < image.GetNumColors(); ++i) {
            const RGBQUAD c = image.GetPaletteColor(BYTE(i));
            map[i] = std::uint16_t(c.rgbRed * 257), map[n + i] = std::uint16_t(c.rgbGreen * 257),
            map[2 * n + i] = std::uint16_t(c.rgbBlue * 257);
        }
        TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data() + n, map.data() + 2 * n);
    } else if (compression == COMPRESSION_JPEG) {
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    } else {
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    }
    if (alpha) {
        const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (compression == COMPRESSION_JPEG)
        TIFFSetField(t, TIFFTAG_JPEGQUALITY, int(image.GetJpegQuality()));
    // JPEG needs whole blocks of rows in a strip.
    const std::uint32_t rowsPerStrip = compression == COMPRESSION_JPEG ? std::max<std::uint32_t>(16, TIFFDefaultStripSize(t, 0) / 16 * 16)
                                                                        : TIFFDefaultStripSize(t, 0);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);

    buffers.line.resize(std::size_t(width) * samples + 4);
    for (DWORD i = 0; i < height; ++i) {
        const DWORD y = height - 1 - i;
        const BYTE* src = image.GetBits(y);
        BYTE* line = buffers.line.data();
        if (paletted) {
            std::memcpy(line, src, (std::size_t(width) * bpp + 7) / 8);
        } else {
            for (DWORD x = 0; x < width; ++x) {
                const RGBQUAD c = kitcodec::RowColor(image, src, x);
                BYTE* p = line + std::size_t(x) * samples;
                p[0] = c.rgbRed, p[1] = c.rgbGreen, p[2] = c.rgbBlue;
                if (alpha)
                    p[3] = image.AlphaGet(long(x), long(y));
            }
        }
        if (TIFFWriteScanline(t, line, i, 0) < 0) {
            image.SetLastError(error.empty() ? "TIFF: write failed" : error);
            return false;
        }
        ImageCodec::RowWritten(image, i + 1, height);
    }
    if (!TIFFWriteDirectory(t)) {
        image.SetLastError(error.empty() ? "TIFF: write failed" : error);
        return false;
    }
    return true;
}

// Errors are set on the first frame.
bool EncodeTiff(const std::vector<const CxImage*>& frames, ByteWriter& writer)
{
    const CxImage& first = *frames.front();
    Stream stream;
    stream.writer = &writer;
    std::string error;
    TiffPtr tif = Open(stream, "w", error);
    if (!tif) {
        first.SetLastError(error.empty() ? "TIFF: cannot write" : error);
        return false;
    }
    EncodeBuffers buffers;
    const int pages = int(frames.size());
    for (int page = 0; page < pages; ++page)
        if (!WritePage(tif.get(), *frames[std::size_t(page)], page, pages, error, buffers)) {
            if (page > 0) {
                const CxImage& failed = *frames[std::size_t(page)];
                first.SetLastError(failed.GetLastError(), failed.GetLastFailure());
            }
            return false;
        }
    tif.reset();
    return error.empty() || (first.SetLastError(error), false);
}

class TiffCodec : public ImageCodec {
public:
    DWORD Type() const override { return CXIMAGE_FORMAT_TIF; }
    bool CanEncode() const override { return true; }
    bool CanDecodeFile() const override { return true; }
    bool Decode(ByteReader& in, CxImage& out, const CxImage& settings) const override
    {
        BYTE d[8];
        const bool magic = in.Peek(d, sizeof d)
                           && ((d[0] == 'I' && d[1] == 'I' && (d[2] == 42 || d[2] == 43) && d[3] == 0)
                               || (d[0] == 'M' && d[1] == 'M' && d[2] == 0 && (d[3] == 42 || d[3] == 43)));
        if (!magic)
            return Fail(out, "TIFF: not a TIFF file");
        return DecodeTiff(in, out, settings);
    }
    bool Encode(const CxImage& image, ByteWriter& out) const override { return EncodeTiff({&image}, out); }
    bool CanEncodeFrames() const override { return true; }
    bool EncodeFrames(const std::vector<const CxImage*>& frames, ByteWriter& out) const override
    {
        return EncodeTiff(frames, out);
    }
};

} // namespace

std::unique_ptr<ImageCodec> MakeTiffCodec()
{
    return std::make_unique<TiffCodec>();
}

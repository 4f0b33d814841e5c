// PNG over libpng: palette, grey, alpha, 16-bit and interlaced pictures read row by row into
// the picture; written paletted, grey, true colour or with alpha, interlaced on option.
#include "platform/kit/codecs/CodecHelpers.h"
#include "platform/kit/codecs/ImageCodec.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>

#include <png.h>

namespace {

// This bit in the picture's PNG codec option turns on Adam7 interlacing when writing.
constexpr DWORD kInterlaced = 1;
// zlib packs at most about 1032 bytes into one; more claimed pixel data than that is a lie.
constexpr std::uint64_t kMaxInflateRatio = 1100;

// libpng's error handler jumps back; the message is kept for the last-error text.
void OnPngError(png_structp png, png_const_charp message)
{
    // The error pointer is the state's error string, registered when the read or write struct is
    // created.
    auto* text = static_cast<std::string*>(png_get_error_ptr(png));
    *text = std::string("PNG: ") + message;
    // The jump lands back at the setjmp in RunDecode or RunEncode.
    png_longjmp(png, 1);
}

// Warnings are dropped, so only errors reach the last-error text.
void OnPngWarning(png_structp, png_const_charp) {}

// A short read raises a libpng error, so a truncated file ends the decode through OnPngError.
void ReadFromReader(png_structp png, png_bytep data, png_size_t length)
{
    auto* in = static_cast<ByteReader*>(png_get_io_ptr(png));
    if (!in->Read(data, length))
        png_error(png, "file truncated");
}

void WriteToWriter(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<ByteWriter*>(png_get_io_ptr(png));
    if (!out->Write(data, length))
        png_error(png, "out of memory");
}

void Flush(png_structp) {}

// How a row as libpng delivers it becomes the picture's row.
enum class Layout { Direct, GrayAlpha, Rgba };

// Everything that lives across libpng's long jump is kept here, in the caller's frame.
struct ReadState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string error;
    std::vector<BYTE> row;     // one row as libpng delivers it
    std::vector<BYTE> paletteAlpha;

    // Decode and Encode own the state, so this destructor frees the libpng structs both after a
    // normal return and after the jump.
    ~ReadState() { png_destroy_read_struct(&png, &info, nullptr); }
};

void SplitRow(Layout layout, const BYTE* src, BYTE* dst, BYTE* alpha, DWORD width)
{
    if (layout == Layout::GrayAlpha) {
        for (DWORD x = 0; x < width; ++x, src += 2) {
            dst[x] = src[0];
            alpha[x] = src[1];
        }
        return;
    }
    // Four bytes per pixel come in, and png_set_bgr makes the first three blue, green, red. They
    // go to the picture, and the fourth byte goes to the alpha row.
    for (DWORD x = 0; x < width; ++x, src += 4, dst += 3) {
        dst[0] = src[0], dst[1] = src[1], dst[2] = src[2];
        alpha[x] = src[3];
    }
}

// The picture's row and alpha as libpng delivers them: an interlaced pass adds its pixels to
// what the passes before it gave, so no second copy of the whole picture is needed.
void JoinRow(Layout layout, const BYTE* src, const BYTE* alpha, BYTE* dst, DWORD width)
{
    if (layout == Layout::GrayAlpha) {
        for (DWORD x = 0; x < width; ++x, dst += 2) {
            dst[0] = src[x];
            dst[1] = alpha[x];
        }
        return;
    }
    // This is the inverse of SplitRow. It rebuilds the interleaved row from what earlier passes
    // stored in the picture and the alpha plane.
    for (DWORD x = 0; x < width; ++x, src += 3, dst += 4) {
        dst[0] = src[0], dst[1] = src[1], dst[2] = src[2];
        dst[3] = alpha[x];
    }
}

bool DecodeBody(ReadState& st, ByteReader& in, CxImage& out, const CxImage& settings)
{
    png_structp png = st.png;
    png_infop info = st.info;
    png_set_read_fn(png, &in, ReadFromReader);
    // The width and height limits are raised to 0x7FFFFFFF; CheckSize below bounds the size
    // instead.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    // No chunk buffer larger than the file, and none at all for the chunks that are not used.
    png_set_chunk_malloc_max(png, std::min<png_alloc_size_t>(in.Size(), 8u << 20));
    static const png_byte kIgnored[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0tIME\0hIST\0sCAL\0pCAL\0";
    // Each name is four letters plus a NUL. The literal's own trailing NUL makes sizeof 51, and 51
    // / 5 gives the count of ten.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnored, int(sizeof kIgnored / 5));
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
    if (!ImageCodec::CheckSize(width, height, out))
        return false;
    // The channel count and depth are taken before any transform, so a probe reports the file's
    // own layout. For example, 16-bit RGBA reports 64.
    const int channels = png_get_channels(png, info);
    if (ImageCodec::IsProbe(settings)) {
        ImageCodec::SetHeaderInfo(out, width, height, static_cast<WORD>(channels * depth));
        return true;
    }
    // Each row holds its pixel bytes plus one filter byte. For example, 1000x1000 8-bit RGB is
    // 3001 * 1000 bytes, so a file smaller than 2729 bytes is rejected.
    if ((std::uint64_t(width) * channels * depth / 8 + 1) * height > std::uint64_t(in.Size()) * kMaxInflateRatio) {
        out.SetLastError("PNG: file too short for its picture size");
        return false;
    }

    const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS);
    DWORD bpp = 24;
    Layout layout = Layout::Direct;
    // This is a reference into the state rather than a local vector, so it does not live in the
    // frame the long jump skips.
    std::vector<BYTE>& paletteAlpha = st.paletteAlpha;
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        // Depths 1, 4 and 8 fit the picture's own bit depths. Depth 2 is unpacked to one byte per
        // pixel and stored as 8 bits. The palette's tRNS stays per entry and is resolved after the
        // rows.
        bpp = depth == 1 ? 1 : depth == 4 ? 4 : 8;
        if (depth == 2)
            png_set_packing(png);
        if (hasTrns) {
            png_bytep trans = nullptr;
            int count = 0;
            png_get_tRNS(png, info, &trans, &count, nullptr);
            paletteAlpha.assign(trans, trans + count);
        }
    } else if (colorType == PNG_COLOR_TYPE_GRAY && depth == 1 && !hasTrns) {
        bpp = 1;
    } else {
        // Everything else becomes 8-bit grey or blue-first true colour. A tRNS chunk is turned
        // into an alpha channel, and 16-bit samples are scaled down to 8.
        if (hasTrns)
            png_set_tRNS_to_alpha(png);
        if (depth == 16)
            png_set_scale_16(png);
        if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
            bpp = 8;
            png_set_expand_gray_1_2_4_to_8(png);
            if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA || hasTrns)
                layout = Layout::GrayAlpha;
        } else {
            png_set_bgr(png);
            if (colorType == PNG_COLOR_TYPE_RGB_ALPHA || hasTrns)
                layout = Layout::Rgba;
        }
    }
    // This returns 7 for an Adam7 file and 1 otherwise. png_read_update_info must run after every
    // transform is set, so that the row size below reflects them.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    if (!ImageCodec::CreateImage(out, width, height, bpp, CXIMAGE_FORMAT_PNG))
        return false;
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp palette = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &palette, &count);
        // Palette entries beyond the picture's colour count are dropped.
        for (int i = 0; i < count && i < int(out.GetNumColors()); ++i)
            out.SetPaletteColor(BYTE(i), palette[i].red, palette[i].green, palette[i].blue);
    }
    BYTE* alpha = nullptr;
    if (layout != Layout::Direct) {
        out.AlphaCreate();
        alpha = out.AlphaGetPointer();
    }

    const std::size_t rowBytes = png_get_rowbytes(png, info);
    const bool split = layout != Layout::Direct;
    if (split)
        st.row.resize(rowBytes);
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 i = 0; i < height; ++i) {
            const DWORD y = height - 1 - i;
            if (!split) {
                png_read_row(png, out.GetBits(y), nullptr);
            } else {
                // The alpha plane is taken as width bytes per row, in the same bottom-up order as
                // the picture.
                BYTE* rowAlpha = alpha + std::size_t(y) * width;
                if (passes > 1)
                    JoinRow(layout, out.GetBits(y), rowAlpha, st.row.data(), width);
                // In an interlaced file libpng writes only this pass's pixels into the row buffer.
                // That is why the buffer is filled first with what earlier passes gave.
                png_read_row(png, st.row.data(), nullptr);
                SplitRow(layout, st.row.data(), out.GetBits(y), rowAlpha, width);
            }
            // Progress runs over all passes. For example, pass 2, row 10 of a 100-row picture
            // reports 210 of 700.
            if (!ImageCodec::RowDone(settings, out, pass * height + i, passes * height))
                return false;
        }
    }
    png_read_end(png, nullptr);

    // One fully transparent palette entry is the transparent index; any other mix of
    // transparency becomes the alpha plane.
    if (!paletteAlpha.empty()) {
        long transIndex = -1;
        bool simple = true;
        // An entry of 255 is opaque. The first entry of 0 becomes the transparent index. A partial
        // alpha or a second 0 forces the alpha plane. For example, {255, 0, 255} gives index 1,
        // and {0, 0} gives the plane. With every entry at 255 the index stays -1.
        for (std::size_t i = 0; i < paletteAlpha.size(); ++i) {
            if (paletteAlpha[i] == 255)
                continue;
            if (paletteAlpha[i] == 0 && transIndex < 0)
                transIndex = long(i);
            else
                simple = false;
        }
        if (simple) {
            out.SetTransIndex(transIndex);
        } else if (out.AlphaCreate()) {
            for (long y = 0; y < long(height); ++y)
                for (long x = 0; x < long(width); ++x) {
                    const BYTE index = out.GetPixelIndex(x, y);
                    // Indices beyond the tRNS list are opaque, as in PNG.
                    out.AlphaSet(x, y, index < paletteAlpha.size() ? paletteAlpha[index] : 255);
                }
        }
    }
    png_uint_32 xppm = 0, yppm = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &xppm, &yppm, &unit) && unit == PNG_RESOLUTION_METER && xppm && yppm) {
        // A metre is 1 / 0.0254 inches, so 2835 pixels per metre gives 72 DPI.
        out.SetXDPI(std::lround(xppm * 0.0254));
        out.SetYDPI(std::lround(yppm * 0.0254));
    }
    return true;
}

bool RunDecode(ReadState& st, ByteReader& in, CxImage& out, const CxImage& settings)
{
    st.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &st.error, OnPngError, OnPngWarning);
    if (!st.png || !(st.info = png_create_info_struct(st.png))) {
        out.SetLastError("PNG: out of memory");
        return false;
    }
    // setjmp returns nonzero when OnPngError jumps back, carrying the error text it stored.
    if (setjmp(png_jmpbuf(st.png))) {
        out.SetLastError(st.error);
        return false;
    }
    return DecodeBody(st, in, out, settings);
}

// The interleaved pixels and the row pointers live here so that they outlive the jump and are
// freed with the structs.
struct WriteState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string error;
    std::vector<BYTE> pixels;
    std::vector<png_bytep> rows;

    ~WriteState() { png_destroy_write_struct(&png, &info); }
};

// An opaque 8-bit picture whose 256 colours are the grey ramp is written as grey.
bool IsOpaqueGray8(const CxImage& image)
{
    return image.GetBpp() == 8 && image.GetNumColors() == 256 && image.GetTransIndex() < 0 &&
           kitcodec::IsGrayRamp(image);
}

void EncodeBody(WriteState& st, const CxImage& image, ByteWriter& out)
{
    png_structp png = st.png;
    png_infop info = st.info;
    png_set_write_fn(png, &out, WriteToWriter, Flush);
    const DWORD width = image.GetWidth(), height = image.GetHeight();
    const bool alpha = image.AlphaIsValid();
    // Alpha forces RGBA, even for a paletted picture. A paletted picture keeps its own bit depth
    // as the PNG depth.
    const bool paletted = !alpha && image.GetNumColors() > 0;
    const bool gray = paletted && IsOpaqueGray8(image);
    const int colorType = alpha ? PNG_COLOR_TYPE_RGB_ALPHA
                          : gray ? PNG_COLOR_TYPE_GRAY
                          : paletted ? PNG_COLOR_TYPE_PALETTE
                                     : PNG_COLOR_TYPE_RGB;
    const int depth = paletted ? image.GetBpp() : 8;
    const bool interlaced = image.GetCodecOption(CXIMAGE_FORMAT_PNG) & kInterlaced;
    png_set_IHDR(png, info, width, height, depth, colorType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[256];
        const DWORD count = image.GetNumColors();
        for (DWORD i = 0; i < count; ++i) {
            const RGBQUAD c = image.GetPaletteColor(BYTE(i));
            palette[i] = {c.rgbRed, c.rgbGreen, c.rgbBlue};
        }
        png_set_PLTE(png, info, palette, int(count));
        const long trans = image.GetTransIndex();
        // tRNS lists entries 0..trans, each at 255 except trans itself, and PNG treats later
        // entries as opaque. For example, trans 3 writes {255, 255, 255, 0}.
        if (trans >= 0 && DWORD(trans) < count) {
            BYTE alphas[256];
            std::memset(alphas, 255, sizeof alphas);
            alphas[trans] = 0;
            png_set_tRNS(png, info, alphas, int(trans + 1), nullptr);
        }
    }
    // 96 DPI / 0.0254 is 3779.5, which rounds to 3780 pixels per metre.
    png_set_pHYs(png, info, png_uint_32(std::lround(image.GetXDPI() / 0.0254)),
                 png_uint_32(std::lround(image.GetYDPI() / 0.0254)), PNG_RESOLUTION_METER);
    png_write_info(png, info);
    // Only the RGB rows come straight from the picture in blue-first order. RGBA rows are built in
    // red-first order below, so they need no swap.
    if (colorType == PNG_COLOR_TYPE_RGB)
        png_set_bgr(png);

    st.rows.resize(height);
    if (alpha) {
        // Picture and alpha plane are apart in memory; the file wants them interleaved.
        st.pixels.resize(std::size_t(width) * height * 4);
        for (DWORD i = 0; i < height; ++i) {
            const DWORD y = height - 1 - i;
            BYTE* dst = st.pixels.data() + std::size_t(i) * width * 4;
            for (DWORD x = 0; x < width; ++x, dst += 4) {
                const RGBQUAD c = image.GetPixelColor(long(x), long(y), true);
                dst[0] = c.rgbRed, dst[1] = c.rgbGreen, dst[2] = c.rgbBlue, dst[3] = c.rgbReserved;
            }
            st.rows[i] = st.pixels.data() + std::size_t(i) * width * 4;
        }
    } else {
        for (DWORD i = 0; i < height; ++i)
            st.rows[i] = const_cast<png_bytep>(image.GetBits(height - 1 - i));
    }
    // Row by row, as the library's own whole-picture write does, reporting each row written.
    const int passes = png_set_interlace_handling(png);
    const std::uint64_t total = std::uint64_t(height) * std::uint64_t(passes);
    for (int pass = 0; pass < passes; ++pass)
        for (DWORD i = 0; i < height; ++i) {
            png_write_row(png, st.rows[i]);
            ImageCodec::RowWritten(image, std::uint64_t(pass) * height + i + 1, total);
        }
    png_write_end(png, info);
}

bool RunEncode(WriteState& st, const CxImage& image, ByteWriter& out)
{
    st.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &st.error, OnPngError, OnPngWarning);
    if (!st.png || !(st.info = png_create_info_struct(st.png))) {
        image.SetLastError("PNG: out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(st.png))) {
        image.SetLastError(st.error);
        return false;
    }
    // EncodeBody reports failure only by jumping to the setjmp above, so reaching this point means
    // success.
    EncodeBody(st, image, out);
    return true;
}

class PngCodec : public ImageCodec {
public:
    DWORD Type() const override { return CXIMAGE_FORMAT_PNG; }
    bool CanEncode() const override { return true; }
    bool CanDecodeFile() const override { return true; }

    bool Decode(ByteReader& in, CxImage& out, const CxImage& settings) const override
    {
        png_byte signature[8];
        // Peek leaves the reader at the start, because png_read_info reads the signature again
        // itself.
        if (!in.Peek(signature, sizeof signature) || png_sig_cmp(signature, 0, sizeof signature) != 0) {
            out.SetLastError("PNG: not a PNG file");
            return false;
        }
        // The state lives in this frame, so its destructor runs after RunDecode returns, whichever
        // way it ends.
        ReadState st;
        return RunDecode(st, in, out, settings);
    }

    bool Encode(const CxImage& image, ByteWriter& out) const override
    {
        WriteState st;
        return RunEncode(st, image, out);
    }
};

} // namespace

std::unique_ptr<ImageCodec> MakePngCodec()
{
    return std::make_unique<PngCodec>();
}

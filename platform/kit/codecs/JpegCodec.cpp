// JPEG over libjpeg: scaled-DCT decoding straight into the picture's rows, an error manager
// that returns to the codec instead of ending the process, and writing with quality,
// progressive and optimised coding.
#include "platform/kit/codecs/CodecHelpers.h"
#include "platform/kit/codecs/ImageCodec.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// Option word bits of the JPEG format.
constexpr DWORD kProgressive = 0x10;
constexpr DWORD kOptimize = 0x08;

// A hostile progressive file can hold thousands of scans that each cost a pass over the image.
constexpr int kMaxScans = 1000;
// Even the emptiest picture costs about a bit per 8x8 block; a file claiming far more pixels
// than that is refused before the picture is allocated.
constexpr std::uint64_t kMaxDctPixelsPerByte = 1024;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX + 16];
};

[[noreturn]] void FailWith(j_common_ptr cinfo, const char* text)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::snprintf(err->message, sizeof err->message, "%s", text);
    std::longjmp(err->jump, 1);
}

[[noreturn]] void OnError(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    std::snprintf(err->message, sizeof err->message, "JPEG: %s", text);
    std::longjmp(err->jump, 1);
}

// Warnings are ignored, except the end of data: a truncated file fails.
void OnMessage(j_common_ptr cinfo, int level)
{
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        OnError(cinfo);
}

void Silent(j_common_ptr) {}

struct Progress {
    jpeg_progress_mgr pub;
    const CxImage* settings;
};

void OnProgress(j_common_ptr cinfo)
{
    const auto* progress = reinterpret_cast<Progress*>(cinfo->progress);
    if (progress->settings && progress->settings->bCancel.load(std::memory_order_relaxed))
        FailWith(cinfo, "Decode: cancelled");
    if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
        FailWith(cinfo, "JPEG: too many scans");
}

void InstallErrorManager(j_common_ptr cinfo, ErrorManager& err)
{
    cinfo->err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.emit_message = OnMessage;
    err.pub.output_message = Silent;
    err.message[0] = 0;
}

// Bytes read from a file at a time: small enough to stay in the cache the decoder reads from.
constexpr std::size_t kFileChunk = std::size_t(64) << 10;

// A source that reads the file a chunk at a time into one buffer. The end of the file is met
// as the library's memory source meets it: a warning (an error here) and a made-up end marker.
struct FileSource {
    jpeg_source_mgr pub;
    FileReader* file;
    std::uint64_t offset;
    std::vector<JOCTET> chunk;
};

void NoSourceAction(j_decompress_ptr) {}

boolean FillFromFile(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<FileSource*>(cinfo->src);
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(src->chunk.size(), src->file->Size() - src->offset));
    if (n == 0) {
        WARNMS(cinfo, JWRN_JPEG_EOF);
        static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
        src->pub.next_input_byte = kEnd;
        src->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    if (!src->file->ReadAt(src->offset, n, src->chunk.data()))
        FailWith(reinterpret_cast<j_common_ptr>(cinfo), src->file->Error().c_str());
    src->offset += n;
    src->pub.next_input_byte = src->chunk.data();
    src->pub.bytes_in_buffer = n;
    return TRUE;
}

void SkipInFile(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<FileSource*>(cinfo->src);
    if (count <= 0)
        return;
    const auto skip = static_cast<std::size_t>(count);
    if (skip <= src->pub.bytes_in_buffer) {
        src->pub.next_input_byte += skip;
        src->pub.bytes_in_buffer -= skip;
        return;
    }
    src->offset = std::min<std::uint64_t>(src->file->Size(), src->offset + (skip - src->pub.bytes_in_buffer));
    src->pub.bytes_in_buffer = 0;
}

// Everything that lives across the library's long jump is kept here, in the caller's frame.
struct DecodeState {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    Progress progress;
    JSAMPROW rows[16];
    std::vector<BYTE> cmyk;
    FileSource file;   // used when decoding from a file
};

void UseFileSource(DecodeState& st, FileReader& file)
{
    st.file.file = &file;
    st.file.offset = 0;
    st.file.chunk.resize(kFileChunk);
    st.file.pub.init_source = NoSourceAction;
    st.file.pub.fill_input_buffer = FillFromFile;
    st.file.pub.skip_input_data = SkipInFile;
    st.file.pub.resync_to_restart = jpeg_resync_to_restart;
    st.file.pub.term_source = NoSourceAction;
    st.file.pub.next_input_byte = nullptr;
    st.file.pub.bytes_in_buffer = 0;
}

void ConvertCmykRow(const BYTE* src, BYTE* dst, DWORD width, bool inverted)
{
    for (DWORD x = 0; x < width; ++x, src += 4, dst += 3) {
        const unsigned k = inverted ? src[3] : 255u - src[3];
        const auto channel = [&](BYTE v) { return BYTE((inverted ? v : 255u - v) * k / 255); };
        dst[0] = channel(src[2]);
        dst[1] = channel(src[1]);
        dst[2] = channel(src[0]);
    }
}

// The body runs under the error manager's jump; it keeps no objects of its own. It reads
// the file source when one is set up in `st`, else `in`.
bool DecodeBody(DecodeState& st, const ByteReader& in, CxImage& out, const CxImage& settings)
{
    j_decompress_ptr cinfo = &st.cinfo;
    jpeg_create_decompress(cinfo);
    cinfo->progress = &st.progress.pub;
    if (st.file.file)
        cinfo->src = &st.file.pub;
    else
        jpeg_mem_src(cinfo, in.Data(), static_cast<unsigned long>(in.Size()));
    const std::uint64_t inputSize = st.file.file ? st.file.file->Size() : in.Size();
    jpeg_read_header(cinfo, TRUE);

    const bool gray = cinfo->num_components == 1;
    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    if (!ImageCodec::CheckSize(cinfo->image_width, cinfo->image_height, out))
        return false;
    if (ImageCodec::IsProbe(settings)) {
        ImageCodec::SetHeaderInfo(out, cinfo->image_width, cinfo->image_height, gray ? 8 : 24);
        return true;
    }
    if (std::uint64_t(cinfo->image_width) * cinfo->image_height > inputSize * kMaxDctPixelsPerByte) {
        out.SetLastError("JPEG: file too short for its picture size");
        return false;
    }
    // The library reduces by 1/2, 1/4 or 1/8: the largest of those not beyond 1/scale.
    const BYTE scale = settings.GetJpegScale();
    cinfo->scale_num = 1;
    cinfo->scale_denom = scale >= 8 ? 8 : scale >= 4 ? 4 : scale >= 2 ? 2 : 1;
    cinfo->out_color_space = gray ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(cinfo);

    const DWORD width = cinfo->output_width, height = cinfo->output_height;
    if (!ImageCodec::CreateImage(out, width, height, gray ? 8 : 24, CXIMAGE_FORMAT_JPG))
        return false;
    if (cmyk)
        st.cmyk.resize(std::size_t(width) * 4);
    // Adobe writes CMYK inverted.
    const bool inverted = cinfo->saw_Adobe_marker;
    while (cinfo->output_scanline < height) {
        const DWORD first = cinfo->output_scanline;
        JDIMENSION count = 1;
        if (cmyk) {
            st.rows[0] = st.cmyk.data();
        } else {
            count = std::min<JDIMENSION>(16, height - first);
            for (JDIMENSION i = 0; i < count; ++i)
                st.rows[i] = out.GetBits(height - 1 - (first + i));
        }
        const JDIMENSION got = jpeg_read_scanlines(cinfo, st.rows, count);
        if (cmyk && got)
            ConvertCmykRow(st.cmyk.data(), out.GetBits(height - 1 - first), width, inverted);
        for (JDIMENSION i = 0; i < got; ++i)
            if (!ImageCodec::RowDone(settings, out, first + i, height))
                return false;
    }
    jpeg_finish_decompress(cinfo);

    if (cinfo->density_unit == 1 && cinfo->X_density && cinfo->Y_density) {
        out.SetXDPI(cinfo->X_density);
        out.SetYDPI(cinfo->Y_density);
    } else if (cinfo->density_unit == 2 && cinfo->X_density && cinfo->Y_density) {
        out.SetXDPI(std::lround(cinfo->X_density * 2.54));
        out.SetYDPI(std::lround(cinfo->Y_density * 2.54));
    }
    return true;
}

bool RunDecode(DecodeState& st, const ByteReader& in, CxImage& out, const CxImage& settings)
{
    InstallErrorManager(reinterpret_cast<j_common_ptr>(&st.cinfo), st.err);
    st.progress.pub.progress_monitor = OnProgress;
    st.progress.settings = &settings;
    if (setjmp(st.err.jump)) {
        jpeg_destroy_decompress(&st.cinfo);
        out.SetLastError(st.err.message);
        return false;
    }
    const bool ok = DecodeBody(st, in, out, settings);
    jpeg_destroy_decompress(&st.cinfo);
    return ok;
}

// A destination that hands the compressed bytes to the writer a chunk at a time, so the file
// is held once while it is made; a writer out of memory fails the encode with the kit's text.
struct WriterDestination {
    jpeg_destination_mgr pub;
    ByteWriter* out;
    JOCTET chunk[kFileChunk];
};

void StartChunk(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<WriterDestination*>(cinfo->dest);
    dest->pub.next_output_byte = dest->chunk;
    dest->pub.free_in_buffer = kFileChunk;
}

void WriteChunk(j_compress_ptr cinfo, std::size_t n)
{
    auto* dest = reinterpret_cast<WriterDestination*>(cinfo->dest);
    if (!dest->out->Write(dest->chunk, n))
        FailWith(reinterpret_cast<j_common_ptr>(cinfo), kOutOfMemory);
}

boolean WriteFullChunk(j_compress_ptr cinfo)
{
    WriteChunk(cinfo, kFileChunk);
    StartChunk(cinfo);
    return TRUE;
}

void WriteLastChunk(j_compress_ptr cinfo)
{
    WriteChunk(cinfo, kFileChunk - cinfo->dest->free_in_buffer);
}

// Everything that lives across the library's long jump is kept here, in the caller's frame.
struct EncodeState {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    WriterDestination dest;
    std::vector<BYTE> row;
};

// 8-bit pictures whose 256 colours are the grey ramp are written as grey; every other paletted
// one through its palette as colour.
bool IsGray8(const CxImage& image)
{
    return image.GetBpp() == 8 && image.GetNumColors() == 256 && kitcodec::IsGrayRamp(image);
}

void EncodeBody(EncodeState& st, const CxImage& image, ByteWriter& out)
{
    j_compress_ptr cinfo = &st.cinfo;
    jpeg_create_compress(cinfo);
    st.dest.pub.init_destination = StartChunk;
    st.dest.pub.empty_output_buffer = WriteFullChunk;
    st.dest.pub.term_destination = WriteLastChunk;
    st.dest.out = &out;
    cinfo->dest = &st.dest.pub;
    const bool gray = IsGray8(image);
    const bool direct = gray || image.GetBpp() == 24;
    cinfo->image_width = image.GetWidth();
    cinfo->image_height = image.GetHeight();
    cinfo->input_components = gray ? 1 : 3;
    cinfo->in_color_space = gray ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, image.GetJpegQuality(), TRUE);
    const DWORD option = image.GetCodecOption(CXIMAGE_FORMAT_JPG);
    if (option & kProgressive)
        jpeg_simple_progression(cinfo);
    if (option & kOptimize)
        cinfo->optimize_coding = TRUE;
    cinfo->density_unit = 1;
    cinfo->X_density = static_cast<UINT16>(std::clamp<long>(image.GetXDPI(), 1, 65535));
    cinfo->Y_density = static_cast<UINT16>(std::clamp<long>(image.GetYDPI(), 1, 65535));
    jpeg_start_compress(cinfo, TRUE);
    const DWORD width = image.GetWidth(), height = image.GetHeight();
    if (!direct)
        st.row.resize(std::size_t(width) * 3);
    while (cinfo->next_scanline < height) {
        const DWORD y = height - 1 - cinfo->next_scanline;
        JSAMPROW row;
        if (direct) {
            row = const_cast<JSAMPROW>(image.GetBits(y));
        } else {
            BYTE* p = st.row.data();
            for (DWORD x = 0; x < width; ++x, p += 3) {
                const RGBQUAD c = image.GetPixelColor(long(x), long(y), false);
                p[0] = c.rgbBlue, p[1] = c.rgbGreen, p[2] = c.rgbRed;
            }
            row = st.row.data();
        }
        jpeg_write_scanlines(cinfo, &row, 1);
        ImageCodec::RowWritten(image, cinfo->next_scanline, height);
    }
    jpeg_finish_compress(cinfo);
}

bool RunEncode(EncodeState& st, const CxImage& image, ByteWriter& out)
{
    InstallErrorManager(reinterpret_cast<j_common_ptr>(&st.cinfo), st.err);
    bool ok = false;
    if (setjmp(st.err.jump)) {
        image.SetLastError(st.err.message);
    } else {
        EncodeBody(st, image, out);
        ok = true;
    }
    jpeg_destroy_compress(&st.cinfo);
    return ok;
}

class JpegCodec : public ImageCodec {
public:
    DWORD Type() const override { return CXIMAGE_FORMAT_JPG; }
    bool CanEncode() const override { return true; }

    bool Decode(ByteReader& in, CxImage& out, const CxImage& settings) const override
    {
        // Cheap refusal during detection: every JPEG file starts with SOI and a marker.
        if (in.Size() < 4 || in.Data()[0] != 0xFF || in.Data()[1] != 0xD8 || in.Data()[2] != 0xFF) {
            out.SetLastError("JPEG: not a JPEG file");
            return false;
        }
        DecodeState st{};
        return RunDecode(st, in, out, settings);
    }

    bool CanDecodeFile() const override { return true; }

    bool DecodeFile(FileReader& file, CxImage& out, const CxImage& settings) const override
    {
        DecodeState st{};
        UseFileSource(st, file);
        return RunDecode(st, ByteReader(nullptr, 0), out, settings);
    }

    bool Encode(const CxImage& image, ByteWriter& out) const override
    {
        if (image.GetWidth() > JPEG_MAX_DIMENSION || image.GetHeight() > JPEG_MAX_DIMENSION) {
            image.SetLastError("JPEG: picture too large for the format");
            return false;
        }
        EncodeState st{};
        return RunEncode(st, image, out);
    }
};

} // namespace

std::unique_ptr<ImageCodec> MakeJpegCodec()
{
    return std::make_unique<JpegCodec>();
}

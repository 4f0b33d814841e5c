// JPEG 2000 over OpenJPEG: JP2 files (format 11) and bare code streams (format 12).
// Read: grey, grey with alpha, RGB and RGBA pictures of any precision (scaled to 8 bits),
// subsampled components, YCbCr converted to RGB. Written: 8 bits per component, grey for grey
// palettes, RGB otherwise, with the alpha plane as a fourth component; lossless at quality 100,
// else the 9/7 wavelet aimed at a signal-to-noise ratio that grows with the quality.

#include "platform/kit/codecs/CodecHelpers.h"
#include "platform/kit/codecs/Jpeg2000Encode.h"
#include "platform/kit/codecs/Jpeg2000Header.h"
#include "platform/kit/codecs/Jpeg2000Palette.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using kitcodec::Fail;

constexpr BYTE kJp2Signature[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
constexpr BYTE kCodeStreamSignature[4] = {0xFF, 0x4F, 0xFF, 0x51};
constexpr DWORD kCodeStreamBox = 0x6A703263;   // "jp2c"
constexpr OPJ_UINT32 kMaxComponents = 4;
constexpr const char* kHostileSize = "JPEG 2000: bad or hostile picture size";
constexpr const char* kBadPalette = "JPEG 2000: bad palette";
constexpr const char* kCostlyTiles = "JPEG 2000: tiles cost far more than their picture";
// What decoding may cost OpenJPEG: as much as a picture at the kit's size cap with four
// components and their coding structures.
double MostDecodeBytes()
{
    return double(MaxDecodePixels()) * kMaxComponents * 5;
}

constexpr double kFreeDecodeBytes = double(std::uint64_t(1) << 26);
// What the tiles may cost for each byte of the picture's samples: a grey picture in tiles of 32
// costs three times its samples, an RGB one in tiles of 17 x 16 over four times.
constexpr double kTileBytesPerSampleByte = 3.5;
constexpr double kDecodeBytesPerByte = double(std::uint64_t(1) << 18);
// Every tile has a tile-part at least: a start-of-tile segment and a start-of-data marker.
constexpr std::uint64_t kLeastTileBytes = 12 + 2;

// OpenJPEG's codec and stream handles are both plain pointers, hence one deleter each.
struct CodecDeleter {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageDeleter {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};
using CodecPtr = std::unique_ptr<opj_codec_t, CodecDeleter>;
using StreamPtr = std::unique_ptr<opj_stream_t, StreamDeleter>;
using ImagePtr = std::unique_ptr<opj_image_t, ImageDeleter>;

// OpenJPEG's messages end with a line break, which the kit's texts do not.
void KeepMessage(const char* msg, void* user)
{
    if (!user || !msg)
        return;
    std::string& text = *static_cast<std::string*>(user);
    text = msg;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
}
void Ignore(const char*, void*) {}

void Quiet(opj_codec_t* codec, std::string* lastError)
{
    opj_set_error_handler(codec, KeepMessage, lastError);
    opj_set_warning_handler(codec, Ignore, nullptr);
    opj_set_info_handler(codec, Ignore, nullptr);
}

// The input as a seekable stream over the reader's bytes.
struct MemoryIn {
    const BYTE* data;
    std::size_t size;
    std::size_t pos;
};

OPJ_SIZE_T MemRead(void* buffer, OPJ_SIZE_T n, void* user)
{
    auto* m = static_cast<MemoryIn*>(user);
    if (m->pos >= m->size)
        return static_cast<OPJ_SIZE_T>(-1);
    const std::size_t k = std::min<std::size_t>(n, m->size - m->pos);
    std::memcpy(buffer, m->data + m->pos, k);
    m->pos += k;
    return k;
}

OPJ_OFF_T MemSkipIn(OPJ_OFF_T n, void* user)
{
    auto* m = static_cast<MemoryIn*>(user);
    if (n < 0 || static_cast<unsigned long long>(n) > m->size - m->pos)
        return -1;
    m->pos += static_cast<std::size_t>(n);
    return n;
}

OPJ_BOOL MemSeekIn(OPJ_OFF_T pos, void* user)
{
    auto* m = static_cast<MemoryIn*>(user);
    if (pos < 0 || static_cast<unsigned long long>(pos) > m->size)
        return OPJ_FALSE;
    m->pos = static_cast<std::size_t>(pos);
    return OPJ_TRUE;
}

// One channel's sample at picture position (x, y), scaled to 0..255: a component's, at its own
// depth or the one the palette gives its channel, or the entry of a palette column that the
// component's sample picks.
class ComponentSampler {
public:
    ComponentSampler(const opj_image_t& image, const opj_image_comp_t& c, const Jpeg2000Palette::Channel& channel)
        : m_c(c), m_levels(channel.levels),
          m_scale(channel.bits ? channel.bits : c.prec, channel.bits ? channel.sign : c.sgnd != 0)
    {
        m_x0 = image.x0;
        m_y0 = image.y0;
    }

    BYTE At(DWORD x, DWORD y) const
    {
        const OPJ_UINT32 dx = m_c.dx ? m_c.dx : 1, dy = m_c.dy ? m_c.dy : 1;
        const long long cx = std::clamp<long long>((m_x0 + x) / dx - static_cast<long long>(m_c.x0), 0, m_c.w - 1ll);
        const long long cy = std::clamp<long long>((m_y0 + y) / dy - static_cast<long long>(m_c.y0), 0, m_c.h - 1ll);
        const OPJ_INT32 sample = m_c.data[cy * m_c.w + cx];
        if (m_levels)
            return (*m_levels)[std::size_t(std::clamp<OPJ_INT32>(sample, 0, OPJ_INT32(m_levels->size()) - 1))];
        return m_scale(sample);
    }

private:
    const opj_image_comp_t& m_c;
    const std::vector<BYTE>* m_levels;
    Jpeg2000Palette::Scale m_scale;
    long long m_x0 = 0, m_y0 = 0;
};

// Where the code stream starts: at once in a bare stream, in the contiguous code-stream box
// of a JP2 file. 0 when there is none.
std::size_t CodeStreamStart(const ByteReader& file, bool jp2)
{
    if (!jp2)
        return 0;
    const std::optional<Jp2Box> box = FindJp2Box(file.Data(), file.Size(), kCodeStreamBox);
    return box ? box->body : 0;
}

// Reads the stream's headers before OpenJPEG sees them and refuses what it could not decode
// within the kit's cap: a picture over the size cap, headers whose tiles, components,
// precincts and code blocks would cost OpenJPEG more than a picture at the cap, or more tiles
// than the stream's bytes can carry. OpenJPEG lays out every tile and every component of it
// as it reads the main header, a probe too, so beyond kFreeDecodeBytes the tiles may cost no
// more than kTileBytesPerSampleByte times the samples of the picture they make.
bool ReadCodeStreamHeader(const ByteReader& file, bool jp2, Jpeg2000Header& header, CxImage& out)
{
    ByteReader in(file.Data(), file.Size());
    const std::size_t start = CodeStreamStart(file, jp2);
    WORD soc = 0;
    if ((jp2 && start == 0) || !in.Seek(start) || !in.ReadBE16(soc) || soc != 0xFF4F || !header.Read(in))
        return Fail(out, kHostileSize);
    return ImageCodec::CheckSize(header.Width(), header.Height(), out)
           && (header.DecodeBytes() <= MostDecodeBytes() || Fail(out, kPictureTooLarge))
           && (header.Tiles() <= (file.Size() - start) / kLeastTileBytes
               || Fail(out, "JPEG 2000: more tiles than the file can hold"))
           && (header.TileBytes()
                   <= std::max(kFreeDecodeBytes, kTileBytesPerSampleByte * header.SampleBytes(kMaxComponents))
               || Fail(out, kCostlyTiles));
}

// An empty code block costs next to nothing in the stream, so a file of a few hundred bytes
// can declare a picture whose decoding takes seconds and gigabytes: beyond kFreeDecodeBytes,
// a stream needs a byte of file per kDecodeBytesPerByte it costs. That is far less than any
// photograph or scan carries, though a perfectly blank picture of tens of megapixels can fall
// below it.
bool FileHoldsItsCost(const Jpeg2000Header& header, std::size_t fileBytes)
{
    const double cost = header.DecodeBytes();
    return cost <= kFreeDecodeBytes || cost / kDecodeBytesPerByte <= double(fileBytes);
}

// The code stream's components to decode, in order, and the picture's channels, four at
// most, each naming its component by its place among those decoded: the palette's channels
// when it maps, else the first components as they stand. No channels when the palette maps a
// component the stream does not have.
struct PictureLayout {
    std::vector<OPJ_UINT32> components;
    std::vector<Jpeg2000Palette::Channel> channels;
};

PictureLayout LayOut(const Jpeg2000Palette& palette, OPJ_UINT32 streamComponents)
{
    PictureLayout layout;
    if (!palette.Maps()) {
        for (OPJ_UINT32 c = 0; c < std::min(streamComponents, kMaxComponents); ++c) {
            layout.components.push_back(c);
            layout.channels.push_back({std::uint16_t(c), nullptr});
        }
        return layout;
    }
    for (const Jpeg2000Palette::Channel& channel : palette.Channels()) {
        if (layout.channels.size() == kMaxComponents)
            break;
        if (channel.component >= streamComponents)
            return {};
        auto& components = layout.components;
        const auto at = std::find(components.begin(), components.end(), OPJ_UINT32(channel.component));
        layout.channels.push_back({std::uint16_t(at - components.begin()), channel.levels, channel.bits, channel.sign});
        if (at == components.end())
            components.push_back(channel.component);
    }
    return layout;
}

// True when the components are all the stream's, in order: OpenJPEG then decodes as it stands.
bool AllComponents(const std::vector<OPJ_UINT32>& components, OPJ_UINT32 streamComponents)
{
    for (std::size_t c = 0; c < components.size(); ++c)
        if (components[c] != c)
            return false;
    return components.size() == streamComponents;
}

BYTE Clamp255(double v) { return static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : v + 0.5); }

class Jpeg2000Codec : public ImageCodec {
public:
    explicit Jpeg2000Codec(DWORD type) : m_type(type) {}
    DWORD Type() const override { return m_type; }
    bool CanEncode() const override { return true; }

    bool Decode(ByteReader& in, CxImage& out, const CxImage& settings) const override
    {
        const bool jp2 = m_type == CXIMAGE_FORMAT_JP2;
        const BYTE* sig = jp2 ? kJp2Signature : kCodeStreamSignature;
        const std::size_t sigSize = jp2 ? sizeof kJp2Signature : sizeof kCodeStreamSignature;
        if (in.Size() < sigSize || std::memcmp(in.Data(), sig, sigSize) != 0)
            return Fail(out, jp2 ? "Not a JP2 file" : "Not a JPEG 2000 code stream");

        Jpeg2000Header header;
        if (!ReadCodeStreamHeader(in, jp2, header, out))
            return false;
        Jpeg2000Palette palette;
        if (jp2 && !palette.Read(in.Data(), in.Size()))
            return Fail(out, kBadPalette);

        std::string error;
        CodecPtr codec(opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
        MemoryIn mem{in.Data(), in.Size(), 0};
        StreamPtr stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
        if (!codec || !stream)
            return Fail(out, "JPEG 2000: no memory");
        Quiet(codec.get(), &error);
        opj_stream_set_user_data(stream.get(), &mem, nullptr);
        opj_stream_set_user_data_length(stream.get(), mem.size);
        opj_stream_set_read_function(stream.get(), MemRead);
        opj_stream_set_skip_function(stream.get(), MemSkipIn);
        opj_stream_set_seek_function(stream.get(), MemSeekIn);

        opj_dparameters_t params;
        opj_set_default_decoder_parameters(&params);
        // The palette is looked up row by row here, so OpenJPEG builds no plane for it.
        if (palette.Maps())
            params.flags |= OPJ_DPARAMETERS_IGNORE_PCLR_CMAP_CDEF_FLAG;
        opj_image_t* raw = nullptr;
        if (!opj_setup_decoder(codec.get(), &params) || !opj_read_header(stream.get(), codec.get(), &raw))
            return Fail(out, "JPEG 2000: bad header " + error);
        ImagePtr image(raw);
        if (image->numcomps == 0 || image->x1 <= image->x0 || image->y1 <= image->y0)
            return Fail(out, "JPEG 2000: empty picture");
        const DWORD w = image->x1 - image->x0;
        const DWORD h = image->y1 - image->y0;
        if (!CheckSize(w, h, out))
            return false;
        const PictureLayout layout = LayOut(palette, image->numcomps);
        if (layout.channels.empty())
            return Fail(out, kBadPalette);
        const WORD bpp = layout.channels.size() == 1 ? 8 : 24;
        if (IsProbe(settings)) {
            SetHeaderInfo(out, w, h, bpp);
            return true;
        }
        if (!FileHoldsItsCost(header, in.Size()))
            return Fail(out, "JPEG 2000: file too short for its picture size");
        if (settings.bCancel)
            return Fail(out, "Decode: cancelled");

        // Only the components the picture uses are decoded, so a file that declares
        // thousands of them costs no more than four.
        const std::vector<OPJ_UINT32>& wanted = layout.components;
        if (!AllComponents(wanted, image->numcomps)
            && !opj_set_decoded_components(codec.get(), OPJ_UINT32(wanted.size()), wanted.data(), OPJ_FALSE))
            return Fail(out, "JPEG 2000: cannot choose components");
        if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
            return Fail(out, "JPEG 2000: decoding failed " + error);
        if (image->numcomps < wanted.size())
            return Fail(out, "JPEG 2000: component missing");
        for (std::size_t c = 0; c < wanted.size(); ++c)
            if (!image->comps[c].data || image->comps[c].w == 0 || image->comps[c].h == 0)
                return Fail(out, "JPEG 2000: component missing");
        return ToPicture(*image, layout.channels, w, h, bpp, out, settings);
    }

    bool Encode(const CxImage& picture, ByteWriter& out) const override
    {
        const DWORD w = picture.GetWidth(), h = picture.GetHeight();
        const bool grey = picture.IsGrayScale();
        const bool alpha = picture.AlphaIsValid();
        const OPJ_UINT32 comps = (grey ? 1 : 3) + (alpha ? 1 : 0);
        opj_image_cmptparm_t parms[kMaxComponents];
        for (OPJ_UINT32 c = 0; c < comps; ++c) {
            std::memset(&parms[c], 0, sizeof parms[c]);
            parms[c].dx = parms[c].dy = 1;
            parms[c].w = w;
            parms[c].h = h;
            parms[c].prec = 8;
        }
        ImagePtr image(opj_image_create(comps, parms, grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB));
        if (!image)
            return false;
        image->x1 = w;
        image->y1 = h;
        if (alpha)
            image->comps[comps - 1].alpha = 1;
        for (DWORD r = 0; r < h; ++r) {
            const DWORD y = h - 1 - r;
            const BYTE* src = picture.GetBits(y);
            const std::size_t at = std::size_t{r} * w;
            for (DWORD x = 0; x < w; ++x) {
                const RGBQUAD c = kitcodec::RowColor(picture, src, x);
                if (grey) {
                    image->comps[0].data[at + x] = c.rgbRed;
                } else {
                    image->comps[0].data[at + x] = c.rgbRed;
                    image->comps[1].data[at + x] = c.rgbGreen;
                    image->comps[2].data[at + x] = c.rgbBlue;
                }
                if (alpha)
                    image->comps[comps - 1].data[at + x] = picture.AlphaGet(static_cast<long>(x), static_cast<long>(y));
            }
        }

        opj_cparameters_t params;
        opj_set_default_encoder_parameters(&params);
        // Fewer resolution levels for small pictures: each level halves the smallest side.
        int levels = 1;
        for (DWORD side = std::min(w, h); side >= 2 && levels < 6; side /= 2)
            ++levels;
        params.numresolution = levels;
        params.tcp_numlayers = 1;
        params.tcp_mct = comps >= 3 ? 1 : 0;
        const BYTE quality = picture.GetJpegQuality();
        if (quality >= 100) {
            params.tcp_rates[0] = 0;
            params.cp_disto_alloc = 1;
        } else {
            params.irreversible = 1;
            params.cp_fixed_quality = 1;
            params.tcp_distoratio[0] = 20.0f + 0.3f * quality;
        }

        std::string error;
        const bool jp2 = m_type == CXIMAGE_FORMAT_JP2;
        CodecPtr codec(opj_create_compress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
        if (!codec)
            return false;
        Quiet(codec.get(), &error);
        const std::optional<std::vector<BYTE>> bytes = kitcodec::EncodeJpeg2000(codec.get(), params, image.get());
        return bytes && out.Write(bytes->data(), bytes->size());
    }

private:
    bool ToPicture(const opj_image_t& image, const std::vector<Jpeg2000Palette::Channel>& channels, DWORD w, DWORD h,
                   WORD bpp, CxImage& out, const CxImage& settings) const
    {
        if (!out.Create(w, h, bpp, Type()))
            return false;
        if (bpp == 8)
            out.SetGrayPalette();
        const std::size_t used = channels.size();
        const bool alpha = used == 2 || used == 4;
        if (alpha && !out.AlphaCreate())
            return Fail(out, "JPEG 2000: no memory for the alpha plane");
        std::vector<ComponentSampler> comps;
        for (const Jpeg2000Palette::Channel& channel : channels)
            comps.emplace_back(image, image.comps[channel.component], channel);
        const bool ycc = image.color_space == OPJ_CLRSPC_SYCC && used >= 3;
        for (DWORD r = 0; r < h; ++r) {
            if (!RowDone(settings, out, r, h))
                return false;
            const DWORD y = h - 1 - r;
            BYTE* dst = out.GetBits(y);
            for (DWORD x = 0; x < w; ++x) {
                if (bpp == 8) {
                    dst[x] = comps[0].At(x, r);
                    continue;
                }
                BYTE red = comps[0].At(x, r), green = red, blue = red;
                if (used >= 3) {
                    green = comps[1].At(x, r);
                    blue = comps[2].At(x, r);
                }
                if (ycc) {
                    const double luma = red, cb = green - 128.0, cr = blue - 128.0;
                    red = Clamp255(luma + 1.402 * cr);
                    green = Clamp255(luma - 0.344136 * cb - 0.714136 * cr);
                    blue = Clamp255(luma + 1.772 * cb);
                }
                dst[x * 3] = blue;
                dst[x * 3 + 1] = green;
                dst[x * 3 + 2] = red;
                if (alpha)
                    out.AlphaSet(static_cast<long>(x), static_cast<long>(y), comps[used - 1].At(x, r));
            }
        }
        return true;
    }

    DWORD m_type;
};

} // namespace

std::unique_ptr<ImageCodec> MakeJp2Codec() { return std::make_unique<Jpeg2000Codec>(CXIMAGE_FORMAT_JP2); }
std::unique_ptr<ImageCodec> MakeJpcCodec() { return std::make_unique<Jpeg2000Codec>(CXIMAGE_FORMAT_JPC); }

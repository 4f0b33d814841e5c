#include "OpenJpegWriter.h"

#include <cstring>

namespace kittest {

namespace {

// OpenJPEG writes a JP2 file forwards and seeks back to fill in box lengths.
struct Sink {
    std::vector<BYTE> bytes;
    std::size_t pos = 0;
};

OPJ_SIZE_T SinkWrite(void* buffer, OPJ_SIZE_T n, void* user)
{
    auto* s = static_cast<Sink*>(user);
    if (s->bytes.size() < s->pos + n)
        s->bytes.resize(s->pos + n);
    std::memcpy(s->bytes.data() + s->pos, buffer, n);
    s->pos += n;
    return n;
}

OPJ_OFF_T SinkSkip(OPJ_OFF_T n, void* user)
{
    auto* s = static_cast<Sink*>(user);
    s->pos += static_cast<std::size_t>(n);
    if (s->bytes.size() < s->pos)
        s->bytes.resize(s->pos);
    return n;
}

OPJ_BOOL SinkSeek(OPJ_OFF_T pos, void* user)
{
    static_cast<Sink*>(user)->pos = static_cast<std::size_t>(pos);
    return OPJ_TRUE;
}

} // namespace

std::vector<BYTE> EncodeJpeg2000(opj_image_t* image, opj_cparameters_t& params, OPJ_CODEC_FORMAT format)
{
    opj_codec_t* codec = opj_create_compress(format);
    Sink sink;
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    opj_stream_set_user_data(stream, &sink, nullptr);
    opj_stream_set_write_function(stream, SinkWrite);
    opj_stream_set_skip_function(stream, SinkSkip);
    opj_stream_set_seek_function(stream, SinkSeek);
    const bool ok = opj_setup_encoder(codec, &params, image) && opj_start_compress(codec, image, stream)
                    && opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return ok ? sink.bytes : std::vector<BYTE>{};
}

} // namespace kittest

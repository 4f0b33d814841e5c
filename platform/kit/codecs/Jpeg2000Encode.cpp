/*
 * Runs OpenJPEG's compressor into a growable byte vector instead of a file. EncodeJpeg2000 creates
 * an output stream, points its user data at a local MemoryOut and installs three callbacks that
 * share that object's data and pos. Writes copy at pos and grow the vector; skips and seeks move
 * pos and grow the vector when pos passes its end. The bytes are returned only if setup, start,
 * encode and end all succeed.
 */
#include "platform/kit/codecs/Jpeg2000Encode.h"

#include <cstring>
#include <memory>

namespace {

// The output, grown as OpenJPEG writes; it seeks back to fill in box lengths.
struct MemoryOut {
    std::vector<BYTE> data;
    std::size_t pos = 0;
};

OPJ_SIZE_T MemWrite(void* buffer, OPJ_SIZE_T n, void* user)
{
    auto* m = static_cast<MemoryOut*>(user);
    if (m->data.size() < m->pos + n)
        m->data.resize(m->pos + n);
    std::memcpy(m->data.data() + m->pos, buffer, n);
    m->pos += n;
    return n;
}

OPJ_OFF_T MemSkipOut(OPJ_OFF_T n, void* user)
{
    auto* m = static_cast<MemoryOut*>(user);
    // A backward skip before the start fails with -1; a forward skip past the end leaves zero
    // bytes for a later seek back to overwrite.
    if (n < 0 && static_cast<unsigned long long>(-n) > m->pos)
        return -1;
    m->pos = static_cast<std::size_t>(static_cast<OPJ_OFF_T>(m->pos) + n);
    if (m->data.size() < m->pos)
        m->data.resize(m->pos);
    return n;
}

OPJ_BOOL MemSeekOut(OPJ_OFF_T pos, void* user)
{
    auto* m = static_cast<MemoryOut*>(user);
    if (pos < 0)
        return OPJ_FALSE;
    m->pos = static_cast<std::size_t>(pos);
    if (m->data.size() < m->pos)
        m->data.resize(m->pos);
    return OPJ_TRUE;
}

} // namespace

namespace kitcodec {

std::optional<std::vector<BYTE>> EncodeJpeg2000(opj_codec_t* codec, opj_cparameters_t& params, opj_image_t* image)
{
    const std::unique_ptr<opj_stream_t, decltype(&opj_stream_destroy)> stream(
        opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE), opj_stream_destroy);
    if (!stream)
        return std::nullopt;
    MemoryOut mem;
    // No free function is given, since mem belongs to this frame.
    opj_stream_set_user_data(stream.get(), &mem, nullptr);
    opj_stream_set_write_function(stream.get(), MemWrite);
    opj_stream_set_skip_function(stream.get(), MemSkipOut);
    opj_stream_set_seek_function(stream.get(), MemSeekOut);
    if (!opj_setup_encoder(codec, &params, image) || !opj_start_compress(codec, image, stream.get())
        || !opj_encode(codec, stream.get()) || !opj_end_compress(codec, stream.get()))
        return std::nullopt;
    return std::move(mem.data);
}

} // namespace kitcodec

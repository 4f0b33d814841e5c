/*
 * Compresses an OpenJPEG image through the codec's own encode helper as a JP2 file or a bare code
 * stream. The codec and the image are always released, and a failed encode comes back as an empty
 * vector.
 */
#include "OpenJpegWriter.h"

#include "platform/kit/codecs/Jpeg2000Encode.h"

namespace kittest {

std::vector<BYTE> EncodeJpeg2000(opj_image_t* image, opj_cparameters_t& params, OPJ_CODEC_FORMAT format)
{
    opj_codec_t* codec = opj_create_compress(format);
    std::optional<std::vector<BYTE>> bytes = kitcodec::EncodeJpeg2000(codec, params, image);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return bytes ? std::move(*bytes) : std::vector<BYTE>{};
}

} // namespace kittest

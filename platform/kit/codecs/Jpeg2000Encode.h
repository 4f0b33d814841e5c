#pragma once
// OpenJPEG's encoder run into memory: the codec and the tests' fixtures write JPEG 2000 the
// same way.

#include "platform/wintypes/WinTypes.h"

#include <openjpeg.h>

#include <optional>
#include <vector>

namespace kitcodec {

// Encodes `image` with `params` through `codec` (made by opj_create_compress, its message
// handlers set) and returns the bytes written; nothing when OpenJPEG fails.
std::optional<std::vector<BYTE>> EncodeJpeg2000(opj_codec_t* codec, opj_cparameters_t& params, opj_image_t* image);

} // namespace kitcodec

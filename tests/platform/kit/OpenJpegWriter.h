#pragma once
// JPEG 2000 files and code streams written with OpenJPEG itself, for the tests' fixtures.

#include "platform/wintypes/WinTypes.h"

#include <openjpeg.h>

#include <vector>

namespace kittest {

// Encodes `image` (which it destroys) with `params` as a JP2 file or a bare code stream; empty
// when OpenJPEG fails.
std::vector<BYTE> EncodeJpeg2000(opj_image_t* image, opj_cparameters_t& params, OPJ_CODEC_FORMAT format);

} // namespace kittest

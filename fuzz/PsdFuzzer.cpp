// Photoshop files: header, colour-mode data, image resources, layer section and the merged
// picture, raw or PackBits-coded.
#include "FuzzDecode.h"

#include "imaging/ProgramDecoders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    RegisterProgramDecoders();
    FuzzDecode(CXIMAGE_FORMAT_PSD, data, size);
    return 0;
}

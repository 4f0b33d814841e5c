// Targa files: colour-mapped, grey and true colour, raw and run-length coded.
#include "FuzzDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzDecode(CXIMAGE_FORMAT_TGA, data, size);
    return 0;
}

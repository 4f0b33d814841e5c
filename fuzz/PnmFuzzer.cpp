// Portable any-maps P1 to P6: text and binary samples, comments, 16-bit samples.
#include "FuzzDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzDecode(CXIMAGE_FORMAT_PNM, data, size);
    return 0;
}

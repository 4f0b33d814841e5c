// PCX files: every plane layout, run-length coded lines and the end palette.
#include "FuzzDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzDecode(CXIMAGE_FORMAT_PCX, data, size);
    return 0;
}

// PGX files: text header, samples of 1, 2 and 4 bytes in either byte order.
#include "FuzzDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzDecode(CXIMAGE_FORMAT_PGX, data, size);
    return 0;
}

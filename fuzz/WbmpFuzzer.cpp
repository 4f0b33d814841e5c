// Wireless bitmaps: multi-byte sizes and packed rows.
#include "FuzzDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzDecode(CXIMAGE_FORMAT_WBMP, data, size);
    return 0;
}

/*
 * PNG files, decoded by the shared harness in its three modes.
 */
#include "FuzzDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzDecode(CXIMAGE_FORMAT_PNG, data, size);
    return 0;
}

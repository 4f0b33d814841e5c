// Sun raster files: depths 1 to 32, colour maps and byte runs.
#include "FuzzDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzDecode(CXIMAGE_FORMAT_RAS, data, size);
    return 0;
}

// TIFF files: the first and the second page.
#include "FuzzDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzDecode(CXIMAGE_FORMAT_TIF, data, size);
    CxImage page;
    page.SetFrame(1);
    page.Decode(data, size, CXIMAGE_FORMAT_TIF);
    return 0;
}

// Icons and cursors: the first and the second picture.
#include "FuzzDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzDecode(CXIMAGE_FORMAT_ICO, data, size);
    CxImage entry;
    entry.SetFrame(1);
    entry.Decode(data, size, CXIMAGE_FORMAT_ICO);
    return 0;
}

// BMP files, and the same bytes as a packed device-independent bitmap.
#include "FuzzDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzDecode(CXIMAGE_FORMAT_BMP, data, size);
    if (size > 14) {
        CxImage dib;
        if (dib.CreateFromHANDLE(data + 14, size - 14))
            dib.CopyToHandle();
    }
    return 0;
}

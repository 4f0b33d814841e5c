// GIF files: the first and a later frame, and the three encoders over what decodes.
#include "FuzzDecode.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzDecode(CXIMAGE_FORMAT_GIF, data, size);
    CxImage image;
    image.SetFrame(2);
    if (image.Decode(data, size, CXIMAGE_FORMAT_GIF) && image.GetWidth() * image.GetHeight() < 100000) {
        std::vector<BYTE> out;
        for (DWORD option : {0u, 1u, 2u}) {
            image.SetCodecOption(option, CXIMAGE_FORMAT_GIF);
            image.Encode(out, CXIMAGE_FORMAT_GIF);
        }
    }
    return 0;
}

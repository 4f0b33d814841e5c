// JPEG files, and their EXIF blocks.
#include "FuzzDecode.h"

#include "platform/kit/ExifInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzDecode(CXIMAGE_FORMAT_JPG, data, size);
    ExifInfo info;
    ReadExifInfo(data, size, info);
    return 0;
}

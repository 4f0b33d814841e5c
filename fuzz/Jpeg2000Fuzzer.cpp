// JPEG 2000 files and code streams through OpenJPEG. The code stream may claim a picture far
// larger than its bytes, so only inputs whose header stays small are decoded in full here.
#include "FuzzDecode.h"

namespace {

bool SmallEnough(DWORD type, const std::uint8_t* data, std::size_t size)
{
    CxImage probe;
    probe.SetEscape(1);
    ByteReader in(data, size);
    CxImage out;
    return FindCodec(type)->Decode(in, out, probe) && 1ull * out.GetWidth() * out.GetHeight() <= (1u << 20);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (DWORD type : {DWORD{CXIMAGE_FORMAT_JP2}, DWORD{CXIMAGE_FORMAT_JPC}})
        if (SmallEnough(type, data, size))
            FuzzDecode(type, data, size);
    return 0;
}

// Windows metafiles, placeable and plain, and enhanced metafiles: headers, record sizes and
// every drawing record the player knows. A header may name a picture far larger than its
// records, so only small pictures are played here.
#include "FuzzDecode.h"

#include "platform/kit/qt/MetafileCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    RegisterMetafileCodec();
    CxImage probe;
    probe.SetEscape(1);
    if (probe.Decode(data, size, CXIMAGE_FORMAT_WMF) && probe.GetType() == CXIMAGE_FORMAT_WMF
        && 1ull * probe.GetWidth() * probe.GetHeight() <= (1u << 18))
        FuzzDecode(CXIMAGE_FORMAT_WMF, data, size);
    return 0;
}

// PhotoCD image packs: the pack mark, the orientation byte and the stored resolutions. The
// smallest resolution is decoded too, so that short inputs reach the pixel loop.
#include "FuzzDecode.h"

#include "imaging/ProgramDecoders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    RegisterProgramDecoders();
    FuzzDecode(CXIMAGE_FORMAT_PCD, data, size);
    CxImage smallest;
    smallest.SetJpegScale(20);
    smallest.Decode(data, size, CXIMAGE_FORMAT_PCD);
    return 0;
}

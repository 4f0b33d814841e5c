#include "imaging/ProgramDecoders.h"

#include "imaging/CxImagePCD.h"
#include "imaging/CxImagePSD.h"
#include "platform/kit/qt/MetafileCodec.h"

#include <mutex>

namespace {

// The registry's codec for a decoder object of the program: it decodes into its own object
// and hands the picture over on success.
template <class Decoder, DWORD kType>
class ProgramDecoderCodec : public ImageCodec {
public:
    DWORD Type() const override { return kType; }
    bool Decode(ByteReader& in, CxImage& out, const CxImage& settings) const override
    {
        Decoder decoder;
        if (!decoder.Decode(in, settings)) {
            out.SetLastError(decoder.GetLastError(), decoder.GetLastFailure());
            return false;
        }
        return out.Transfer(decoder);
    }
};

} // namespace

void RegisterProgramDecoders()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterCodec(std::make_unique<ProgramDecoderCodec<CxImagePSD, CXIMAGE_FORMAT_PSD>>());
        RegisterCodec(std::make_unique<ProgramDecoderCodec<CxImagePCD, CXIMAGE_FORMAT_PCD>>());
    });
    RegisterMetafileCodec();
}

// The table of the kit's own codecs. Detection order does not depend on this order.
#include "platform/kit/codecs/ImageCodec.h"

std::unique_ptr<ImageCodec> MakeBmpCodec();
std::unique_ptr<ImageCodec> MakeJpegCodec();

std::vector<std::unique_ptr<ImageCodec>> MakeBuiltinCodecs()
{
    std::vector<std::unique_ptr<ImageCodec>> codecs;
    codecs.push_back(MakeBmpCodec());
    codecs.push_back(MakeJpegCodec());
    return codecs;
}

// The table of the kit's own codecs. Detection order does not depend on this order.
#include "platform/kit/codecs/ImageCodec.h"

std::vector<std::unique_ptr<ImageCodec>> MakeBuiltinCodecs()
{
    std::vector<std::unique_ptr<ImageCodec>> codecs;
    return codecs;
}

// The table of the kit's own codecs. Detection order does not depend on this order.
#include "platform/kit/codecs/ImageCodec.h"

std::unique_ptr<ImageCodec> MakeBmpCodec();
std::unique_ptr<ImageCodec> MakeJpegCodec();
std::unique_ptr<ImageCodec> MakePngCodec();
std::unique_ptr<ImageCodec> MakeGifCodec();
std::unique_ptr<ImageCodec> MakeTiffCodec();
std::unique_ptr<ImageCodec> MakeIcoCodec();

std::unique_ptr<ImageCodec> MakeTgaCodec();
std::unique_ptr<ImageCodec> MakePcxCodec();
std::unique_ptr<ImageCodec> MakeWbmpCodec();
std::unique_ptr<ImageCodec> MakeJp2Codec();
std::unique_ptr<ImageCodec> MakeJpcCodec();
std::unique_ptr<ImageCodec> MakePgxCodec();
std::unique_ptr<ImageCodec> MakePnmCodec();
std::unique_ptr<ImageCodec> MakeRasCodec();

// Each call makes a new instance of every one of the 14 codecs, in the order listed, all owned by
// the returned vector.
std::vector<std::unique_ptr<ImageCodec>> MakeBuiltinCodecs()
{
    std::vector<std::unique_ptr<ImageCodec>> codecs;
    for (auto make : {MakeBmpCodec, MakeJpegCodec, MakePngCodec, MakeGifCodec, MakeTiffCodec, MakeIcoCodec,
                      MakeTgaCodec, MakePcxCodec, MakeWbmpCodec, MakeJp2Codec, MakeJpcCodec, MakePgxCodec, MakePnmCodec, MakeRasCodec})
        codecs.push_back(make());
    return codecs;
}

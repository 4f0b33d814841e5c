#pragma once
// Runs one decoder over fuzzer input three ways: a normal load, a dimension probe and a
// reduced-size load, and reads both ends of every row of a decoded picture so bad sizes show.
// Pictures are kept to a few megapixels: the memory limit fuzz/run sets per input then holds
// any picture a file may describe, so an input that goes over it cost more than its picture.

#include "platform/kit/CxImage.h"
#include "platform/kit/codecs/ImageCodec.h"

#include <cstddef>
#include <cstdint>

// Largest picture the decoders accept here: 12 MB at 24 bits, 16 MB with alpha.
constexpr std::uint64_t kFuzzMaxPixels = std::uint64_t(1) << 22;

// libFuzzer calls this once before the first input; each target includes this header once.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetMaxDecodePixels(kFuzzMaxPixels);
    return 0;
}

inline void FuzzDecode(DWORD type, const std::uint8_t* data, std::size_t size)
{
    const ImageCodec* codec = FindCodec(type);
    if (!codec)
        return;
    for (int mode = 0; mode < 3; ++mode) {
        CxImage settings;
        settings.SetEscape(mode == 1 ? 1 : 0);
        settings.SetJpegScale(mode == 2 ? 3 : 0);
        ByteReader in(data, size);
        CxImage out;
        if (!codec->Decode(in, out, settings) || !out.IsValid())
            continue;
        // The first and last byte of every row: a row or a stride the decoder got wrong reads
        // outside the picture, without a read per pixel that makes a large canvas slow.
        volatile unsigned sum = 0;
        for (DWORD y = 0; y < out.GetHeight(); ++y) {
            const BYTE* row = out.GetBits(y);
            sum = sum + row[0] + row[out.GetEffWidth() - 1];
        }
        if (out.AlphaIsValid())
            sum = sum + out.AlphaGet(long(out.GetWidth()) - 1, long(out.GetHeight()) - 1);
    }
}

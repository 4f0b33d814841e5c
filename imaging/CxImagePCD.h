#pragma once
// The PhotoCD decoder: reads one of the three smallest stored resolutions of an image pack
// (192x128, 384x256 or 768x512), picked by the decode scale, into a 24-bit picture turned
// upright as the pack's orientation byte says.

#include "platform/kit/CxImage.h"
#include "platform/kit/codecs/ImageCodec.h"


class CxImagePCD : public CxImage {
public:
    CxImagePCD();
    ~CxImagePCD() override;

    using CxImage::Decode;
    // Decodes `in` into this image. `settings` is the image the load was asked on: its
    // decode scale picks the resolution, escape value 1 asks for the size only, and its
    // cancel byte stops the decoder at the next pair of rows.
    bool Decode(ByteReader& in, const CxImage& settings);

    // One pixel from luma and the two chroma values.
    static void YccToRgb(int y, int c1, int c2, int& red, int& green, int& blue);
};


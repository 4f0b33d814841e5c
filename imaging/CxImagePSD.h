#pragma once
// The Photoshop decoder: reads the merged picture at the end of a .psd file (layers are
// skipped) into a 24-bit picture, or an 8-bit paletted one for single-channel 8-bit files.
// Raw and PackBits-coded data, 8 and 16 bits per channel, greyscale, duotone, indexed, RGB,
// CMYK, multichannel and Lab. Every size and count in the file is checked against its length.

#include "platform/kit/CxImage.h"
#include "platform/kit/codecs/ImageCodec.h"

#include <vector>

class CxImagePSD : public CxImage {
public:
    // Colour modes of the header.
    enum Mode : short { Bitmap = 0, Greyscale = 1, Indexed = 2, Rgb = 3, Cmyk = 4, Multichannel = 7, Duotone = 8, Lab = 9 };

    struct Header {
        short channels = -1;
        long rows = -1;
        long columns = -1;
        short depth = -1;
        short mode = -1;
    };

    // The image resources the decoder reads; -1 where the file has none.
    struct Resources {
        long totalLength = -1;
        short oldHeader[5] = {-1, -1, -1, -1, -1};                    // 1000
        long resolution[6] = {-1, -1, -1, -1, -1, -1};                // 1005
        short displayInfo[7] = {-1, -1, -1, -1, -1, -1, -1};          // 1007
        long thumbnailInfo[8] = {-1, -1, -1, -1, -1, -1, -1, -1};     // 1033, 1036
        std::vector<BYTE> thumbnail;                                  // RGB order
        short copyrighted = -1;                                       // 1034
        long globalAngle = -1;                                        // 1037
        short indexedColorCount = -1;                                 // 1046
        short transparencyIndex = -1;                                 // 1047
    };

    CxImagePSD();
    ~CxImagePSD() override;

    using CxImage::Decode;
    // Decodes `in` into this image. `settings` is the image the load was asked on: its escape
    // value 1 stops after the header (columns, rows and the per-channel depth become width,
    // height and bits per pixel), and its cancel byte stops the decoder at the next row.
    bool Decode(ByteReader& in, const CxImage& settings);

    const Resources& GetResources() const { return m_resources; }

    // Colour conversions on fractions (CMYK) and CIE values; results are unclamped 0..255.
    static void CmykToRgb(double c, double m, double y, double k, int& red, int& green, int& blue);
    static void LabToRgb(double l, double a, double b, int& red, int& green, int& blue);
    static void XyzToRgb(double x, double y, double z, int& red, int& green, int& blue);
    // The unsigned big-endian value of 1 to 4 bytes.
    static DWORD BigEndianValue(const BYTE* bytes, int length);

private:
    bool ReadHeader(ByteReader& in);
    bool ReadColorModeData(ByteReader& in);
    bool ReadImageResources(ByteReader& in);
    bool ReadLayerAndMaskInfo(ByteReader& in);
    bool ReadImageData(ByteReader& in, const CxImage& settings);
    bool ReadRowByteCounts(ByteReader& in, std::size_t rowBytes, std::vector<WORD>& counts);
    class ChannelRows;
    bool ToImage(ChannelRows& channels, std::size_t used, const CxImage& settings);
    bool CheckChannels(ChannelRows& channels, std::size_t from);
    void ReadResource(ByteReader& block, WORD id);
    void ReadThumbnail(ByteReader& block, bool bgr);

    Header m_header;
    std::vector<BYTE> m_colorModeData;
    Resources m_resources;
};

/*
 * Holds the format table and answers lookups on it. Each row names its codec maker, declared here,
 * or null where the program registers the codec itself, plus its detection rank, extensions,
 * dialog texts and signatures. FindImageFormatRow scans the rows for a format id, and
 * StartsWithSignature uses that lookup to compare a byte prefix with the row's signatures.
 */
#include "platform/kit/codecs/ImageFormatTable.h"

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

namespace {

using namespace std::string_view_literals;

// Rows are kept in dialog order, so each detectionRank is stated apart from its position; the
// ranks 1..17 each appear once. Signatures holding a zero byte use the sv suffix so the zero
// counts: "II*\0"sv is 4 bytes long, while the plain literal would be read as 3. Rows without
// signatures keep two empty views.
constexpr ImageFormatRow kRows[] = {
    {CXIMAGE_FORMAT_BMP, 1, MakeBmpCodec, {"bmp"}, true, {"Windows Bitmap Files(*.bmp)"}, "Windows Bitmap (*.bmp)",
     {"BM"}},
    {CXIMAGE_FORMAT_JPG, 2, MakeJpegCodec, {"jpg", "jpeg"}, true, {"JPEG Files(*.jpg,*.jpeg)"}, "JEPG Image (*.jpg,*.jpeg)",
     {"\xFF\xD8\xFF"}},
    {CXIMAGE_FORMAT_GIF, 4, MakeGifCodec, {"gif"}, true, {"Graphics Interchange Format(*.gif)"},
     "Graphics Interchange Format(*.gif)", {"GIF87a", "GIF89a"}},
    {CXIMAGE_FORMAT_PNG, 5, MakePngCodec, {"png"}, true, {"Portable NetWork Graphics(*.png)"},
     "Portable NetWork Graphics(*.png)", {"\x89PNG\r\n\x1A\n"}},
    {CXIMAGE_FORMAT_TIF, 6, MakeTiffCodec, {"tif", "tiff"}, true, {"Tag Image File Format(*.tif,*.tiff)"},
     "Tag Image File Format(*.tif,*.tiff)", {"II*\0"sv, "MM\0*"sv}},
    {CXIMAGE_FORMAT_TGA, 7, MakeTgaCodec, {"tga"}, true, {"Targa Files(*.tga)"}, "Targa Files(*.tga)"},
    {CXIMAGE_FORMAT_PCX, 8, MakePcxCodec, {"pcx"}, true, {"ZSoft Publisher's Paintbrush(*.pcx)"},
     "ZSoft Publisher's Paintbrush(*.pcx)"},
    {CXIMAGE_FORMAT_WBMP, 9, MakeWbmpCodec, {"wbmp"}, true, {"Wireless Bitmap(*.wbmp)"}, "Wireless Bitmap(*.wbmp)"},
    {CXIMAGE_FORMAT_WMF, 10, nullptr, {"wmf", "emf"}, true, {"Windows (Enhanced)Metafile Format(*.wmf,*.emf)"},
     "Windows (Enhanced)Metafile Format(*.wmf,*.emf)"},
    {CXIMAGE_FORMAT_RAS, 15, MakeRasCodec, {"ras"}, false, {"RAS File(*.ras)"}, "RAS File(*.ras)",
     {"\x59\xA6\x6A\x95"}},
    {CXIMAGE_FORMAT_PNM, 14, MakePnmCodec, {"pnm"}, false, {"PNM File(*.pnm)"}, "PNM File(*.pnm)"},
    {CXIMAGE_FORMAT_PGX, 13, MakePgxCodec, {"pgx"}, false, {"PGX File(*.pgx)"}, "PGX File(*.pgx)"},
    {CXIMAGE_FORMAT_PSD, 16, nullptr, {"psd"}, true, {"Photoshop Image(*.psd)"}, nullptr, {"8BPS"}},
    {CXIMAGE_FORMAT_PCD, 17, nullptr, {"pcd"}, true, {"Kodak PhotoCD Image(*.pcd)"}, nullptr},
    {CXIMAGE_FORMAT_ICO, 3, MakeIcoCodec, {"ico", "cur"}, true, {"Icon File(*.ico)", "Cursor File(*.cur)"}, nullptr},
    {CXIMAGE_FORMAT_JP2, 11, MakeJp2Codec, {}, false, {}, nullptr, {"\0\0\0\x0CjP  \r\n\x87\n"sv}},
    {CXIMAGE_FORMAT_JPC, 12, MakeJpcCodec, {}, false, {}, nullptr, {"\xFF\x4F\xFF\x51"}},
};

} // namespace

std::span<const ImageFormatRow> ImageFormatRows()
{
    // The span refers to the static table itself, so it stays valid for the whole run.
    return kRows;
}

const ImageFormatRow* FindImageFormatRow(DWORD type)
{
    // A linear scan over the rows; the first row with the id wins, and an unknown id gives null.
    for (const ImageFormatRow& row : kRows)
        if (row.type == type)
            return &row;
    return nullptr;
}

bool StartsWithSignature(DWORD type, const BYTE* data, std::size_t size)
{
    const ImageFormatRow* row = FindImageFormatRow(type);
    if (!row)
        return false;
    // The caller must supply at least `size` readable bytes. Input shorter than a signature never
    // matches it, because starts_with is then false.
    const std::string_view head(reinterpret_cast<const char*>(data), size);
    for (std::string_view signature : row->signatures)
        if (!signature.empty() && head.starts_with(signature))
            return true;
    return false;
}

#include "imaging/dialogs/GifOptionsDlg.h"

#include "imaging/ImageSaveOptions.h"

namespace {

enum : UINT {
    IDS_CAPTION = 23808, IDS_COMPRESSION = 23809, IDS_LZW = 23810, IDS_UNCOMPRESSED = 23811, IDS_RLE = 23812, IDS_OK = 23813
};

} // namespace

CGifOptionsDlg::CGifOptionsDlg(QWidget* parent)
    : CImageOptionsDlg(parent, IDD, IDS_CAPTION, IDS_COMPRESSION,
                       {{IDC_LZW, IDS_LZW, ImageSaveOptions::GifLzw},
                        {IDC_UNCOMPRESSED, IDS_UNCOMPRESSED, ImageSaveOptions::GifUncompressed},
                        {IDC_RLE, IDS_RLE, ImageSaveOptions::GifRunLength}},
                       IDS_OK, g_imageSaveOptions.nGifOption, LoadSaveGifOptions)
{
}

/*
 * Sets up the GIF save-options dialog entirely through the shared radio-group base: three
 * compression buttons bound to the stored GIF option, which LoadSaveGifOptions writes back when OK
 * is pressed.
 */
#include "imaging/dialogs/GifOptionsDlg.h"

#include "imaging/ImageSaveOptions.h"

namespace {

enum : UINT {
    IDS_GIF_CAPTION = 23808, IDS_GIF_COMPRESSION = 23809, IDS_GIF_LZW = 23810,
    IDS_GIF_UNCOMPRESSED = 23811, IDS_GIF_RLE = 23812
};

} // namespace

CGifOptionsDlg::CGifOptionsDlg(QWidget* parent)
    : CImageOptionsDlg(parent, IDD, IDS_GIF_CAPTION, IDS_GIF_COMPRESSION,
                       {{IDC_LZW, IDS_GIF_LZW, ImageSaveOptions::GifLzw},
                        {IDC_UNCOMPRESSED, IDS_GIF_UNCOMPRESSED, ImageSaveOptions::GifUncompressed},
                        {IDC_RLE, IDS_GIF_RLE, ImageSaveOptions::GifRunLength}},
                       IDS_OK, g_imageSaveOptions.nGifOption, LoadSaveGifOptions)
{
}

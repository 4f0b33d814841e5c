#include "imaging/dialogs/TiffOptionsDlg.h"

#include "imaging/ImageSaveOptions.h"

namespace {

enum : UINT {
    IDS_CAPTION = 23817, IDS_COMPRESSION = 23818, IDS_AUTOMATIC = 23819, IDS_NONE = 23820, IDS_RLE = 23821,
    IDS_FAX = 23822, IDS_PACKBITS = 23823, IDS_JPEG = 23824, IDS_LZW = 23825, IDS_OK = 23813
};

} // namespace

CTiffOptionsDlg::CTiffOptionsDlg(QWidget* parent)
    : CImageOptionsDlg(parent, IDD, IDS_CAPTION, IDS_COMPRESSION,
                       {{IDC_AUTOMATIC, IDS_AUTOMATIC, ImageSaveOptions::TiffAutomatic},
                        {IDC_NONE, IDS_NONE, 1},
                        {IDC_RLE, IDS_RLE, 2},
                        {IDC_FAX, IDS_FAX, 4},
                        {IDC_PACKBITS, IDS_PACKBITS, 32773},
                        {IDC_JPEG, IDS_JPEG, 7},
                        {IDC_LZW, IDS_LZW, 5}},
                       IDS_OK, g_imageSaveOptions.nTiffOption, LoadSaveTiffOptions)
{
}

/*
 * Builds the TIFF save-options dialog from the shared base alone: seven compression buttons bound
 * to the TIFF option, which LoadSaveTiffOptions saves on OK.
 */
#include "imaging/dialogs/TiffOptionsDlg.h"

#include "imaging/ImageSaveOptions.h"

namespace {

enum : UINT {
    IDS_TIFF_CAPTION = 23817, IDS_TIFF_COMPRESSION = 23818, IDS_TIFF_AUTOMATIC = 23819, IDS_TIFF_NONE = 23820,
    IDS_TIFF_RLE = 23821, IDS_TIFF_FAX = 23822, IDS_TIFF_PACKBITS = 23823, IDS_TIFF_JPEG = 23824, IDS_TIFF_LZW = 23825
};

} // namespace

// Apart from the automatic choice, each value is the number stored in the option as it stands; a
// stored value matching none of them leaves every button clear.
CTiffOptionsDlg::CTiffOptionsDlg(QWidget* parent)
    : CImageOptionsDlg(parent, IDD, IDS_TIFF_CAPTION, IDS_TIFF_COMPRESSION,
                       {{IDC_AUTOMATIC, IDS_TIFF_AUTOMATIC, ImageSaveOptions::TiffAutomatic},
                        {IDC_NONE, IDS_TIFF_NONE, 1},
                        {IDC_RLE, IDS_TIFF_RLE, 2},
                        {IDC_FAX, IDS_TIFF_FAX, 4},
                        {IDC_PACKBITS, IDS_TIFF_PACKBITS, 32773},
                        {IDC_JPEG, IDS_TIFF_JPEG, 7},
                        {IDC_LZW, IDS_TIFF_LZW, 5}},
                       IDS_OK, g_imageSaveOptions.nTiffOption, LoadSaveTiffOptions)
{
}

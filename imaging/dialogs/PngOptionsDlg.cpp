/*
 * Builds the PNG save-options dialog from the shared base alone: two buttons, plain or interlaced,
 * bound to the PNG option, which LoadSavePngOptions writes when OK is pressed.
 */
#include "imaging/dialogs/PngOptionsDlg.h"

#include "imaging/ImageSaveOptions.h"

namespace {

enum : UINT {
    IDS_PNG_CAPTION = 23814, IDS_PNG_PLAIN = 23815, IDS_PNG_INTERLACED = 23816
};

} // namespace

CPngOptionsDlg::CPngOptionsDlg(QWidget* parent)
    : CImageOptionsDlg(parent, IDD, IDS_PNG_CAPTION, IDS_ENCODING,
                       {{IDC_PLAIN, IDS_PNG_PLAIN, ImageSaveOptions::PngPlain},
                        {IDC_INTERLACED, IDS_PNG_INTERLACED, ImageSaveOptions::PngInterlaced}},
                       IDS_OK, g_imageSaveOptions.nPngOption, LoadSavePngOptions)
{
}

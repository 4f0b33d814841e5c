#include "imaging/dialogs/PngOptionsDlg.h"

#include "imaging/ImageSaveOptions.h"

namespace {

enum : UINT {
    IDS_CAPTION = 23814, IDS_ENCODING = 23801, IDS_PLAIN = 23815, IDS_INTERLACED = 23816, IDS_OK = 23813
};

} // namespace

CPngOptionsDlg::CPngOptionsDlg(QWidget* parent)
    : CImageOptionsDlg(parent, IDD, IDS_CAPTION, IDS_ENCODING,
                       {{IDC_PLAIN, IDS_PLAIN, ImageSaveOptions::PngPlain},
                        {IDC_INTERLACED, IDS_INTERLACED, ImageSaveOptions::PngInterlaced}},
                       IDS_OK, g_imageSaveOptions.nPngOption, LoadSavePngOptions)
{
}

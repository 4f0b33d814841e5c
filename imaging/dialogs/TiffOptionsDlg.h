#pragma once

#include "imaging/dialogs/ImageOptionsDlg.h"

// TIFF options (dialog 174): the compression, chosen by the kit or given as the TIFF
// compression tag's value.
class CTiffOptionsDlg : public CImageOptionsDlg {
    Q_OBJECT
public:
    enum { IDD = 174, IDC_AUTOMATIC = 1138, IDC_NONE = 1141, IDC_RLE = 1142, IDC_FAX = 1143, IDC_PACKBITS = 1144, IDC_JPEG = 1145,
           IDC_LZW = 1146 };

    explicit CTiffOptionsDlg(QWidget* parent);
};

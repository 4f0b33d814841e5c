#pragma once

#include "imaging/dialogs/ImageOptionsDlg.h"

// GIF options (dialog 237): the compression, LZW, none or run-length.
class CGifOptionsDlg : public CImageOptionsDlg {
    Q_OBJECT
public:
    enum { IDD = 237, IDC_LZW = 1138, IDC_UNCOMPRESSED = 1141, IDC_RLE = 1142 };

    explicit CGifOptionsDlg(QWidget* parent);
};

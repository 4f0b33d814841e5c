#pragma once

#include "imaging/dialogs/ImageOptionsDlg.h"

// PNG options (dialog 240): plain or interlaced (Adam7) rows.
class CPngOptionsDlg : public CImageOptionsDlg {
    Q_OBJECT
public:
    enum { IDD = 240, IDC_PLAIN = 1138, IDC_INTERLACED = 1147 };

    explicit CPngOptionsDlg(QWidget* parent);
};

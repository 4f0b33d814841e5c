#pragma once

#include "imaging/dialogs/ImageOptionsDlg.h"

class QLineEdit;
class QSlider;

// JPEG options (dialog 238): the encoding by radio button and the quality on a trackbar 0..100
// with its value in a read-only box beside it.
class CJpegOptionsDlg : public CImageOptionsDlg {
    Q_OBJECT
public:
    enum { IDD = 238, IDC_QUALITY = 1136, IDC_QUALITY_TEXT = 1137, IDC_BASELINE = 1138, IDC_PROGRESSIVE = 1139,
           IDC_OPTIMIZED = 1140 };

    explicit CJpegOptionsDlg(QWidget* parent);

    // The trackbar moved: its position shows in the box at once.
    void OnHScroll();
    // Stores the quality with the encoding and saves both.
    void accept() override;

private:
    QSlider* m_sliderQuality = nullptr;
    QLineEdit* m_strQuality = nullptr;
};

#pragma once
// The image size dialog: a new width and height in pixels or as a percentage of the picture's
// size, tied to the picture's aspect ratio, and the resampling method. It previews nothing:
// the view resamples once after OK with p0 width, p1 height and p2 the kit's resample mode.
//
// Each edit handler reads the controls before it computes, and the dialog's own writes to the
// edits do not run the handlers again, so a typed width is never rounded back through the
// height or the percentage.

#include "viewer/effects/EffectDialog.h"

class QComboBox;
class QLabel;
class QLineEdit;

class CImageSizeDlg : public CEffectDialog {
    Q_OBJECT
public:
    enum {
        IDD = 236,
        IDC_WIDTH = 1005,
        IDC_HEIGHT = 1006,
        IDC_PIXELS = 1221,
        IDC_PERCENT_MODE = 1222,
        IDC_WIDTH_SPIN = 1224,
        IDC_HEIGHT_SPIN = 1226,
        IDC_PERCENT = 1227,
        IDC_LINK_TOP = 1228,
        IDC_LINK_SIDE = 1229,
        IDC_LINK_BOTTOM = 1230,
        IDC_LINK_ICON = 1231,
        IDC_KEEP_ASPECT = 1232,
        IDC_RESAMPLE = 1233,
    };
    // The kit's resample mode of each row of the resample list.
    static constexpr int kResampleModes[3] = {1, 2, 0};

    // The view sets m_nWidth and m_nHeight to the picture's size before the dialog runs.
    explicit CImageSizeDlg(QWidget* parent);

    BOOL m_bKeepAspect = TRUE;
    int m_nHeight = 0;
    float m_fPercent = 100.0f;
    int m_nWidth = 0;
    BOOL m_bInitialising = TRUE;
    float m_fAspect = 1.0f;
    int m_nOrigWidth = 0;
    int m_nOrigHeight = 0;

    void OnPixelMode();
    void OnPercentMode();
    void OnChangeWidth();
    void OnChangeHeight();
    void OnChangePercent();
    void OnKeepAspect();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void EnableSizeControls(bool pixels);
    // The percentage of a new width while the aspect box is ticked.
    void FollowWidthWithPercent();
    // Width and height of 1 to 65535 pixels, of a picture the kit can make; otherwise the
    // refusal is shown on the edit at fault, as the data exchange shows it.
    bool SizeAccepted();
    bool TakesEdits() const { return !m_bInitialising && !IsShowingValues(); }

    QComboBox* m_comboResample = nullptr;
};

#pragma once

#include "viewer/effects/EffectDialog.h"

#include <QString>

// The one-value dialog (201) shared by noise, frosted glass, pencil, dilate, mosaic,
// threshold, swirl and Gaussian blur: p0 = 10 x slider 1142 (0..100). Threshold and swirl
// open at 50 and preview it half a second after the dialog shows.
class COneValueEffectDlg : public CEffectDialog {
public:
    enum { IDD = 201, IDC_VALUE = 1142 };

    // Noise, with the template's caption.
    explicit COneValueEffectDlg(QWidget* parent);
    // Another effect under its own title.
    COneValueEffectDlg(const QString& title, int command, QWidget* parent);

    void OnDefaults() override;

protected:
    bool OnInitDialog() override;
    void OnHScroll(UINT code, UINT pos, QObject* control) override;

private:
    int InitialPosition() const;

    QString m_strTitle;
    CSliderCtrl* m_sliderValue;
    int m_nValue = 0;   // remembered position
};

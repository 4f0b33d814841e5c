/*
 * Three sliders each feed one value. Any move rewrites p1 to p3 from all three positions, with p0
 * fixed at 1, and previews through the base.
 */
#include "viewer/effects/HueSaturationDlg.h"

#include "platform/framework/SliderCtrl.h"
#include "res/StringTable.h"
#include "viewer/ViewerCommands.h"

#include <algorithm>

namespace {

enum : UINT { IDS_HUE_SATURATION_CAPTION = 25020, IDS_HUE = 25021, IDS_SATURATION = 25022, IDS_LIGHTNESS = 25023 };

struct Range {
    int minimum, maximum, initial;
};
// The minimum, maximum and starting position of hue, saturation and lightness, in slider order.
constexpr Range kRanges[3] = {{-180, 180, 0}, {0, 200, 100}, {-100, 100, 0}};

}   // namespace

CHueSaturationDlg::CHueSaturationDlg(QWidget* parent) : CEffectDialog(IDD, parent)
{
    setWindowTitle(LoadStringRes(IDS_HUE_SATURATION_CAPTION));
    m_nEffectCommand = ID_IMAGE_HSL;
    m_sliders[0] = AddSliderRow(IDC_HUE, LoadStringRes(IDS_HUE));
    m_sliders[1] = AddSliderRow(IDC_SATURATION, LoadStringRes(IDS_SATURATION));
    m_sliders[2] = AddSliderRow(IDC_LIGHTNESS, LoadStringRes(IDS_LIGHTNESS));
}

bool CHueSaturationDlg::OnInitDialog()
{
    CEffectDialog::OnInitDialog();
    for (int i = 0; i < 3; ++i) {
        m_sliders[i]->SetRange(kRanges[i].minimum, kRanges[i].maximum);
        m_sliders[i]->SetTicFreq(15);
    }
    m_sliders[0]->SetTic(0);
    OnDefaults();
    // Pushes the members, the preview box among them, into the controls after the sliders were
    // set.
    UpdateData(false);
    return true;
}

void CHueSaturationDlg::OnHScroll(UINT code, UINT pos, QObject* control)
{
    // Compared as object pointers: a scroll message from any other control falls through to the
    // base.
    const auto it = std::find(std::begin(m_sliders), std::end(m_sliders), control);
    if (it != std::end(m_sliders)) {
        const auto i = it - std::begin(m_sliders);
        if (m_sliders[i]->GetPos() != m_nPositions[i]) {
            // All three positions are read, not only the moved one, so p1 to p3 always match the
            // sliders.
            for (int k = 0; k < 3; ++k)
                m_nPositions[k] = m_sliders[k]->GetPos();
            m_params[0] = 1.0f;
            for (int k = 0; k < 3; ++k)
                m_params[k + 1] = static_cast<float>(m_nPositions[k]);
            PreviewChange(static_cast<int>(code));
        }
    }
    CEffectDialog::OnHScroll(code, pos, control);
}

void CHueSaturationDlg::OnDefaults()
{
    // The remembered positions follow the sliders: a slider moved back to where it stood
    // before "默认" is a change from the default and must preview.
    std::fill(m_params, m_params + 6, 0.0f);
    m_params[0] = 1.0f;
    for (int i = 0; i < 3; ++i) {
        m_sliders[i]->SetPos(kRanges[i].initial);
        m_nPositions[i] = kRanges[i].initial;
    }
    // Of the three starting positions only saturation's 100 is non-zero; hue and lightness keep
    // the 0 written above.
    m_params[2] = static_cast<float>(kRanges[1].initial);
}

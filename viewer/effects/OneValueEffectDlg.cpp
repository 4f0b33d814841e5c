/*
 * Runs a one-slider effect dialog whose command, and optionally its title, the caller chooses; p0
 * is ten times the slider position 0..100.
 */
#include "viewer/effects/OneValueEffectDlg.h"

#include "platform/framework/SliderCtrl.h"
#include "res/StringTable.h"
#include "viewer/ViewerCommands.h"

namespace {

enum : UINT { IDS_ONE_VALUE_CAPTION = 25026, IDS_VALUE = 25027 };
constexpr int kTickFrequency = 10;

}   // namespace

COneValueEffectDlg::COneValueEffectDlg(QWidget* parent) : COneValueEffectDlg(QString(), ID_IMAGE_NOISE, parent) {}

COneValueEffectDlg::COneValueEffectDlg(const QString& title, int command, QWidget* parent)
    : CEffectDialog(IDD, parent), m_strTitle(title)
{
    setWindowTitle(LoadStringRes(IDS_ONE_VALUE_CAPTION));
    m_nEffectCommand = command;
    // m_nEffectCommand must be set first because InitialPosition reads it; only threshold and
    // swirl, which start at 50, preview on showing.
    m_bPreviewOnShow = InitialPosition() != 0;
    m_sliderValue = AddSliderRow(IDC_VALUE, LoadStringRes(IDS_VALUE));
}

int COneValueEffectDlg::InitialPosition() const
{
    return m_nEffectCommand == ID_IMAGE_THRESHOLD || m_nEffectCommand == ID_IMAGE_SWIRL ? 50 : 0;
}

bool COneValueEffectDlg::OnInitDialog()
{
    CEffectDialog::OnInitDialog();
    // An empty title, which the noise constructor passes, keeps the caption from the string table.
    if (!m_strTitle.isEmpty())
        setWindowTitle(m_strTitle);
    m_sliderValue->SetRange(0, 100);
    m_sliderValue->SetTicFreq(kTickFrequency);
    m_nValue = InitialPosition();
    m_sliderValue->SetPos(m_nValue);
    // For example, threshold's starting position of 50 gives p0 500.
    m_params[0] = static_cast<float>(m_nValue * 10);
    return true;
}

void COneValueEffectDlg::OnHScroll(UINT code, UINT pos, QObject* control)
{
    if (control == m_sliderValue && m_sliderValue->GetPos() != m_nValue) {
        m_nValue = m_sliderValue->GetPos();
        m_params[0] = static_cast<float>(m_nValue * 10);
        PreviewChange(static_cast<int>(code));
    }
    CEffectDialog::OnHScroll(code, pos, control);
}

void COneValueEffectDlg::OnDefaults()
{
    // Defaults only reset the slider, the remembered position and p0; no preview is requested
    // here.
    m_sliderValue->SetPos(0);
    m_nValue = 0;
    m_params[0] = 0;
}

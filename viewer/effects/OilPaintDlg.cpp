/*
 * Runs the oil paint dialog, where brush size and smoothness each sit on a slider with an edit box
 * beside it. Both paths write the value into p0 or p1 and then ask for a preview. Slider moves
 * arrive in OnHScroll and typed values in OnChangeEdit. Each slider has a remembered position that
 * the other path keeps current, so an event previews only when the value really differs. The edit
 * signals are connected only after OnInitDialog has set the starting values, and OnDefaults
 * previews the minima at once.
 */
#include "viewer/effects/OilPaintDlg.h"

#include "platform/framework/SliderCtrl.h"
#include "res/StringTable.h"
#include "viewer/ViewerCommands.h"

#include <QLineEdit>

namespace {

enum : UINT { IDS_OIL_PAINT_CAPTION = 25028, IDS_BRUSH = 25029, IDS_SMOOTHNESS = 25030 };
// These limits are shared by validation, the slider ranges, and the starting and default values.
constexpr int kBrushMin = 1, kBrushMax = 8;
constexpr int kSmoothMin = 3, kSmoothMax = 255;

QLineEdit* NumberEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    // The object name comes from the control id, which is the id DoDataExchange uses for this
    // edit.
    edit->setObjectName(DlgItemName(id));
    edit->setMaximumWidth(48);
    return edit;
}

}   // namespace

COilPaintDlg::COilPaintDlg(QWidget* parent) : CEffectDialog(IDD, parent)
{
    setWindowTitle(LoadStringRes(IDS_OIL_PAINT_CAPTION));
    m_nEffectCommand = ID_IMAGE_OIL_PAINT;
    // The edits are created before AddSliderRow so that each row can take its own edit.
    m_editBrush = NumberEdit(this, IDC_BRUSH_EDIT);
    m_editSmoothness = NumberEdit(this, IDC_SMOOTHNESS_EDIT);
    m_sliderBrush = AddSliderRow(IDC_BRUSH, LoadStringRes(IDS_BRUSH), m_editBrush);
    m_sliderSmoothness = AddSliderRow(IDC_SMOOTHNESS, LoadStringRes(IDS_SMOOTHNESS), m_editSmoothness);
}

void COilPaintDlg::DoDataExchange(CDataExchange* pDX)
{
    CEffectDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_BRUSH_EDIT, m_nBrushSize);
    DDV_MinMaxInt(pDX, m_nBrushSize, kBrushMin, kBrushMax);
    DDX_Text(pDX, IDC_SMOOTHNESS_EDIT, m_nSmoothness);
    DDV_MinMaxInt(pDX, m_nSmoothness, kSmoothMin, kSmoothMax);
}

bool COilPaintDlg::OnInitDialog()
{
    CEffectDialog::OnInitDialog();
    m_sliderBrush->SetRange(kBrushMin, kBrushMax);
    m_sliderSmoothness->SetRange(kSmoothMin, kSmoothMax);
    m_sliderBrush->SetPos(kBrushMin);
    m_sliderSmoothness->SetPos(kSmoothMin);
    m_nBrushPos = kBrushMin;
    m_nSmoothnessPos = kSmoothMin;
    m_params[0] = kBrushMin;
    m_params[1] = kSmoothMin;
    // Connected after the first exchange, so opening the dialog previews nothing.
    connect(m_editBrush, &QLineEdit::textChanged, this, &COilPaintDlg::OnChangeBrushSize);
    connect(m_editSmoothness, &QLineEdit::textChanged, this, &COilPaintDlg::OnChangeSmoothness);
    return true;
}

void COilPaintDlg::OnHScroll(UINT code, UINT pos, QObject* control)
{
    const bool brush = control == m_sliderBrush;
    if (brush || control == m_sliderSmoothness) {
        CSliderCtrl* slider = brush ? m_sliderBrush : m_sliderSmoothness;
        int& remembered = brush ? m_nBrushPos : m_nSmoothnessPos;
        // Only a real move counts. Both sliders are then read so that p0 and p1 match them. For
        // example, dragging the brush from 1 to 4 gives p0 4, while p1 keeps the current
        // smoothness position.
        if (slider->GetPos() != remembered) {
            m_nBrushPos = m_sliderBrush->GetPos();
            m_nSmoothnessPos = m_sliderSmoothness->GetPos();
            m_params[0] = static_cast<float>(m_nBrushPos);
            m_params[1] = static_cast<float>(m_nSmoothnessPos);
            m_nBrushSize = m_nBrushPos;
            m_nSmoothness = m_nSmoothnessPos;
            // Writes both new positions into the edit boxes.
            UpdateData(false);
            PreviewChange(static_cast<int>(code));
        }
    }
    CEffectDialog::OnHScroll(code, pos, control);
}

void COilPaintDlg::OnChangeBrushSize()
{
    OnChangeEdit(0, m_nBrushSize, m_sliderBrush, m_nBrushPos);
}

void COilPaintDlg::OnChangeSmoothness()
{
    OnChangeEdit(1, m_nSmoothness, m_sliderSmoothness, m_nSmoothnessPos);
}

void COilPaintDlg::OnChangeEdit(int slot, const int& value, CSliderCtrl* slider, int& remembered)
{
    // A value outside its range fails validation here, and then nothing changes.
    if (!UpdateData(true))
        return;
    // `value` refers to the member that UpdateData has just filled, so it holds the typed number;
    // a copy taken before the call would still hold the old one.
    m_params[slot] = static_cast<float>(value);
    slider->SetPos(value);
    // The remembered position follows, or moving the slider back to it would change nothing.
    remembered = value;
    OnParamChanged(SB_THUMBTRACK);
}

void COilPaintDlg::OnDefaults()
{
    m_nBrushSize = kBrushMin;
    m_nSmoothness = kSmoothMin;
    UpdateData(false);
    m_sliderBrush->SetPos(kBrushMin);
    m_sliderSmoothness->SetPos(kSmoothMin);
    m_nBrushPos = kBrushMin;
    m_nSmoothnessPos = kSmoothMin;
    m_params[0] = kBrushMin;
    m_params[1] = kSmoothMin;
    // Unlike a typed change, defaults stamp p5 and call UpdatePreview directly.
    StampChange(5);
    UpdatePreview();
}

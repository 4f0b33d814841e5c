/*
 * Builds the free-rotation dialog and keeps its effect parameters in step with the controls.
 * Dragging the dial, typing an angle, ticking keep-size or changing the fill method or colour each
 * rewrites the slots it affects and asks for a preview. The interpolation slot stays 0 for dial
 * previews and takes the chosen row on typed changes and at OK. OnOK rebuilds every slot from the
 * controls before committing, and an angle of 0 cancels instead. The dial position and p0 are in
 * hundredths, and the edit shows that value divided by 100.
 */
#include "viewer/effects/RotateDlg.h"

#include "controls/FlatSliderCtrl.h"
#include "platform/docking/KitColorButton.h"
#include "res/StringTable.h"
#include "viewer/effects/AngleDial.h"
#include "viewer/ViewerCommands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cstring>

namespace {

enum : UINT {
    IDS_ROTATE_CAPTION = 25410,
    IDS_ROTATE_ANGLE = 25411,
    IDS_ROTATE_KEEP_SIZE = 25412,
    IDS_ROTATE_INTERPOLATION = 25413,
    IDS_ROTATE_OVERFLOW = 25414,
    IDS_ROTATE_BACK_COLOR = 25415,
    IDS_ROTATE_FASTEST = 25416,      // then 高质量, 最高质量
    IDS_ROTATE_USE_COLOUR = 25419,   // then 重叠象素, 重复象素, 镜像象素
    IDS_COLOR_DEFAULT = 61225,
    IDS_COLOR_MORE = 61226,
};

constexpr COLORREF kAutomaticColour = RGB(0, 0, 0);

// Adds a labelled list whose rows come from consecutive string ids starting at firstRow: the three
// interpolation rows are read from 25416 to 25418, and the four fill rows from 25419 to 25422.
QComboBox* AddList(QWidget* dialog, QBoxLayout* layout, int id, UINT label, UINT firstRow, int rows)
{
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(LoadStringRes(label), dialog));
    auto* combo = new QComboBox(dialog);
    combo->setObjectName(DlgItemName(id));
    for (int i = 0; i < rows; ++i)
        combo->addItem(LoadStringRes(firstRow + static_cast<UINT>(i)));
    row->addWidget(combo, 1);
    layout->addLayout(row);
    return combo;
}

} // namespace

CRotateDlg::CRotateDlg(QWidget* parent) : CEffectDialog(IDD, parent)
{
    m_nEffectCommand = ID_IMAGE_ROTATE_FREE;
    setWindowTitle(LoadStringRes(IDS_ROTATE_CAPTION));
    m_wndDial = AddAngleDial(this, Body(), IDC_DIAL, QString());
    QLineEdit* angle = AddNumberEdit(this, Body(), IDC_ANGLE, LoadStringRes(IDS_ROTATE_ANGLE));
    auto* keep = new QCheckBox(LoadStringRes(IDS_ROTATE_KEEP_SIZE), this);
    keep->setObjectName(DlgItemName(IDC_KEEP_SIZE));
    Body()->addWidget(keep);
    m_comboInterpolation = AddList(this, Body(), IDC_INTERPOLATION, IDS_ROTATE_INTERPOLATION, IDS_ROTATE_FASTEST, 3);
    m_comboOverflow = AddList(this, Body(), IDC_OVERFLOW, IDS_ROTATE_OVERFLOW, IDS_ROTATE_USE_COLOUR, 4);
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(new QLabel(LoadStringRes(IDS_ROTATE_BACK_COLOR), this));
    m_wndBackColor = new CKitColorButton(this);
    m_wndBackColor->setObjectName(DlgItemName(IDC_BACK_COLOR));
    colourRow->addWidget(m_wndBackColor);
    colourRow->addStretch(1);
    Body()->addLayout(colourRow);

    connect(angle, &QLineEdit::textChanged, this, &CRotateDlg::OnChangeAngle);
    connect(keep, &QCheckBox::clicked, this, &CRotateDlg::OnKeepSize);
    connect(m_comboInterpolation, &QComboBox::activated, this, &CRotateDlg::OnInterpolationChange);
    connect(m_comboOverflow, &QComboBox::activated, this, &CRotateDlg::OnOverflowChange);
    connect(m_wndBackColor, &CKitColorButton::colorChanged, this, &CRotateDlg::OnBackColor);
}

void CRotateDlg::DoDataExchange(CDataExchange* pDX)
{
    CEffectDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_ANGLE, m_fAngle);
    DDV_MinMaxFloat(pDX, m_fAngle, -kMaxTypedAngle, kMaxTypedAngle);
    DDX_Check(pDX, IDC_KEEP_SIZE, m_bKeepSize);
}

float CRotateDlg::InterpolationValue() const
{
    // Clamping maps a list with no selection (index -1) to row 0. Rows 0, 1 and 2 give the worker
    // 0, 1 and 3.
    return static_cast<float>(kInterpolations[std::clamp(m_comboInterpolation->currentIndex(), 0, 2)]);
}

float CRotateDlg::OverflowValue() const
{
    // Uses the same clamping. Rows 0 to 3 give 0, 3, 4 and 5, so the default row 0, fill with the
    // colour, gives 0.
    return static_cast<float>(kOverflows[std::clamp(m_comboOverflow->currentIndex(), 0, 3)]);
}

float CRotateDlg::BackColorValue() const
{
    // Only the low 24 bits are kept, and a float holds every value up to 0xFFFFFF exactly, so the
    // colour passes through the float slot unchanged.
    return static_cast<float>(m_wndBackColor->GetColor() & 0xFFFFFF);
}

bool CRotateDlg::OnInitDialog()
{
    CEffectDialog::OnInitDialog();
    m_wndBackColor->EnableAutomaticButton(LoadStringRes(IDS_COLOR_DEFAULT, QStringLiteral("Default")), kAutomaticColour);
    m_wndBackColor->EnableOtherButton(LoadStringRes(IDS_COLOR_MORE, QStringLiteral("More...")));
    m_wndBackColor->SetColumnsNumber(10);
    m_wndBackColor->SetColor(kAutomaticColour);
    m_params[4] = 0;
    m_nDialPos = 0;
    // The dial runs in hundredths, the unit of p0. Its ends, -1800 and 1800, show as -18 and 18 in
    // the edit through the 0.01 factor in OnHScroll.
    m_wndDial->SetRange(-1800, 1800);
    m_wndDial->SetPos(0);
    m_wndDial->SetMode(CFlatSliderCtrl::ModeDial);
    m_comboInterpolation->setCurrentIndex(1);
    m_comboOverflow->setCurrentIndex(0);
    // The fill slot matches the selected row 0. Interpolation stays 0 for previews although row 1
    // is selected.
    m_params[2] = OverflowValue();
    m_params[1] = 0;
    return true;
}

void CRotateDlg::OnHScroll(UINT code, UINT /*pos*/, QObject* control)
{
    // Only the dial drives this handler; scrolls from any other control are ignored.
    if (control != m_wndDial)
        return;
    const int pos = m_wndDial->GetPos();
    // UpdateData picks up the check box first, so p3 follows its current state.
    UpdateData(true);
    // A scroll that leaves the position unchanged still rewrites the edit but sends no preview.
    const bool changed = pos != m_nDialPos;
    if (changed) {
        m_params[2] = OverflowValue();
        m_params[1] = 0;   // previews while dragging use the fastest interpolation
        m_nDialPos = pos;
        m_params[3] = m_bKeepSize ? 1.0f : 0.0f;
        m_params[0] = static_cast<float>(pos);
    }
    // The edit follows the dial: position 1250 shows as 12.5.
    m_fAngle = static_cast<float>(pos * 0.01);
    ShowValues();
    if (changed)
        PreviewChange(static_cast<int>(code));
}

void CRotateDlg::OnChangeAngle()
{
    // ShowValues writing the edit fires textChanged, and this guard keeps that echo from coming
    // back in. An entry that fails the range check changes nothing.
    if (IsShowingValues() || !UpdateData(true))
        return;
    // The typed value becomes hundredths truncated toward zero: 12.345 gives 1234, and -0.009
    // gives 0.
    const int b = static_cast<int>(m_fAngle * 100);
    if (b == m_nDialPos)
        return;
    m_wndDial->SetPos(b);
    m_nDialPos = b;
    m_params[2] = OverflowValue();
    // Unlike a dial drag, a typed angle previews with the selected interpolation.
    m_params[1] = InterpolationValue();
    m_params[3] = m_bKeepSize ? 1.0f : 0.0f;
    m_params[0] = static_cast<float>(b);
    OnParamChanged(SB_THUMBTRACK);
}

void CRotateDlg::OnInterpolationChange()
{
    // The chosen interpolation is taken at OK; previews keep the fastest.
    m_params[1] = 0;
}

void CRotateDlg::OnOverflowChange()
{
    const int old = static_cast<int>(m_params[2]);
    m_params[2] = OverflowValue();
    // The colour button is usable only while row 0, fill with the colour, is selected.
    m_wndBackColor->setEnabled(m_comboOverflow->currentIndex() == 0);
    // A preview is asked for only when the worker value really changed and the angle is not 0.
    if (static_cast<int>(m_params[2]) != old && m_params[0] != 0)
        OnParamChanged(SB_THUMBTRACK);
}

void CRotateDlg::OnBackColor()
{
    const int old = static_cast<int>(m_params[4]);
    m_params[4] = BackColorValue();
    // As with the fill method, a preview follows only a real change of the colour at a non-zero
    // angle.
    if (static_cast<int>(m_params[4]) != old && m_params[0] != 0)
        OnParamChanged(SB_THUMBTRACK);
}

void CRotateDlg::OnKeepSize()
{
    // A failed range check on the edit leaves p3 as it was.
    if (!UpdateData(true))
        return;
    m_params[3] = m_bKeepSize ? 1.0f : 0.0f;
    OnParamChanged(SB_THUMBTRACK);
}

void CRotateDlg::OnOK()
{
    UpdateData(true);
    // p0 is taken from the dial, which OnChangeAngle keeps at the typed value.
    m_nDialPos = m_wndDial->GetPos();
    m_params[3] = m_bKeepSize ? 1.0f : 0.0f;
    m_params[0] = static_cast<float>(m_nDialPos);
    m_params[2] = OverflowValue();
    m_params[1] = InterpolationValue();
    // "默认" clears the colour slot although the button keeps its colour: the commit takes
    // the colour shown.
    m_params[4] = BackColorValue();
    // An angle of 0 ends through Cancel, so nothing is applied.
    if (m_nDialPos != 0)
        CEffectDialog::OnOK();
    else
        CEffectDialog::OnCancel();
}

void CRotateDlg::OnDefaults()
{
    // Resetting m_nDialPos with the dial means the next drag or typed value is compared against 0.
    // ShowValues then puts 0 into the edit.
    m_nDialPos = 0;
    m_fAngle = 0;
    m_wndDial->SetPos(0);
    ShowValues();
    std::memset(m_params, 0, sizeof m_params);
}

/*
 * Lays out a size dialog on the base frame: a pixel or percent mode, width and height edits with
 * step buttons, a link drawing, an aspect box, a percent edit and a resample list. It also hides
 * the base's preview box. Typing in an edit runs its handler, which reads all controls, derives
 * the other values from the stored aspect ratio and original size, and writes them back through
 * ShowValues; the handlers skip those writes. OK checks the size range, and whether the kit can
 * make such a picture, before writing p0 to p2 and ending the dialog.
 */
#include "viewer/effects/ImageSizeDlg.h"

#include "platform/kit/PictureSize.h"
#include "res/StringTable.h"
#include "viewer/core/EffectParams.h"
#include "viewer/ViewerCommands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

enum : UINT {
    IDS_SIZE_CAPTION = 25435,
    IDS_SIZE_PIXELS = 25430,
    IDS_SIZE_PERCENT_MODE = 25437,
    IDS_SIZE_KEEP_ASPECT = 25438,
    IDS_SIZE_SCALE = 25439,
    IDS_SIZE_PERCENT_SIGN = 25440,
    IDS_SIZE_RESAMPLE = 25441,
    IDS_SIZE_NEAREST = 25442,   // then Bicubic, Bilinear
    IDS_SIZE_WIDTH = 25445,
    IDS_SIZE_HEIGHT = 25446,
};

constexpr int kMaxSide = 65535;

QLineEdit* MakeSizeEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(DlgItemName(id));
    edit->setMaximumWidth(72);
    return edit;
}

// An up-down pair that steps the number in its buddy edit by one, as a spin button with an
// automatic buddy does; the edit's change notice follows as if typed.
QWidget* MakeSpin(QWidget* parent, int id, QLineEdit* buddy)
{
    auto* spin = new QWidget(parent);
    spin->setObjectName(DlgItemName(id));
    auto* column = new QVBoxLayout(spin);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const auto& [arrow, step] : {std::pair{Qt::UpArrow, 1}, std::pair{Qt::DownArrow, -1}}) {
        auto* button = new QToolButton(spin);
        button->setArrowType(arrow);
        button->setAutoRepeat(true);
        button->setFixedSize(16, 11);
        QObject::connect(button, &QToolButton::clicked, buddy, [buddy, step = step] {
            // The value is clamped to 1..65535. Text that is not a number reads as 0, so the up
            // arrow gives 1. setText then fires the edit's change handler.
            buddy->setText(QString::number(std::clamp(buddy->text().toInt() + step, 1, kMaxSide)));
        });
        column->addWidget(button);
    }
    return spin;
}

QFrame* MakeLinkLine(QWidget* parent, int id, QFrame::Shape shape)
{
    auto* line = new QFrame(parent);
    line->setObjectName(DlgItemName(id));
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

// The chain link shown while width and height keep their ratio.
QPixmap LinkIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1.6));
    // Two rounded squares, 7 pixels tall and overlapping by one row, drawn as two links of a
    // chain.
    p.drawRoundedRect(QRectF(4.5, 1.5, 7, 7), 3, 3);
    p.drawRoundedRect(QRectF(4.5, 7.5, 7, 7), 3, 3);
    return pixmap;
}

} // namespace

CImageSizeDlg::CImageSizeDlg(QWidget* parent) : CEffectDialog(IDD, parent)
{
    m_nEffectCommand = ID_IMAGE_RESIZE;
    setWindowTitle(LoadStringRes(IDS_SIZE_CAPTION));

    auto* pixels = new QRadioButton(LoadStringRes(IDS_SIZE_PIXELS), this);
    pixels->setObjectName(DlgItemName(IDC_PIXELS));
    auto* percentMode = new QRadioButton(LoadStringRes(IDS_SIZE_PERCENT_MODE), this);
    percentMode->setObjectName(DlgItemName(IDC_PERCENT_MODE));
    auto* modes = new QHBoxLayout;
    modes->addWidget(pixels);
    modes->addWidget(percentMode);
    modes->addStretch(1);

    QLineEdit* width = MakeSizeEdit(this, IDC_WIDTH);
    QLineEdit* height = MakeSizeEdit(this, IDC_HEIGHT);
    auto* icon = new QLabel(this);
    icon->setObjectName(DlgItemName(IDC_LINK_ICON));
    icon->setPixmap(LinkIcon());
    auto* size = new QGridLayout;
    size->addWidget(new QLabel(LoadStringRes(IDS_SIZE_WIDTH), this), 0, 0);
    size->addWidget(width, 0, 1);
    size->addWidget(MakeSpin(this, IDC_WIDTH_SPIN, width), 0, 2);
    // The link lines and icon sit between the two rows. Column 3 holds a line in each row, column
    // 4 holds one line spanning all three rows, and the icon fills the middle row of column 5.
    size->addWidget(MakeLinkLine(this, IDC_LINK_TOP, QFrame::HLine), 0, 3);
    size->addWidget(MakeLinkLine(this, IDC_LINK_SIDE, QFrame::VLine), 0, 4, 3, 1);
    size->addWidget(icon, 1, 5);
    size->addWidget(new QLabel(LoadStringRes(IDS_SIZE_HEIGHT), this), 2, 0);
    size->addWidget(height, 2, 1);
    size->addWidget(MakeSpin(this, IDC_HEIGHT_SPIN, height), 2, 2);
    size->addWidget(MakeLinkLine(this, IDC_LINK_BOTTOM, QFrame::HLine), 2, 3);
    // An empty column 6 takes the spare width, so the edits stay narrow.
    size->setColumnStretch(6, 1);

    auto* keep = new QCheckBox(LoadStringRes(IDS_SIZE_KEEP_ASPECT), this);
    keep->setObjectName(DlgItemName(IDC_KEEP_ASPECT));

    auto* scale = new QHBoxLayout;
    scale->addWidget(new QLabel(LoadStringRes(IDS_SIZE_SCALE), this));
    scale->addWidget(MakeSizeEdit(this, IDC_PERCENT));
    scale->addWidget(new QLabel(LoadStringRes(IDS_SIZE_PERCENT_SIGN), this));
    scale->addStretch(1);

    m_comboResample = new QComboBox(this);
    m_comboResample->setObjectName(DlgItemName(IDC_RESAMPLE));
    for (UINT i = 0; i < 3; ++i)
        m_comboResample->addItem(LoadStringRes(IDS_SIZE_NEAREST + i));
    auto* resample = new QHBoxLayout;
    resample->addWidget(new QLabel(LoadStringRes(IDS_SIZE_RESAMPLE), this));
    resample->addWidget(m_comboResample);
    resample->addStretch(1);

    Body()->addLayout(modes);
    Body()->addLayout(size);
    Body()->addWidget(keep);
    Body()->addLayout(scale);
    Body()->addLayout(resample);

    // Nothing previews: the resample runs once after OK.
    if (auto* preview = FindDlgItem<QWidget>(this, IDC_PREVIEW)) {
        preview->hide();
        preview->setEnabled(false);
    }

    connect(pixels, &QRadioButton::clicked, this, &CImageSizeDlg::OnPixelMode);
    connect(percentMode, &QRadioButton::clicked, this, &CImageSizeDlg::OnPercentMode);
    connect(width, &QLineEdit::textChanged, this, &CImageSizeDlg::OnChangeWidth);
    connect(height, &QLineEdit::textChanged, this, &CImageSizeDlg::OnChangeHeight);
    // This edit is found by id because it was made inline and no pointer to it was kept.
    connect(FindDlgItem<QLineEdit>(this, IDC_PERCENT), &QLineEdit::textChanged, this, &CImageSizeDlg::OnChangePercent);
    connect(keep, &QCheckBox::clicked, this, &CImageSizeDlg::OnKeepAspect);
}

void CImageSizeDlg::DoDataExchange(CDataExchange* pDX)
{
    CEffectDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_KEEP_ASPECT, m_bKeepAspect);
    DDX_Text(pDX, IDC_HEIGHT, m_nHeight);
    DDX_Text(pDX, IDC_PERCENT, m_fPercent);
    DDX_Text(pDX, IDC_WIDTH, m_nWidth);
}

bool CImageSizeDlg::OnInitDialog()
{
    CEffectDialog::OnInitDialog();
    // Cleared only after the base wrote the starting size into the edits, so those writes change
    // nothing.
    m_bInitialising = FALSE;
    m_nOrigWidth = m_nWidth;
    m_nOrigHeight = m_nHeight;
    // The view's size fixes the ratio for the dialog's life: 800 x 600 gives 1.3333. A height of 0
    // falls back to 1.
    m_fAspect = m_nHeight > 0 ? static_cast<float>(m_nWidth) / static_cast<float>(m_nHeight) : 1.0f;
    // Row 1, the second resample name, maps to kit mode kResampleModes[1], which is 2.
    m_comboResample->setCurrentIndex(1);
    FindDlgItem<QRadioButton>(this, IDC_PIXELS)->setChecked(true);
    OnPixelMode();
    return true;
}

void CImageSizeDlg::EnableSizeControls(bool pixels)
{
    // The pixel mode enables these and disables the percent edit; the percent mode does the
    // reverse.
    for (int id : {IDC_WIDTH, IDC_HEIGHT, IDC_WIDTH_SPIN, IDC_HEIGHT_SPIN, IDC_KEEP_ASPECT})
        FindDlgItem<QWidget>(this, id)->setEnabled(pixels);
    FindDlgItem<QWidget>(this, IDC_PERCENT)->setEnabled(!pixels);
}

void CImageSizeDlg::OnPixelMode()
{
    EnableSizeControls(true);
}

void CImageSizeDlg::OnPercentMode()
{
    EnableSizeControls(false);
}

// Any typed number is taken here, however large; OK judges the size.
void CImageSizeDlg::OnChangeWidth()
{
    if (!TakesEdits() || !UpdateData(true))
        return;
    // With 800 x 600 at opening and 400 typed, the height is 400 / 1.3333 + 0.5, about 300.5,
    // before SaturatedInt turns it into an int.
    m_nHeight = SaturatedInt(m_nWidth / m_fAspect + 0.5f);
    FollowWidthWithPercent();
    // Height and percentage reach their edits without running their handlers.
    ShowValues();
}

void CImageSizeDlg::OnChangeHeight()
{
    if (!TakesEdits() || !UpdateData(true))
        return;
    // The reverse case: a height of 300 for 800 x 600 gives 300 x 1.3333 + 0.5, about 400.5.
    m_nWidth = SaturatedInt(m_nHeight * m_fAspect + 0.5f);
    FollowWidthWithPercent();
    ShowValues();
}

// A width of 400 out of 800 gives 5000 hundredths, 50.00 %; 333 gives 4162.5, cut to 41.62 %. With
// the box unticked, the percentage keeps its last value.
void CImageSizeDlg::FollowWidthWithPercent()
{
    // Cut to hundredths of a percent.
    if (m_bKeepAspect && m_nOrigWidth > 0)
        m_fPercent = static_cast<float>(std::trunc(double(m_nWidth) / m_nOrigWidth * 10000) * 0.01);
}

void CImageSizeDlg::OnChangePercent()
{
    if (!TakesEdits() || !UpdateData(true))
        return;
    // Both sides follow the percentage of the original size, with no aspect ratio involved: 50 %
    // of 800 x 600 gives 400 x 300.
    m_nWidth = SaturatedInt(m_nOrigWidth * m_fPercent * 0.01);
    m_nHeight = SaturatedInt(m_fPercent * m_nOrigHeight * 0.01);
    ShowValues();
}

void CImageSizeDlg::OnKeepAspect()
{
    // Runs on every click, so the box's new state reaches m_bKeepAspect first.
    if (!UpdateData(true))
        return;
    for (int id : {IDC_LINK_ICON, IDC_LINK_TOP, IDC_LINK_SIDE, IDC_LINK_BOTTOM})
        FindDlgItem<QWidget>(this, id)->setVisible(m_bKeepAspect);
    if (!m_bKeepAspect)
        return;
    // Ticking the box goes back to the original size and 100 %, where the ratio holds exactly;
    // unticking changes no value.
    m_nWidth = m_nOrigWidth;
    m_nHeight = m_nOrigHeight;
    m_fPercent = 100.0f;
    ShowValues();
}

bool CImageSizeDlg::SizeAccepted()
{
    // A separate exchange of just width and height, so the range checks run only on OK and not
    // while typing.
    CDataExchange dx(this, true);
    DDX_Text(&dx, IDC_WIDTH, m_nWidth);
    DDV_MinMaxInt(&dx, m_nWidth, 1, kMaxSide);
    DDX_Text(&dx, IDC_HEIGHT, m_nHeight);
    DDV_MinMaxInt(&dx, m_nHeight, 1, kMaxSide);
    if (dx.Active()) {
        // The resample makes a true-colour picture; the deepest the kit makes.
        const std::string error = PictureSizeError(static_cast<DWORD>(m_nWidth), static_cast<DWORD>(m_nHeight), 24);
        // A non-empty message refuses the size; an empty one means the kit can make it.
        if (!error.empty())
            dx.Fail(QString::fromStdString(error));
    }
    return !dx.Failed();
}

void CImageSizeDlg::OnOK()
{
    // UpdateData takes every control first, then the size is checked; either refusal keeps the
    // dialog open.
    if (!UpdateData(true) || !SizeAccepted())
        return;
    m_params[0] = static_cast<float>(m_nWidth);
    m_params[1] = static_cast<float>(m_nHeight);
    // A current index of -1, meaning no row is chosen, is clamped to row 0.
    m_params[2] = static_cast<float>(kResampleModes[std::clamp(m_comboResample->currentIndex(), 0, 2)]);
    CEffectDialog::OnOK();
}

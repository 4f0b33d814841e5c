/*
 * Builds the watermark page: a text group with colour, font, corner buttons and offsets; a shadow
 * group; a background group with opacity; an image-mark group; and a preview drawn where a hidden
 * placeholder widget sits. The settings live in the shared g_watermarkSettings. Each handler
 * writes its change there and repaints the preview, while the page keeps its own copies of the
 * offsets, text and mark file for exchange with the controls. UpdateData(true) reads the controls
 * into those copies and UpdateData(false) writes them back, with m_bWriting telling change
 * handlers to ignore the echoes. Dragging the text or the mark inside the preview edits its
 * offsets directly. Next saves the settings and copies them into the page's own job.
 */
#include "batch/wizard/WatermarkPage.h"

#include "batch/WatermarkJob.h"
#include "batch/WatermarkSettings.h"
#include "batch/wizard/BatchWizardSheet.h"
#include "controls/ColorPickButton.h"
#include "controls/HoverButton.h"
#include "imaging/ImageFormats.h"
#include "platform/framework/DataExchange.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/GdiColor.h"
#include "platform/gdi/PaintDC.h"
#include "platform/kit/qt/KitDraw.h"
#include "res/FrameResources.h"
#include "res/StringTable.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// String ids of this page's check boxes and labels, loaded through LoadStringRes.
enum : UINT {
    IDS_WATERMARK_CAPTION = 10700,
    IDS_TEXT = 10701,
    IDS_OFFSET_X = 10702,
    IDS_OFFSET_Y = 10703,
    IDS_WATERMARK_BACK_COLOR = 10704,
    IDS_OPACITY = 10705,
    IDS_SHADOW = 10706,
    IDS_SHADOW_X = 10707,
    IDS_SHADOW_Y = 10708,
    IDS_COLOR = 10709,
    IDS_USE_IMAGE = 10710,
    IDS_FILE_NAME = 10711,
    IDS_SHOW_SAMPLE = 10712,
    IDS_PERCENT = 10713,
};

// Icons of the font button and the corner buttons (top, bottom, left, right).
constexpr int kFontIcon = 158;
constexpr int kTopIcon = 155;
constexpr int kBottomIcon = 151;
constexpr int kLeftIcon = 153;
constexpr int kRightIcon = 154;
// Resource number of the sample picture, and the fixed size in pixels of the preview place.
constexpr int kSamplePicture = 149;
constexpr int kSampleWidth = 317;
constexpr int kSampleHeight = 396;
// Bounds of the text and image offset spins (plus or minus kTextRange) and of the shadow spins
// (plus or minus 200).
constexpr int kTextRange = 31073;
constexpr int kShadowRange = 200;

QString Percent(int value)
{
    // The IDS_PERCENT text with its lowest-numbered place marker replaced by the value.
    return LoadStringRes(IDS_PERCENT).arg(value);
}

QSlider* OpacitySlider(QWidget* page)
{
    // Both opacity sliders run from 0 to 100 with a tick every 5; their value reaches the settings
    // as a BYTE.
    auto* slider = new QSlider(Qt::Horizontal, page);
    slider->setRange(0, 100);
    slider->setTickInterval(5);
    slider->setTickPosition(QSlider::TicksBelow);
    return slider;
}

} // namespace

CWatermarkPage::CWatermarkPage(QWidget* parent)
    : CBatchWizardPage(IDD, IDS_WATERMARK_CAPTION, parent), m_pJob(new CWatermarkJob)
{
    // A label gets an object name only when an id is given, so that EnableItems can find the
    // labels that are enabled with their group.
    auto label = [this](UINT text, int id = 0) {
        auto* l = new QLabel(LoadStringRes(text), this);
        return id ? Named(l, id) : l;
    };
    m_chkText = Named(new QCheckBox(LoadStringRes(IDS_TEXT), this), IDC_HAS_TEXT);
    m_editText = Named(new QPlainTextEdit(this), IDC_TEXT);
    m_editText->setFixedHeight(52);
    m_btnTextColor = Named(new CColorPickButton(this, IDC_TEXT_COLOR), IDC_TEXT_COLOR);
    m_btnTextColor->setText(QStringLiteral("C"));
    m_btnFont = Named(new CHoverButton(this), IDC_FONT);
    // Four corner buttons per group, in the order top, bottom, left, right; OnPosition walks these
    // arrays to set their checks.
    m_btnTextPos = {PositionButton(IDC_TEXT_TOP, kTopIcon), PositionButton(IDC_TEXT_BOTTOM, kBottomIcon),
                    PositionButton(IDC_TEXT_LEFT, kLeftIcon), PositionButton(IDC_TEXT_RIGHT, kRightIcon)};
    QSpinBox* textX = CreateSpinEdit(this, IDC_TEXT_X_SPIN, IDC_TEXT_X, -kTextRange, kTextRange);
    QSpinBox* textY = CreateSpinEdit(this, IDC_TEXT_Y_SPIN, IDC_TEXT_Y, -kTextRange, kTextRange);
    m_chkBackground = Named(new QCheckBox(LoadStringRes(IDS_WATERMARK_BACK_COLOR), this), IDC_HAS_BACKGROUND);
    m_sliderOpacity = Named(OpacitySlider(this), IDC_OPACITY);
    m_lblOpacity = Named(new QLabel(this), IDC_OPACITY_TEXT);
    m_btnBackColor = Named(new CColorPickButton(this, IDC_BACK_COLOR), IDC_BACK_COLOR);
    m_chkShadow = Named(new QCheckBox(LoadStringRes(IDS_SHADOW), this), IDC_HAS_SHADOW);
    QSpinBox* shadowX = CreateSpinEdit(this, IDC_SHADOW_X_SPIN, IDC_SHADOW_X, -kShadowRange, kShadowRange);
    QSpinBox* shadowY = CreateSpinEdit(this, IDC_SHADOW_Y_SPIN, IDC_SHADOW_Y, -kShadowRange, kShadowRange);
    m_btnShadowColor = Named(new CColorPickButton(this, IDC_SHADOW_COLOR), IDC_SHADOW_COLOR);
    m_chkImage = Named(new QCheckBox(LoadStringRes(IDS_USE_IMAGE), this), IDC_HAS_IMAGE);
    m_editMark = Named(new QLineEdit(this), IDC_MARK_FILE);
    m_btnBrowse = Named(new CHoverButton(this), IDC_BROWSE_MARK);
    m_btnBrowse->setText(QStringLiteral("..."));
    m_sliderImageOpacity = Named(OpacitySlider(this), IDC_IMAGE_OPACITY);
    m_lblImageOpacity = Named(new QLabel(this), IDC_IMAGE_OPACITY_TEXT);
    m_btnImagePos = {PositionButton(IDC_IMAGE_TOP, kTopIcon), PositionButton(IDC_IMAGE_BOTTOM, kBottomIcon),
                     PositionButton(IDC_IMAGE_LEFT, kLeftIcon), PositionButton(IDC_IMAGE_RIGHT, kRightIcon)};
    QSpinBox* imageX = CreateSpinEdit(this, IDC_IMAGE_X_SPIN, IDC_IMAGE_X, -kTextRange, kTextRange);
    QSpinBox* imageY = CreateSpinEdit(this, IDC_IMAGE_Y_SPIN, IDC_IMAGE_Y, -kTextRange, kTextRange);
    // The preview's place: hidden, but it keeps its room in the layout.
    m_wndPreviewPlace = Named(new QWidget(this), IDC_PREVIEW);
    // Fixed at the sample size; PreviewRect takes this widget's geometry as the area the page
    // paints.
    m_wndPreviewPlace->setFixedSize(kSampleWidth, kSampleHeight);
    QSizePolicy keep = m_wndPreviewPlace->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_wndPreviewPlace->setSizePolicy(keep);
    m_wndPreviewPlace->hide();
    m_chkShowSample = Named(new QCheckBox(LoadStringRes(IDS_SHOW_SAMPLE), this), IDC_SHOW_SAMPLE);
    for (QWidget* w : std::initializer_list<QWidget*>{m_btnTextColor, m_btnBackColor, m_btnShadowColor})
        w->setFixedSize(36, 22);

    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(m_chkText, row++, 0, 1, 6);
    grid->addWidget(m_editText, row++, 0, 1, 6);
    auto* textTools = new QHBoxLayout;
    textTools->addWidget(m_btnTextColor);
    textTools->addWidget(m_btnFont);
    textTools->addSpacing(12);
    for (CHoverButton* b : m_btnTextPos)
        textTools->addWidget(b);
    textTools->addStretch();
    grid->addLayout(textTools, row++, 0, 1, 6);
    grid->addWidget(label(IDS_OFFSET_X), row, 0);
    grid->addWidget(textX, row, 1);
    grid->addWidget(label(IDS_OFFSET_Y), row, 2);
    grid->addWidget(textY, row++, 3);
    grid->addWidget(m_chkShadow, row++, 0, 1, 6);
    grid->addWidget(label(IDS_SHADOW_X, IDC_SHADOW_X_LABEL), row, 0);
    grid->addWidget(shadowX, row, 1);
    grid->addWidget(label(IDS_SHADOW_Y, IDC_SHADOW_Y_LABEL), row, 2);
    grid->addWidget(shadowY, row, 3);
    grid->addWidget(label(IDS_COLOR, IDC_SHADOW_COLOR_LABEL), row, 4);
    grid->addWidget(m_btnShadowColor, row++, 5);
    grid->addWidget(m_chkBackground, row, 0, 1, 2);
    grid->addWidget(m_btnBackColor, row++, 2);
    grid->addWidget(label(IDS_OPACITY, IDC_OPACITY_LABEL), row, 0);
    grid->addWidget(m_sliderOpacity, row, 1, 1, 4);
    grid->addWidget(m_lblOpacity, row++, 5);
    grid->addWidget(m_chkImage, row++, 0, 1, 6);
    grid->addWidget(label(IDS_FILE_NAME, IDC_MARK_FILE_LABEL), row, 0);
    grid->addWidget(m_editMark, row, 1, 1, 4);
    grid->addWidget(m_btnBrowse, row++, 5);
    grid->addWidget(label(IDS_OPACITY, IDC_IMAGE_OPACITY_LABEL), row, 0);
    grid->addWidget(m_sliderImageOpacity, row, 1, 1, 4);
    grid->addWidget(m_lblImageOpacity, row++, 5);
    auto* imageTools = new QHBoxLayout;
    for (CHoverButton* b : m_btnImagePos)
        imageTools->addWidget(b);
    imageTools->addStretch();
    grid->addLayout(imageTools, row++, 0, 1, 6);
    grid->addWidget(label(IDS_OFFSET_X, IDC_IMAGE_X_LABEL), row, 0);
    grid->addWidget(imageX, row, 1);
    grid->addWidget(label(IDS_OFFSET_Y, IDC_IMAGE_Y_LABEL), row, 2);
    grid->addWidget(imageY, row++, 3);
    grid->setRowStretch(row, 1);

    auto* left = new QVBoxLayout;
    left->addWidget(m_wndPreviewPlace);
    left->addWidget(m_chkShowSample);
    left->addStretch();
    auto* columns = new QHBoxLayout(this);
    columns->addLayout(left);
    columns->addLayout(grid, 1);

    connect(m_chkText, &QCheckBox::clicked, this, &CWatermarkPage::OnHasText);
    connect(m_editText, &QPlainTextEdit::textChanged, this, &CWatermarkPage::OnTextChange);
    connect(m_chkShadow, &QCheckBox::clicked, this, &CWatermarkPage::OnHasShadow);
    connect(m_chkBackground, &QCheckBox::clicked, this, &CWatermarkPage::OnHasBackground);
    connect(m_chkImage, &QCheckBox::clicked, this, &CWatermarkPage::OnHasImage);
    connect(m_chkShowSample, &QCheckBox::clicked, this, &CWatermarkPage::OnShowSample);
    connect(m_btnFont, &QAbstractButton::clicked, this, &CWatermarkPage::OnFont);
    connect(m_btnBrowse, &QAbstractButton::clicked, this, &CWatermarkPage::OnBrowseMark);
    connect(m_sliderOpacity, &QSlider::valueChanged, this, &CWatermarkPage::OnOpacity);
    connect(m_sliderImageOpacity, &QSlider::valueChanged, this, &CWatermarkPage::OnImageOpacity);
    // Each offset spin passes its edit id to OnOffsetChange, which copies only that one value into
    // the settings.
    const std::pair<QSpinBox*, int> offsets[] = {{shadowX, IDC_SHADOW_X}, {shadowY, IDC_SHADOW_Y},
                                                 {textX, IDC_TEXT_X},     {textY, IDC_TEXT_Y},
                                                 {imageX, IDC_IMAGE_X},   {imageY, IDC_IMAGE_Y}};
    for (const auto& [spin, id] : offsets)
        connect(spin, &QSpinBox::valueChanged, this, [this, id = id] { OnOffsetChange(id); });
}

CWatermarkPage::~CWatermarkPage()
{
    delete m_pJob;
}

CHoverButton* CWatermarkPage::PositionButton(int id, int icon)
{
    auto* button = Named(new CHoverButton(this), id);
    // Given the BS_AUTOCHECKBOX style; OnPosition sets its check.
    button->PreSubclassWindow(BS_AUTOCHECKBOX);
    button->SetIcon(icon, CHoverButton::OutNone);
    button->setFixedSize(24, 24);
    // Every click goes to OnPosition with this button's id.
    connect(button, &QAbstractButton::clicked, this, [this, id] { OnPosition(id); });
    return button;
}

bool CWatermarkPage::validatePage()
{
    return OnWizardNext();
}

void CWatermarkPage::OnInitDialog()
{
    WatermarkSettings& s = g_watermarkSettings;
    // An empty face name makes the page read the stored settings. If the face is still empty
    // afterwards, the page's own font with lfHeight 22 is used.
    if (FaceName(s.lfFont).isEmpty())
        ReadWatermarkSettings(s);
    if (FaceName(s.lfFont).isEmpty()) {
        s.lfFont = QFontToLogFont(font(), LOGFONT{});
        s.lfFont.lfHeight = 22;
    }

    InitFrameResources();
    QFile sample(QStringLiteral(":/res/png/%1.png").arg(kSamplePicture));
    // If the sample resource cannot be opened, m_imgSample stays invalid and PreviewCanvas paints
    // a white canvas instead.
    if (sample.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = sample.readAll();
        m_imgSample.Decode(reinterpret_cast<const BYTE*>(bytes.constData()), std::size_t(bytes.size()),
                           CXIMAGE_FORMAT_PNG);
    }
    m_chkText->setChecked(s.bHasText);
    // EnableTextGroup runs before the shadow and background checks are set; the two Enable calls
    // below then set those groups from their own flags.
    EnableTextGroup(s.bHasText);
    m_chkImage->setChecked(s.bHasImage);
    m_chkShadow->setChecked(s.bHasShadow);
    m_chkBackground->setChecked(s.bHasBackground);
    EnableImageGroup(s.bHasImage);
    EnableShadowGroup(s.bHasShadow);
    EnableBackgroundGroup(s.bHasBackground);

    // Show sample starts ticked every time. From here on, OnTextChange and OnOffsetChange act on
    // changes; the UpdateData(false) at the end still mutes them through m_bWriting.
    m_bShowSample = 1;
    m_bInitialized = 1;
    m_nShadowOffsetX = s.nShadowOffsetX;
    m_nShadowOffsetY = s.nShadowOffsetY;
    m_nTextPosX = s.nTextPosX;
    m_nTextPosY = s.nTextPosY;
    m_nImagePosX = s.nImagePosX;
    m_nImagePosY = s.nImagePosY;
    m_strText = s.strText;
    m_btnTextColor->SetColor(s.clrText);
    m_btnShadowColor->SetColor(s.clrShadow);
    m_btnBackColor->SetColor(s.clrBack);
    // When a value differs from the slider's current one, setValue fires OnImageOpacity or
    // OnOpacity, which write the same value back to the settings.
    m_sliderImageOpacity->setValue(s.nImageOpacity);
    m_sliderOpacity->setValue(s.nOpacity);
    m_btnFont->SetIcon(kFontIcon, CHoverButton::OutNone);
    m_strMarkFile = s.strImageMark;
    m_lblImageOpacity->setText(Percent(s.nImageOpacity));
    m_lblOpacity->setText(Percent(s.nOpacity));

    // Each call re-stores the alignment it reads and checks its corner button. The vertical call
    // comes second in each group, so its button is the one left checked.
    OnPosition(s.nHorzAlign == WatermarkSettings::AlignFar ? IDC_TEXT_RIGHT : IDC_TEXT_LEFT);
    OnPosition(s.nVertAlign == WatermarkSettings::AlignFar ? IDC_TEXT_BOTTOM : IDC_TEXT_TOP);
    OnPosition(s.nImageHorzAlign == WatermarkSettings::AlignFar ? IDC_IMAGE_RIGHT : IDC_IMAGE_LEFT);
    OnPosition(s.nImageVertAlign == WatermarkSettings::AlignFar ? IDC_IMAGE_BOTTOM : IDC_IMAGE_TOP);
    // Writes the offsets, the mark file, the show-sample check and the text into the controls.
    UpdateData(false);
}

void CWatermarkPage::OnSetActive()
{
    SetWizardButtons(PSWIZB_NEXT);
}

bool CWatermarkPage::OnWizardNext()
{
    // Next always succeeds: the shared settings are saved, then copied into the page's job.
    WriteWatermarkSettings(g_watermarkSettings);
    m_pJob->m_settings = g_watermarkSettings;
    return true;
}

bool CWatermarkPage::UpdateData(bool save)
{
    // The previous m_bWriting is restored at the end, so a nested call keeps the outer call's
    // state.
    const bool wasWriting = m_bWriting;
    m_bWriting = !save;
    CDataExchange dx(this, save);
    DDX_Text(&dx, IDC_MARK_FILE, m_strMarkFile);
    DDX_Text(&dx, IDC_SHADOW_X, m_nShadowOffsetX);
    DDX_Text(&dx, IDC_SHADOW_Y, m_nShadowOffsetY);
    DDX_Text(&dx, IDC_TEXT_X, m_nTextPosX);
    DDX_Text(&dx, IDC_TEXT_Y, m_nTextPosY);
    DDX_Text(&dx, IDC_IMAGE_X, m_nImagePosX);
    DDX_Text(&dx, IDC_IMAGE_Y, m_nImagePosY);
    DDX_Check(&dx, IDC_SHOW_SAMPLE, m_bShowSample);
    if (dx.Active()) {
        // The text edit is rewritten only when it differs, so an unchanged text fires no
        // textChanged.
        if (save)
            m_strText = m_editText->toPlainText();
        else if (m_editText->toPlainText() != m_strText)
            m_editText->setPlainText(m_strText);
    }
    m_bWriting = wasWriting;
    // False when any exchange step failed; callers then leave the settings unchanged.
    return !dx.Failed();
}

void CWatermarkPage::EnableItems(std::initializer_list<int> ids, bool enable)
{
    for (int id : ids) {
        // Ids with no matching control are skipped.
        QWidget* item = FindDlgItem<QWidget>(this, id);
        if (!item)
            continue;
        // An edit inside a spin box goes with its up-down.
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(item->parentWidget()))
            item = spin;
        item->setEnabled(enable);
    }
}

void CWatermarkPage::EnableTextGroup(bool enable)
{
    // The text group includes the shadow and background checks, so turning text off also disables
    // those checks.
    EnableItems({IDC_TEXT_TOP, IDC_TEXT_BOTTOM, IDC_TEXT_LEFT, IDC_TEXT_RIGHT, IDC_FONT, IDC_TEXT_COLOR, IDC_TEXT,
                 IDC_HAS_SHADOW, IDC_HAS_BACKGROUND},
                enable);
    // The shadow and background groups are enabled only when text is on and their own check is
    // ticked.
    EnableShadowGroup(enable && m_chkShadow->isChecked());
    EnableBackgroundGroup(enable && m_chkBackground->isChecked());
}

void CWatermarkPage::EnableShadowGroup(bool enable)
{
    EnableItems({IDC_SHADOW_X_LABEL, IDC_SHADOW_Y_LABEL, IDC_SHADOW_X, IDC_SHADOW_Y, IDC_SHADOW_COLOR_LABEL,
                 IDC_SHADOW_COLOR},
                enable);
}

void CWatermarkPage::EnableBackgroundGroup(bool enable)
{
    EnableItems({IDC_BACK_COLOR, IDC_OPACITY_TEXT, IDC_OPACITY, IDC_OPACITY_LABEL}, enable);
}

void CWatermarkPage::EnableImageGroup(bool enable)
{
    EnableItems({IDC_IMAGE_OPACITY_LABEL, IDC_IMAGE_OPACITY_TEXT, IDC_MARK_FILE, IDC_BROWSE_MARK, IDC_IMAGE_OPACITY,
                 IDC_MARK_FILE_LABEL},
                enable);
}

CRect CWatermarkPage::PreviewRect() const
{
    // The placeholder is hidden but keeps its geometry, which gives the preview area in page
    // coordinates.
    return CRect(m_wndPreviewPlace->geometry());
}

void CWatermarkPage::InvalidatePreview()
{
    // Repaints only the preview area, not the whole page.
    update(PreviewRect().ToQRect());
}

void CWatermarkPage::OnHasText()
{
    g_watermarkSettings.bHasText = m_chkText->isChecked() ? 1 : 0;
    EnableTextGroup(g_watermarkSettings.bHasText);
    // The text reaches the settings only when text is turned on and the exchange succeeds.
    if (g_watermarkSettings.bHasText && UpdateData(true))
        g_watermarkSettings.strText = m_strText;
    InvalidatePreview();
}

void CWatermarkPage::OnTextChange()
{
    // Skips changes made before initialization and those caused by UpdateData(false) itself.
    if (!m_bInitialized || m_bWriting)
        return;
    if (UpdateData(true))
        g_watermarkSettings.strText = m_strText;
    InvalidatePreview();
}

void CWatermarkPage::OnHasShadow()
{
    g_watermarkSettings.bHasShadow = m_chkShadow->isChecked() ? 1 : 0;
    EnableShadowGroup(g_watermarkSettings.bHasShadow);
    InvalidatePreview();
}

void CWatermarkPage::OnHasBackground()
{
    g_watermarkSettings.bHasBackground = m_chkBackground->isChecked() ? 1 : 0;
    EnableBackgroundGroup(g_watermarkSettings.bHasBackground);
    InvalidatePreview();
}

void CWatermarkPage::OnHasImage()
{
    g_watermarkSettings.bHasImage = m_chkImage->isChecked() ? 1 : 0;
    EnableImageGroup(g_watermarkSettings.bHasImage);
    // Turning the image on reads the controls, the mark file box among them, into the page values;
    // the settings are not changed here.
    if (g_watermarkSettings.bHasImage)
        UpdateData(true);
    InvalidatePreview();
}

void CWatermarkPage::OnColor(int id)
{
    WatermarkSettings& s = g_watermarkSettings;
    // The id comes from event(); any id other than the three colour buttons only repaints the
    // preview.
    if (id == IDC_TEXT_COLOR)
        s.clrText = m_btnTextColor->GetColor();
    else if (id == IDC_SHADOW_COLOR)
        s.clrShadow = m_btnShadowColor->GetColor();
    else if (id == IDC_BACK_COLOR)
        s.clrBack = m_btnBackColor->GetColor();
    InvalidatePreview();
}

void CWatermarkPage::OnOffsetChange(int id)
{
    if (!m_bInitialized || m_bWriting)
        return;
    // All offsets are read, but only the one whose spin changed goes into the settings; e.g. a
    // change on IDC_TEXT_X copies m_nTextPosX alone.
    if (UpdateData(true)) {
        WatermarkSettings& s = g_watermarkSettings;
        switch (id) {
        case IDC_SHADOW_X: s.nShadowOffsetX = m_nShadowOffsetX; break;
        case IDC_SHADOW_Y: s.nShadowOffsetY = m_nShadowOffsetY; break;
        case IDC_TEXT_X: s.nTextPosX = m_nTextPosX; break;
        case IDC_TEXT_Y: s.nTextPosY = m_nTextPosY; break;
        case IDC_IMAGE_X: s.nImagePosX = m_nImagePosX; break;
        case IDC_IMAGE_Y: s.nImagePosY = m_nImagePosY; break;
        default: break;
        }
    }
    InvalidatePreview();
}

void CWatermarkPage::OnImageOpacity(int position)
{
    // The slider range of 0 to 100 fits a BYTE.
    g_watermarkSettings.nImageOpacity = static_cast<BYTE>(position);
    m_lblImageOpacity->setText(Percent(position));
    InvalidatePreview();
}

void CWatermarkPage::OnOpacity(int position)
{
    g_watermarkSettings.nOpacity = static_cast<BYTE>(position);
    m_lblOpacity->setText(Percent(position));
    InvalidatePreview();
}

void CWatermarkPage::OnFont()
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, LogFontToQFont(g_watermarkSettings.lfFont), this);
    // A cancelled dialog leaves the font as it was; the preview is repainted either way.
    if (ok)
        g_watermarkSettings.lfFont = QFontToLogFont(chosen, g_watermarkSettings.lfFont);
    InvalidatePreview();
}

void CWatermarkPage::OnBrowseMark()
{
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(ToQtFileDialogFilters(g_szImageFilters[IMAGE_FILTER_OPEN]));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        WatermarkSettings& s = g_watermarkSettings;
        // A new mark file resets both image offsets to 0, in the settings and on the page, and
        // then the controls are rewritten.
        s.strImageMark = m_strMarkFile = dialog.selectedFiles().front();
        s.nImagePosX = s.nImagePosY = m_nImagePosX = m_nImagePosY = 0;
        UpdateData(false);
    }
    InvalidatePreview();
}

void CWatermarkPage::OnShowSample()
{
    // Reads the check into m_bShowSample, which PreviewCanvas uses to choose between the sample
    // and a white canvas.
    UpdateData(true);
    InvalidatePreview();
}

void CWatermarkPage::OnPosition(int id)
{
    WatermarkSettings& s = g_watermarkSettings;
    // Top and bottom set the vertical alignment, left and right the horizontal one; an unknown id
    // returns without touching the buttons or the preview.
    switch (id) {
    case IDC_TEXT_TOP: s.nVertAlign = WatermarkSettings::AlignNear; break;
    case IDC_TEXT_BOTTOM: s.nVertAlign = WatermarkSettings::AlignFar; break;
    case IDC_TEXT_LEFT: s.nHorzAlign = WatermarkSettings::AlignNear; break;
    case IDC_TEXT_RIGHT: s.nHorzAlign = WatermarkSettings::AlignFar; break;
    case IDC_IMAGE_TOP: s.nImageVertAlign = WatermarkSettings::AlignNear; break;
    case IDC_IMAGE_BOTTOM: s.nImageVertAlign = WatermarkSettings::AlignFar; break;
    case IDC_IMAGE_LEFT: s.nImageHorzAlign = WatermarkSettings::AlignNear; break;
    case IDC_IMAGE_RIGHT: s.nImageHorzAlign = WatermarkSettings::AlignFar; break;
    default: return;
    }
    // Ids up to IDC_TEXT_RIGHT select the text buttons, the rest the image buttons. Only the
    // button whose name matches the id is checked, so a group shows one checked corner even though
    // it holds both a vertical and a horizontal choice.
    const bool text = id <= IDC_TEXT_RIGHT;
    for (CHoverButton* button : text ? m_btnTextPos : m_btnImagePos)
        button->SetCheck(button->objectName() == DlgItemName(id) ? 1 : 0);
    InvalidatePreview();
}

bool CWatermarkPage::event(QEvent* e)
{
    if (e->type() == CWndMessageEvent::Type()) {
        auto* m = static_cast<CWndMessageEvent*>(e);
        // Any WM_COMMAND that reaches the page goes to OnColor, with the low word of wParam as
        // control id, and counts as handled.
        if (m->message == WM_COMMAND) {
            OnColor(LOWORD(m->wParam));
            return true;
        }
    }
    return CBatchWizardPage::event(e);
}

CImageEx CWatermarkPage::PreviewCanvas() const
{
    const CRect rect = PreviewRect();
    CImageEx canvas;
    // The sample is used when it is shown and decoded. Otherwise a 24-bit canvas the size of the
    // preview, at least 1 by 1, is filled with 0xFF bytes, which is white.
    if (m_bShowSample && m_imgSample.IsValid()) {
        canvas.Copy(m_imgSample);
    } else if (canvas.Create(static_cast<DWORD>(std::max<LONG>(rect.Width(), 1)),
                             static_cast<DWORD>(std::max<LONG>(rect.Height(), 1)), 24)) {
        for (DWORD y = 0; y < canvas.GetHeight(); ++y)
            std::fill_n(canvas.GetBits(y), canvas.GetEffWidth(), BYTE(0xFF));
    }
    // The copy of the settings carries the page's text, so the preview shows m_strText even while
    // the shared text is not updated.
    WatermarkSettings settings = g_watermarkSettings;
    settings.strText = m_strText;
    const WatermarkPlacement placement{static_cast<int>(canvas.GetWidth()), static_cast<int>(canvas.GetHeight()),
                                       static_cast<int>(rect.Width()), static_cast<int>(rect.Height()), 0};
    DrawWatermark(settings, &canvas, nullptr, placement);
    return canvas;
}

void CWatermarkPage::paintEvent(QPaintEvent* e)
{
    CPaintDC dc(this, e->region());
    CRect frame = PreviewRect();
    // The frame lies one pixel outside the preview and is drawn in the button shadow and highlight
    // system colours.
    frame.InflateRect(1, 1);
    dc.Draw3dRect(&frame, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    // The canvas is rebuilt and the watermark drawn on it again on every paint.
    const CImageEx canvas = PreviewCanvas();
    if (canvas.IsValid()) {
        const CRect rect = PreviewRect();
        dc.DrawImage(&rect, MakeBitmap(canvas));
    }
}

CRect CWatermarkPage::PlacedBox(SIZE size, int horzAlign, int vertAlign, int offsetX, int offsetY) const
{
    const CRect rect = PreviewRect();
    // Far alignment measures from the right or bottom edge. E.g. with preview right 327, offset 5
    // and width 100, left is 222; with near alignment and preview left 10, left is 15.
    const LONG left = horzAlign == WatermarkSettings::AlignFar ? rect.right - offsetX - size.cx : rect.left + offsetX;
    const LONG top = vertAlign == WatermarkSettings::AlignFar ? rect.bottom - offsetY - size.cy : rect.top + offsetY;
    return CRect(CPoint(left, top), CSize(size));
}

void CWatermarkPage::OnLButtonDown(CPoint point)
{
    // Presses outside the preview never start a drag.
    if (!PreviewRect().PtInRect(point))
        return;
    const WatermarkSettings& s = g_watermarkSettings;
    m_nDragMode = DragNone;
    // The text box is tested first, so where the text and the mark overlap, the text is dragged.
    if (s.bHasText && !s.strText.isEmpty()) {
        const SIZE size = MeasureWatermarkText(s, nullptr);
        if (PlacedBox(size, s.nHorzAlign, s.nVertAlign, s.nTextPosX, s.nTextPosY).PtInRect(point))
            m_nDragMode = DragText;
    }
    if (m_nDragMode == DragNone && s.bHasImage && !s.strImageMark.isEmpty()) {
        CImageEx mark;
        // The mark file is loaded on each press to get its size; if it cannot be loaded, the mark
        // cannot be dragged.
        if (mark.LoadByExtension(s.strImageMark) && mark.IsValid()) {
            const SIZE size{static_cast<LONG>(mark.GetWidth()), static_cast<LONG>(mark.GetHeight())};
            if (PlacedBox(size, s.nImageHorzAlign, s.nImageVertAlign, s.nImagePosX, s.nImagePosY).PtInRect(point))
                m_nDragMode = DragMark;
        }
    }
    if (m_nDragMode != DragNone)
        m_ptLast = point;
}

void CWatermarkPage::OnMouseMove(CPoint point)
{
    // Moves outside the preview are ignored and leave m_ptLast unchanged, so the first move back
    // inside applies the whole distance since the last inside point.
    if (m_nDragMode == DragNone || !PreviewRect().PtInRect(point))
        return;
    setCursor(Qt::SizeAllCursor);
    WatermarkSettings& s = g_watermarkSettings;
    const bool text = m_nDragMode == DragText;
    const int horz = text ? s.nHorzAlign : s.nImageHorzAlign;
    const int vert = text ? s.nVertAlign : s.nImageVertAlign;
    int& x = text ? s.nTextPosX : s.nImagePosX;
    int& y = text ? s.nTextPosY : s.nImagePosY;
    const int dx = point.x - m_ptLast.x;
    const int dy = point.y - m_ptLast.y;
    // A far-aligned offset counts from the far edge, so its delta is negated; e.g. with right
    // alignment, a move 4 pixels right lowers the offset by 4, and the box still moves right.
    x += horz == WatermarkSettings::AlignFar ? -dx : dx;
    y += vert == WatermarkSettings::AlignFar ? -dy : dy;
    (text ? m_nTextPosX : m_nImagePosX) = x;
    (text ? m_nTextPosY : m_nImagePosY) = y;
    // The shared settings and the page values are set alike. UpdateData(false) then shows them in
    // the spins, and m_bWriting keeps OnOffsetChange from reacting.
    UpdateData(false);
    m_ptLast = point;
    InvalidatePreview();
}

void CWatermarkPage::OnLButtonUp()
{
    // The cursor is changed only during a drag, so it is restored only then.
    if (m_nDragMode != DragNone)
        unsetCursor();
    m_nDragMode = DragNone;
}

void CWatermarkPage::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        OnLButtonDown(CPoint(e->position().toPoint()));
}

void CWatermarkPage::mouseMoveEvent(QMouseEvent* e)
{
    // Unless mouse tracking is on, Qt sends move events only while a button is held; OnMouseMove
    // returns unless a drag is active.
    OnMouseMove(CPoint(e->position().toPoint()));
}

void CWatermarkPage::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        OnLButtonUp();
}

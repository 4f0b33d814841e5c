/*
 * Builds the output-format page: a format list filled from the codec table, a resampling list from
 * g_resampleChoices, and resize, padding-colour and by-side controls. OnInitDialog fills the
 * format list and restores the page values from the profile; WriteControls shows those values, and
 * the Enable helpers gate the size controls on the resize check. The check-box handlers keep the
 * page values in step with the controls as they are clicked. On Next, UpdateData reads and
 * range-checks the boxes. The values then go to the profile and, when the sheet has a job, into
 * that job along with the shared save options.
 */
#include "batch/wizard/FormatSizePage.h"

#include "batch/BatchJob.h"
#include "batch/wizard/BatchWizardResource.h"
#include "batch/wizard/BatchWizardSheet.h"
#include "controls/ColorPickButton.h"
#include "imaging/ImageSaveOptions.h"
#include "imaging/dialogs/GifOptionsDlg.h"
#include "imaging/dialogs/JpegOptionsDlg.h"
#include "imaging/dialogs/PngOptionsDlg.h"
#include "imaging/dialogs/TiffOptionsDlg.h"
#include "platform/framework/core/Profile.h"
#include "platform/kit/codecs/ImageFormatTable.h"
#include "res/StringTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The list order is the stored "algorithm" index. Rows 1 and 2 both give kResampleBilinear, so
// they differ on the page and in the profile but send the same method to the job.
const ResampleChoice g_resampleChoices[kResampleChoiceCount] = {
    {"Nearest Neighbour", kResampleNearest},      {"Bilinear (pixel corner)", kResampleBilinear},
    {"Bilinear 2 (pixel center)", kResampleBilinear}, {"Bicubic (hard)", kResampleBicubic},
    {"Bicubic 2 (soft)", kResampleBicubicSoft},   {"BSpline (blur)", kResampleBSpline},
    {"Lanzcos (sharp)", kResampleLanczos},        {"Hermite", kResampleHermite},
};

namespace {

// Profile section of the resampling choice only; every other page value lives in
// kConversionSection.
const QString kImageSection = QStringLiteral("Image Options");
// Upper bound of the width and height boxes; UpdateData also refuses values below 1.
constexpr int kMaxBoxSide = 30000;

// A profile integer read back as the signed value it was written as.
int ProfileInt(const QString& section, const char* entry, int fallback)
{
    return static_cast<int>(GetProfileInt(section, QString::fromLatin1(entry), fallback));
}

using RunDialog = void (*)(QWidget* parent);

// One instance per options dialog, so each dialog can sit behind the same plain function pointer;
// the modal result is not used.
template <class Dialog>
void Run(QWidget* parent)
{
    Dialog(parent).DoModal();
}

// The dialog of a format's save options; null when it has none.
RunDialog OptionsDialogOf(DWORD format)
{
    // Only JPEG, GIF, PNG and TIFF have an options dialog; any other format id yields null, which
    // disables the Options button.
    switch (format) {
    case CXIMAGE_FORMAT_JPG:
        return Run<CJpegOptionsDlg>;
    case CXIMAGE_FORMAT_GIF:
        return Run<CGifOptionsDlg>;
    case CXIMAGE_FORMAT_PNG:
        return Run<CPngOptionsDlg>;
    case CXIMAGE_FORMAT_TIF:
        return Run<CTiffOptionsDlg>;
    default:
        return nullptr;
    }
}

} // namespace

// Builds the controls and the layout only; the values are loaded later in OnInitDialog. Each
// control is named with its resource id.
CFormatSizePage::CFormatSizePage(QWidget* parent) : CBatchWizardPage(IDD_FORMAT_SIZE, IDS_FORMAT_SIZE_CAPTION, parent)
{
    m_wndFormat = Named(new QComboBox(this), IDC_FORMAT);
    m_btnOptions = Named(new QPushButton(LoadStringRes(IDS_FORMAT_OPTIONS), this), IDC_FORMAT_OPTIONS);
    m_wndResample = Named(new QComboBox(this), IDC_RESAMPLE);
    // The combo rows follow g_resampleChoices one to one, so a combo index is also an index into
    // that table.
    for (const ResampleChoice& choice : g_resampleChoices)
        m_wndResample->addItem(QString::fromLatin1(choice.text));
    m_chkResize = Named(new QCheckBox(LoadStringRes(IDS_RESIZE), this), IDC_RESIZE);
    m_lblWidth = Named(new QLabel(LoadStringRes(IDS_WIDTH_LABEL), this), IDC_WIDTH_LABEL);
    m_lblHeight = Named(new QLabel(LoadStringRes(IDS_HEIGHT_LABEL), this), IDC_HEIGHT_LABEL);
    m_editWidth = Named(new QLineEdit(this), IDC_WIDTH);
    m_editHeight = Named(new QLineEdit(this), IDC_HEIGHT);
    m_chkUseBackColor = Named(new QCheckBox(LoadStringRes(IDS_USE_BACK_COLOR), this), IDC_USE_BACK_COLOR);
    m_btnColor = Named(new CColorPickButton(this, IDC_PAD_COLOR), IDC_PAD_COLOR);
    m_btnColor->setFixedSize(40, 22);
    m_chkByWidth = Named(new QCheckBox(LoadStringRes(IDS_BY_WIDTH), this), IDC_BY_WIDTH);
    m_chkByHeight = Named(new QCheckBox(LoadStringRes(IDS_BY_HEIGHT), this), IDC_BY_HEIGHT);
    m_chkKeepAspect = Named(new QCheckBox(LoadStringRes(IDS_KEEP_ASPECT), this), IDC_KEEP_ASPECT);
    // The keep-aspect check is laid out and enabled with the size controls, but it is never shown.
    m_chkKeepAspect->hide();

    auto* grid = new QGridLayout;
    auto* formatLabel = new QLabel(LoadStringRes(IDS_FORMAT_LABEL), this);
    formatLabel->setBuddy(m_wndFormat);
    grid->addWidget(formatLabel, 0, 0);
    grid->addWidget(m_wndFormat, 0, 1, 1, 2);
    grid->addWidget(m_btnOptions, 0, 3);
    grid->addWidget(new QLabel(LoadStringRes(IDS_RESAMPLE_LABEL), this), 1, 0);
    grid->addWidget(m_wndResample, 1, 1, 1, 2);
    grid->addWidget(m_chkResize, 2, 0, 1, 4);
    m_lblWidth->setBuddy(m_editWidth);
    m_lblHeight->setBuddy(m_editHeight);
    grid->addWidget(m_lblWidth, 3, 0);
    grid->addWidget(m_editWidth, 3, 1);
    grid->addWidget(m_lblHeight, 4, 0);
    grid->addWidget(m_editHeight, 4, 1);
    grid->addWidget(m_chkUseBackColor, 5, 0, 1, 2);
    grid->addWidget(m_btnColor, 5, 2);
    grid->addWidget(m_chkByWidth, 6, 0, 1, 4);
    grid->addWidget(m_chkByHeight, 7, 0, 1, 4);
    grid->addWidget(m_chkKeepAspect, 8, 0, 1, 4);
    grid->setColumnStretch(2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();

    // The check boxes use clicked, which fires on user clicks but not on setChecked, so
    // WriteControls does not re-run these handlers.
    connect(m_wndFormat, &QComboBox::currentIndexChanged, this, &CFormatSizePage::OnFormatChange);
    connect(m_btnOptions, &QPushButton::clicked, this, &CFormatSizePage::OnFormatOptions);
    connect(m_chkResize, &QCheckBox::clicked, this, &CFormatSizePage::OnResize);
    connect(m_chkUseBackColor, &QCheckBox::clicked, this, &CFormatSizePage::OnUseBackColor);
    connect(m_chkByWidth, &QCheckBox::clicked, this, &CFormatSizePage::OnByWidth);
    connect(m_chkByHeight, &QCheckBox::clicked, this, &CFormatSizePage::OnByHeight);
}

bool CFormatSizePage::validatePage()
{
    return OnWizardNext();
}

void CFormatSizePage::OnInitDialog()
{
    LoadSaveGifOptions(false);
    LoadSaveTiffOptions(false);
    LoadSavePngOptions(false);
    LoadSaveJpegOptions(false);

    // Stays disabled until OnFormatChange, called at the end, decides from the chosen format.
    m_btnOptions->setEnabled(false);
    // Signals are blocked while the list is rebuilt, so OnFormatChange does not run once per added
    // row. Each row carries its format id as item data, and CurrentFormat reads that id back.
    m_wndFormat->blockSignals(true);
    m_wndFormat->clear();
    for (const ImageFormatRow& row : ImageFormatRows())
        if (row.conversionName)
            m_wndFormat->addItem(QString::fromLatin1(row.conversionName), static_cast<uint>(row.type));
    m_wndFormat->setCurrentIndex(0);
    m_wndFormat->blockSignals(false);

    // Resize starts off while the profile is read, so the size controls start disabled; the second
    // EnableSizeControls call applies the stored value.
    m_bResize = 0;
    EnableSizeControls();
    // A stored row or method outside the lists keeps the first format and the default method.
    const int format = ProfileInt(kConversionSection, "Format", 0);
    // The stored value is a row of this list (OnWizardNext writes currentIndex), so it is checked
    // against the row count.
    if (format >= 0 && format < m_wndFormat->count())
        m_wndFormat->setCurrentIndex(format);
    m_bResize = ProfileInt(kConversionSection, "Is Thumb", m_bResize);
    m_nWidth = ProfileInt(kConversionSection, "Width", m_nWidth);
    m_nHeight = ProfileInt(kConversionSection, "Height", m_nHeight);
    m_clrBack = static_cast<COLORREF>(ProfileInt(kConversionSection, "Back Color", 0));
    m_bUseBackColor = ProfileInt(kConversionSection, "Is back color", m_bUseBackColor);
    // By Width falls back to 1 rather than to the member's 0, so a first run resizes by width.
    m_bByWidth = ProfileInt(kConversionSection, "By Width", 1);
    m_bByHeight = ProfileInt(kConversionSection, "By Height", m_bByHeight);
    m_nResampleIndex = ProfileInt(kImageSection, "algorithm", 2);
    // Index 2 is the third choice, "Bilinear 2 (pixel center)".
    if (m_nResampleIndex < 0 || m_nResampleIndex >= kResampleChoiceCount)
        m_nResampleIndex = 2;

    // WriteControls sets the checks before EnableSizeControls reads m_bResize. OnFormatChange is
    // called directly because setCurrentIndex emits nothing when the stored row is 0, the row
    // already selected.
    WriteControls();
    EnableSizeControls();
    OnFormatChange();
}

void CFormatSizePage::OnSetActive()
{
    // A wizard that starts on this page offers no Back button.
    SetWizardButtons(IsFirstPage() ? PSWIZB_NEXT : PSWIZB_BACK | PSWIZB_NEXT);
}

bool CFormatSizePage::UpdateData()
{
    // The check boxes and the colour are taken even when a size box is refused below, so a failed
    // Next still updates these values.
    m_bResize = m_chkResize->isChecked() ? 1 : 0;
    m_bUseBackColor = m_chkUseBackColor->isChecked() ? 1 : 0;
    m_bByWidth = m_chkByWidth->isChecked() ? 1 : 0;
    m_bByHeight = m_chkByHeight->isChecked() ? 1 : 0;
    m_nResampleIndex = m_wndResample->currentIndex();
    m_clrBack = m_btnColor->GetColor();
    // The && skips the height exchange whenever the width exchange fails.
    return ExchangeInt(this, m_editWidth, m_nWidth, 1, kMaxBoxSide)
        && ExchangeInt(this, m_editHeight, m_nHeight, 1, kMaxBoxSide);
}

void CFormatSizePage::WriteControls()
{
    m_chkResize->setChecked(m_bResize != 0);
    m_editWidth->setText(QString::number(m_nWidth));
    m_editHeight->setText(QString::number(m_nHeight));
    m_chkUseBackColor->setChecked(m_bUseBackColor != 0);
    m_chkByWidth->setChecked(m_bByWidth != 0);
    m_chkByHeight->setChecked(m_bByHeight != 0);
    // m_nResampleIndex is bounded in OnInitDialog and is otherwise taken from the combo, so it is
    // always a valid row.
    m_wndResample->setCurrentIndex(m_nResampleIndex);
    m_btnColor->SetColor(m_clrBack);
}

void CFormatSizePage::EnableSizeControls()
{
    // The use-back-color check is gated here together with the sizes; the padding controls below
    // depend on both checks.
    const bool on = m_bResize != 0;
    for (QWidget* control : std::initializer_list<QWidget*>{m_lblWidth, m_lblHeight, m_editWidth, m_editHeight,
                                                            m_chkKeepAspect, m_chkUseBackColor})
        control->setEnabled(on);
    EnableBackColorControls();
}

void CFormatSizePage::EnableBackColorControls()
{
    // By-width, by-height and the colour button exclude each other: with back colour on, only the
    // colour button is enabled; with it off, only the by-side checks; without resize, none of the
    // three.
    const bool on = m_bResize != 0;
    m_chkByWidth->setEnabled(on && !m_bUseBackColor);
    m_chkByHeight->setEnabled(on && !m_bUseBackColor);
    m_btnColor->setEnabled(on && m_bUseBackColor);
}

void CFormatSizePage::OnFormatChange()
{
    m_btnOptions->setEnabled(OptionsDialogOf(CurrentFormat()) != nullptr);
}

DWORD CFormatSizePage::CurrentFormat() const
{
    // Item data was stored as uint in OnInitDialog, so toUInt returns the format id; with no row
    // selected it yields 0.
    return m_wndFormat->currentData().toUInt();
}

void CFormatSizePage::OnFormatOptions()
{
    if (const RunDialog run = OptionsDialogOf(CurrentFormat()))
        run(this);
}

void CFormatSizePage::OnResize()
{
    // Both checks are read again, because EnableSizeControls relies on each of them.
    m_bResize = m_chkResize->isChecked() ? 1 : 0;
    m_bUseBackColor = m_chkUseBackColor->isChecked() ? 1 : 0;
    EnableSizeControls();
}

void CFormatSizePage::OnUseBackColor()
{
    // Only the padding controls change; the size boxes stay as OnResize left them.
    m_bResize = m_chkResize->isChecked() ? 1 : 0;
    m_bUseBackColor = m_chkUseBackColor->isChecked() ? 1 : 0;
    EnableBackColorControls();
}

void CFormatSizePage::OnByWidth()
{
    // The two by-side checks act as a radio pair. A click on the ticked one would untick it, so
    // both are set explicitly and exactly one stays ticked.
    m_bByWidth = 1;
    m_bByHeight = 0;
    m_chkByWidth->setChecked(true);
    m_chkByHeight->setChecked(false);
}

void CFormatSizePage::OnByHeight()
{
    m_bByWidth = 0;
    m_bByHeight = 1;
    m_chkByWidth->setChecked(false);
    m_chkByHeight->setChecked(true);
}

bool CFormatSizePage::OnWizardNext()
{
    // A size the exchange refuses keeps the user on the page, so no run starts with a box
    // the page never accepted.
    if (!UpdateData())
        return false;
    // The row index, not the format id, goes to the profile; OnInitDialog reads it back as a row.
    const int format = m_wndFormat->currentIndex();
    WriteProfileInt(kConversionSection, QStringLiteral("Format"), format);
    WriteProfileInt(kConversionSection, QStringLiteral("Is Thumb"), m_bResize);
    WriteProfileInt(kConversionSection, QStringLiteral("Width"), m_nWidth);
    WriteProfileInt(kConversionSection, QStringLiteral("Height"), m_nHeight);
    WriteProfileInt(kConversionSection, QStringLiteral("Back Color"), static_cast<int>(m_clrBack));
    WriteProfileInt(kConversionSection, QStringLiteral("Is back color"), m_bUseBackColor);
    WriteProfileInt(kConversionSection, QStringLiteral("By Width"), m_bByWidth);
    WriteProfileInt(kConversionSection, QStringLiteral("By Height"), m_bByHeight);
    WriteProfileInt(kImageSection, QStringLiteral("algorithm"), m_nResampleIndex);

    // The index is known to be inside the table, since OnInitDialog bounded it and afterwards it
    // comes from the combo.
    m_nResampleMode = g_resampleChoices[m_nResampleIndex].method;
    // The profile is written even without a job; only the job fields depend on SheetJob.
    if (CBatchJob* job = SheetJob()) {
        const ImageFormatRow& row = *FindImageFormatRow(CurrentFormat());
        job->m_nResampleMode = m_nResampleMode;
        // -1 when back colour is off, otherwise the COLORREF value as an int.
        job->m_clrPad = m_bUseBackColor ? static_cast<int>(m_clrBack) : -1;
        job->m_bByWidth = static_cast<BYTE>(m_bByWidth);
        job->m_nFormat = static_cast<int>(row.type);
        // The job's extension is the format row's first extension with a leading dot; e.g. "jpg"
        // becomes ".jpg".
        job->m_strExtension = QLatin1Char('.') + QString::fromLatin1(row.extensions[0]);
        // JPEG quality and the per-format options come from the shared save options, not from this
        // page's controls.
        job->m_nJpegQuality = g_imageSaveOptions.nJpegQuality;
        job->m_bResize = static_cast<BYTE>(m_bResize);
        job->m_nHeight = m_nHeight;
        job->m_nWidth = m_nWidth;
        job->m_nGifOption = g_imageSaveOptions.nGifOption;
        job->m_nJpegOption = g_imageSaveOptions.nJpegOption;
        job->m_nPngOption = g_imageSaveOptions.nPngOption;
        job->m_nTiffOption = g_imageSaveOptions.nTiffOption;
    }
    return true;
}

/*
 * Builds the output page: a folder box with a browse button, an overwrite check with its warning,
 * three naming radios, and prefix and digit boxes with a read-only example name. OnInitDialog
 * restores the page values from the profile and WriteControls shows them. UpdateData reads the
 * values back before a handler or Finish uses them. The naming radios and the overwrite check
 * decide which controls are enabled. Finish checks the prefix, stores the values, makes the folder
 * and hands the filled batch job to RunBatchJob; any failure keeps the user on the page.
 */
#include "batch/wizard/OutputOptionPage.h"

#include "batch/BatchJob.h"
#include "batch/dialogs/BatchProgressDlg.h"
#include "batch/wizard/BatchWizardResource.h"
#include "batch/wizard/BatchWizardSheet.h"
#include "batch/wizard/ExtractPage.h"
#include "batch/wizard/FolderMaker.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/PlainMessageBox.h"
#include "platform/framework/core/Profile.h"
#include "res/StringTable.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The largest digit count for numbered names; both the spin range and the clamp of the stored
// value use it.
constexpr int kMaxDigits = 20;

} // namespace

QString COutputOptionPage::DefaultFolder()
{
    return QDir::homePath() + QStringLiteral("/ConvImages");
}

COutputOptionPage::COutputOptionPage(QWidget* parent) : CBatchWizardPage(IDD_OUTPUT_OPTIONS, IDS_OUTPUT_CAPTION, parent)
{
    m_editFolder = Named(new QLineEdit(this), IDC_OUTPUT_FOLDER);
    m_btnBrowse = Named(new QPushButton(LoadStringRes(IDS_BROWSE_FOLDER), this), IDC_BROWSE_FOLDER);
    m_chkOverwrite = Named(new QCheckBox(LoadStringRes(IDS_OVERWRITE), this), IDC_OVERWRITE);
    m_lblWarning = Named(new QLabel(LoadStringRes(IDS_OVERWRITE_WARNING), this), IDC_OVERWRITE_WARNING);
    m_lblWarning->setWordWrap(true);
    m_radioTitle = Named(new QRadioButton(LoadStringRes(IDS_NAMING_TITLE), this), IDC_NAMING_TITLE);
    m_radioFileName = Named(new QRadioButton(LoadStringRes(IDS_NAMING_FILE_NAME), this), IDC_NAMING_FILE_NAME);
    m_radioNumbered = Named(new QRadioButton(LoadStringRes(IDS_NAMING_NUMBERED), this), IDC_NAMING_NUMBERED);
    // Each radio is ticked by its own handler, as the three are not one automatic group.
    for (QRadioButton* radio : {m_radioTitle, m_radioFileName, m_radioNumbered})
        radio->setAutoExclusive(false);
    m_editPrefix = Named(new QLineEdit(this), IDC_PREFIX);
    m_spinDigits = CreateSpinEdit(this, IDC_DIGITS_SPIN, IDC_DIGITS, 1, kMaxDigits);
    m_editExample = Named(new QLineEdit(this), IDC_EXAMPLE);
    // Shows a sample name only; UpdateExample is the only writer.
    m_editExample->setReadOnly(true);

    auto* folderLabel = new QLabel(LoadStringRes(IDS_OUTPUT_FOLDER_LABEL), this);
    folderLabel->setBuddy(m_editFolder);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folderLabel);
    folderRow->addWidget(m_editFolder, 1);
    folderRow->addWidget(m_btnBrowse);
    auto* numbered = new QGridLayout;
    numbered->setContentsMargins(24, 0, 0, 0);
    auto* prefixLabel = new QLabel(LoadStringRes(IDS_PREFIX_LABEL), this);
    prefixLabel->setBuddy(m_editPrefix);
    auto* digitsLabel = new QLabel(LoadStringRes(IDS_DIGITS_LABEL), this);
    digitsLabel->setBuddy(m_spinDigits);
    numbered->addWidget(prefixLabel, 0, 0);
    numbered->addWidget(m_editPrefix, 0, 1);
    numbered->addWidget(digitsLabel, 1, 0);
    numbered->addWidget(m_spinDigits, 1, 1);
    numbered->addWidget(new QLabel(LoadStringRes(IDS_EXAMPLE_LABEL), this), 2, 0);
    numbered->addWidget(m_editExample, 2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(folderRow);
    layout->addWidget(m_chkOverwrite);
    layout->addWidget(m_lblWarning);
    layout->addWidget(m_radioTitle);
    layout->addWidget(m_radioFileName);
    layout->addWidget(m_radioNumbered);
    layout->addLayout(numbered);
    layout->addStretch();

    connect(m_radioTitle, &QRadioButton::clicked, this, &COutputOptionPage::OnNamingTitle);
    connect(m_radioFileName, &QRadioButton::clicked, this, &COutputOptionPage::OnNamingFileName);
    connect(m_radioNumbered, &QRadioButton::clicked, this, &COutputOptionPage::OnNamingNumbered);
    connect(m_chkOverwrite, &QCheckBox::clicked, this, &COutputOptionPage::OnOverwrite);
    connect(m_btnBrowse, &QPushButton::clicked, this, &COutputOptionPage::OnBrowse);
    connect(m_editPrefix, &QLineEdit::textChanged, this, &COutputOptionPage::OnExampleChange);
    connect(m_spinDigits, &QSpinBox::valueChanged, this, &COutputOptionPage::OnExampleChange);
}

bool COutputOptionPage::validatePage()
{
    return OnWizardFinish();
}

void COutputOptionPage::OnInitDialog()
{
    // The warning is shown only by OnOverwrite, and only while overwrite is ticked.
    m_lblWarning->hide();
    // The profile fallbacks are the member defaults, e.g. prefix NewImage with 4 digits on a first
    // run.
    m_strFolder = GetProfileString(kConversionSection, QStringLiteral("Directory"), m_strFolder);
    m_nNaming = static_cast<int>(GetProfileInt(kConversionSection, QStringLiteral("File Name Option"), m_nNaming));
    m_strPrefix = GetProfileString(kConversionSection, QStringLiteral("Prefix"), m_strPrefix);
    m_nDigits = static_cast<int>(GetProfileInt(kConversionSection, QStringLiteral("Number"), m_nDigits));
    // A stored value outside the spin range is pulled back into it; e.g. 0 becomes 1 and 25
    // becomes 20.
    m_nDigits = std::clamp(m_nDigits, 1, kMaxDigits);
    // Every run starts on title naming, whatever the last run used.
    SetNaming(0);
    WriteControls();
}

void COutputOptionPage::OnSetActive()
{
    SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    if (qobject_cast<CExtractPage*>(FirstPage())) {
        // Frames of one file are always numbered.
        OnNamingNumbered();
        // The other two radios and the overwrite check are disabled, so the user cannot leave
        // numbered naming on this wizard.
        for (QWidget* control : std::initializer_list<QWidget*>{m_radioFileName, m_radioTitle, m_chkOverwrite})
            control->setEnabled(false);
    }
}

void COutputOptionPage::UpdateData()
{
    // The folder is made and used without trailing blanks, as the run names its files.
    m_strFolder = CBatchJob::TrimFolder(m_editFolder->text());
    // Naming is not read here; the radio handlers set m_nNaming through SetNaming.
    m_bOverwrite = m_chkOverwrite->isChecked() ? 1 : 0;
    m_strPrefix = m_editPrefix->text();
    m_nDigits = m_spinDigits->value();
}

void COutputOptionPage::WriteControls()
{
    // The boxes are written together; their change handlers would read a half-written page.
    const QSignalBlocker prefixBlocker(m_editPrefix);
    const QSignalBlocker digitsBlocker(m_spinDigits);
    m_editFolder->setText(m_strFolder);
    // setChecked does not emit clicked, so this line does not redo OnOverwrite's enabling or its
    // warning.
    m_chkOverwrite->setChecked(m_bOverwrite != 0);
    m_editPrefix->setText(m_strPrefix);
    m_spinDigits->setValue(m_nDigits);
    UpdateExample();
}

void COutputOptionPage::UpdateExample()
{
    // The number 1 is padded with zeros to m_nDigits places; e.g. prefix NewImage with 4 digits
    // gives NewImage0001.jpg.
    m_editExample->setText(m_strPrefix + QStringLiteral("%1.jpg").arg(1, m_nDigits, 10, QLatin1Char('0')));
}

void COutputOptionPage::SetNaming(int naming)
{
    // Exactly one radio ends up ticked, and the prefix and digits boxes are enabled only for
    // numbered naming (2).
    m_nNaming = naming;
    m_radioTitle->setChecked(naming == 0);
    m_radioFileName->setChecked(naming == 1);
    m_radioNumbered->setChecked(naming == 2);
    for (QWidget* control : std::initializer_list<QWidget*>{m_editPrefix, m_spinDigits})
        control->setEnabled(naming == 2);
}

void COutputOptionPage::OnNamingTitle()
{
    SetNaming(0);
}

void COutputOptionPage::OnNamingFileName()
{
    SetNaming(1);
}

void COutputOptionPage::OnNamingNumbered()
{
    SetNaming(2);
}

void COutputOptionPage::OnOverwrite()
{
    // The check state is read through UpdateData, which also refreshes every other page value.
    UpdateData();
    const bool overwrite = m_bOverwrite != 0;
    // While overwrite is ticked, the folder box, the browse button and the naming radios are
    // disabled; the job then gets kNamingOverwrite instead of the radio choice.
    for (QWidget* control : std::initializer_list<QWidget*>{m_editFolder, m_btnBrowse, m_radioTitle, m_radioFileName,
                                                            m_radioNumbered})
        control->setEnabled(!overwrite);
    // On unticking, the prefix and digits boxes come back only when numbered naming is chosen.
    for (QWidget* control : std::initializer_list<QWidget*>{m_editPrefix, m_spinDigits})
        control->setEnabled(!overwrite && m_nNaming == 2);
    m_lblWarning->setVisible(overwrite);
}

void COutputOptionPage::OnBrowse()
{
    const QString folder = QFileDialog::getExistingDirectory(this, LoadStringRes(IDS_SELECT_OUTPUT_FOLDER),
                                                             m_editFolder->text(), QFileDialog::ShowDirsOnly);
    // An empty result means the dialog was cancelled, and the folder box is left as it was.
    if (folder.isEmpty())
        return;
    // The other boxes are read first because WriteControls rewrites all of them from the page
    // values; without this step, unsaved edits would be lost.
    UpdateData();
    m_strFolder = folder;
    WriteControls();
}

void COutputOptionPage::OnExampleChange()
{
    // Changes that arrive before the page is initialized are ignored.
    if (!IsInitialized())
        return;
    UpdateData();
    UpdateExample();
}

bool COutputOptionPage::OnWizardFinish()
{
    UpdateData();
    // The prefix is checked only when numbered names will be made. A non-empty problem text is
    // shown, and focus returns to the prefix with its text selected.
    if (!m_bOverwrite && m_nNaming == kNamingNumbered) {
        const QString problem = CBatchJob::PrefixProblem(m_strPrefix);
        if (!problem.isEmpty()) {
            CPlainMessageBox::Show(this, QMessageBox::Warning, LoadStringRes(IDS_BATCH_APP_TITLE), problem);
            m_editPrefix->setFocus();
            m_editPrefix->selectAll();
            return false;
        }
    }
    // The choices are stored before the folder is made, so they are kept even when the folder step
    // fails.
    WriteProfileString(kConversionSection, QStringLiteral("Directory"), m_strFolder);
    WriteProfileInt(kConversionSection, QStringLiteral("File Name Option"), m_nNaming);
    WriteProfileString(kConversionSection, QStringLiteral("Prefix"), m_strPrefix);
    WriteProfileInt(kConversionSection, QStringLiteral("Number"), m_nDigits);

    {
        CFolderMaker maker;
        // A relative path, or one that still does not exist afterwards, keeps the user on the page
        // with a warning.
        if (!maker.CreateDirectoryPath(m_strFolder)) {
            CPlainMessageBox::Show(this, QMessageBox::Warning, LoadStringRes(IDS_BATCH_APP_TITLE), LoadStringRes(IDS_INVALID_DIRECTORY));
            return false;
        }
    }
    if (CBatchJob* job = SheetJob()) {
        // Overwrite replaces the naming choice in the job; the folder, prefix and digits are
        // passed on as entered.
        job->m_nNaming = m_bOverwrite ? kNamingOverwrite : m_nNaming;
        job->m_nDigits = m_nDigits;
        job->m_strPrefix = m_strPrefix;
        job->m_strFolder = m_strFolder;
        RunBatchJob(job, nullptr);
    }
    return true;
}

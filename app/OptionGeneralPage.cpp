/*
 * Edits the general options held in theApp.m_env. OnInitDialog copies the stored settings and the
 * two browse-with verb states into the page's BOOL members and its controls. OnApply and OnOK
 * write the controls back, and OnOK also sets the verbs through theApp. The start folder works
 * differently: OnBrowseFolder writes it to the environment as soon as a folder is picked, and the
 * line edit only displays it.
 */
#include "app/OptionGeneralPage.h"

#include "appcore/ViewerApp.h"
#include "res/StringTable.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

enum {
    IDS_PAGE_GENERAL = 22701,
    IDS_LAST_FOLDER = 22710,
    IDS_CHOSEN_FOLDER = 22711,
    IDS_BROWSE = 22712,
    IDS_ANIMATE = 22713,
    IDS_FULL_PATH = 22714,
    IDS_FOLDER_VERB = 22715,
    IDS_DRIVE_VERB = 22716,
};

} // namespace

COptionGeneralPage::COptionGeneralPage(QWidget* parent)
    : CPropertyPage(IDD, LoadStringRes(IDS_PAGE_GENERAL), parent)
{
    // Gives a widget the object name built from its dialog-item id.
    auto named = [](QWidget* w, int id) {
        w->setObjectName(DlgItemName(id));
        return w;
    };
    m_radioLast = new QRadioButton(LoadStringRes(IDS_LAST_FOLDER), this);
    m_radioChosen = new QRadioButton(LoadStringRes(IDS_CHOSEN_FOLDER), this);
    m_editFolder = new QLineEdit(this);
    m_btnBrowse = new QPushButton(LoadStringRes(IDS_BROWSE), this);
    m_btnBrowse->setFixedWidth(32);
    m_checkAnimate = new QCheckBox(LoadStringRes(IDS_ANIMATE), this);
    m_checkFullPath = new QCheckBox(LoadStringRes(IDS_FULL_PATH), this);
    m_checkFolderVerb = new QCheckBox(LoadStringRes(IDS_FOLDER_VERB), this);
    m_checkDriveVerb = new QCheckBox(LoadStringRes(IDS_DRIVE_VERB), this);
    // Created without a caption and disabled; it still gets an id, and UpdateControls sets it from
    // m_bUnused.
    m_checkUnused = new QCheckBox(this);
    m_checkUnused->setEnabled(false);
    named(m_radioLast, IDC_LAST_FOLDER);
    named(m_radioChosen, IDC_CHOSEN_FOLDER);
    named(m_editFolder, IDC_START_FOLDER);
    named(m_btnBrowse, IDC_BROWSE_FOLDER);
    named(m_checkAnimate, IDC_ANIMATE);
    named(m_checkFullPath, IDC_FULL_PATH);
    named(m_checkFolderVerb, IDC_FOLDER_VERB);
    named(m_checkDriveVerb, IDC_DRIVE_VERB);
    named(m_checkUnused, IDC_UNUSED);

    auto* folder = new QGridLayout;
    folder->addWidget(m_radioLast, 0, 0, 1, 2);
    folder->addWidget(m_radioChosen, 1, 0, 1, 2);
    folder->addWidget(m_editFolder, 2, 0);
    folder->addWidget(m_btnBrowse, 2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(folder);
    for (QWidget* w : {static_cast<QWidget*>(m_checkAnimate), static_cast<QWidget*>(m_checkFullPath),
                       static_cast<QWidget*>(m_checkFolderVerb), static_cast<QWidget*>(m_checkDriveVerb),
                       static_cast<QWidget*>(m_checkUnused)})
        layout->addWidget(w);
    layout->addStretch(1);

    // The clicked signal fires only on user action, so OnInitDialog has to set the enabled state
    // itself after checking a radio button. Both radio buttons have this page as parent, so Qt
    // keeps them mutually exclusive.
    connect(m_radioLast, &QRadioButton::clicked, this, [this] { EnableFolderControls(false); });
    connect(m_radioChosen, &QRadioButton::clicked, this, [this] { EnableFolderControls(true); });
    connect(m_btnBrowse, &QPushButton::clicked, this, &COptionGeneralPage::OnBrowseFolder);
}

BOOL COptionGeneralPage::OnInitDialog()
{
    const CEnvManager& env = theApp.m_env;
    m_bAnimateFrames = env.m_bAnimateFrames;
    m_strStartFolder = env.m_strStartFolder;
    m_bFullPathInTitle = env.m_bFullPathInTitle;
    // The verb boxes show what the registry holds, not a stored setting.
    m_bFolderVerb = theApp.HasBrowseWithVerb(TRUE);
    m_bDriveVerb = theApp.HasBrowseWithVerb(FALSE);
    // Any non-zero stored value means start in the last folder. The folder edit and the browse
    // button are enabled only when the chosen-folder option is selected.
    const bool last = env.m_bStartInLastFolder != 0;
    m_radioLast->setChecked(last);
    m_radioChosen->setChecked(!last);
    EnableFolderControls(!last);
    UpdateControls();
    return TRUE;
}

void COptionGeneralPage::UpdateControls()
{
    // Copies the members into the controls and never reads the controls back, so calling it after
    // a member changes is how the page refreshes what it shows.
    m_editFolder->setText(m_strStartFolder);
    m_checkAnimate->setChecked(m_bAnimateFrames != 0);
    m_checkFullPath->setChecked(m_bFullPathInTitle != 0);
    m_checkFolderVerb->setChecked(m_bFolderVerb != 0);
    m_checkDriveVerb->setChecked(m_bDriveVerb != 0);
    m_checkUnused->setChecked(m_bUnused != 0);
}

void COptionGeneralPage::EnableFolderControls(bool on)
{
    m_editFolder->setEnabled(on);
    m_btnBrowse->setEnabled(on);
}

QString COptionGeneralPage::BrowseForFolder(const QString& start)
{
    return QFileDialog::getExistingDirectory(this, QString(), start, QFileDialog::ShowDirsOnly);
}

void COptionGeneralPage::OnBrowseFolder()
{
    // The folder dialog opens at the folder currently shown. An empty result means the user
    // cancelled, and nothing changes.
    const QString folder = BrowseForFolder(m_editFolder->text());
    if (folder.isEmpty())
        return;
    // Kept at once: cancelling the sheet afterwards does not take it back.
    m_strStartFolder = folder;
    theApp.m_env.m_strStartFolder = folder;
    UpdateControls();
}

BOOL COptionGeneralPage::OnApply()
{
    // Only the animation box and the start choice are written here; the full-path setting and the
    // verbs wait for OnOK.
    theApp.m_env.m_bAnimateFrames = m_checkAnimate->isChecked() ? 1 : 0;
    theApp.m_env.m_bStartInLastFolder = m_radioLast->isChecked() ? 1 : 0;
    return CPropertyPage::OnApply();
}

void COptionGeneralPage::OnOK()
{
    CEnvManager& env = theApp.m_env;
    m_bFullPathInTitle = m_checkFullPath->isChecked() ? 1 : 0;
    m_bAnimateFrames = m_checkAnimate->isChecked() ? 1 : 0;
    m_bFolderVerb = m_checkFolderVerb->isChecked() ? 1 : 0;
    m_bDriveVerb = m_checkDriveVerb->isChecked() ? 1 : 0;
    env.m_bFullPathInTitle = m_bFullPathInTitle;
    env.m_bAnimateFrames = m_bAnimateFrames;
    env.m_bStartInLastFolder = m_radioLast->isChecked() ? 1 : 0;
    // TRUE selects the folder verb and FALSE the drive verb, the same split OnInitDialog used when
    // it read them.
    theApp.SetBrowseWithVerb(TRUE, m_bFolderVerb);
    theApp.SetBrowseWithVerb(FALSE, m_bDriveVerb);
}

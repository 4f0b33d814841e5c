/*
 * Edits the viewer options held in theApp.m_env. OnInitDialog loads the environment into the
 * members, the colour button, the check boxes and the spin box. OnKillActive reads the interval
 * edit and accepts the value only within 0..kIntervalMax. OnOK writes the check boxes, the colour
 * and the last accepted interval back to the environment.
 */
#include "app/OptionViewerPage.h"

#include "appcore/ViewerApp.h"
#include "platform/docking/KitColorButton.h"
#include "res/StringTable.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

enum {
    IDS_PAGE_VIEWER = 22703,
    IDS_BACKGROUND = 22730,
    IDS_SHOW_PROGRESS = 22731,
    IDS_ESCAPE_CLOSES = 22732,
    IDS_INTERVAL = 22733,
    IDS_COLOR_DEFAULT = 22734,
    IDS_COLOR_MORE = 22735,
};

constexpr COLORREF kAutomaticColor = 0;   // black
constexpr int kPaletteColumns = 10;

} // namespace

COptionViewerPage::COptionViewerPage(QWidget* parent) : CPropertyPage(IDD, LoadStringRes(IDS_PAGE_VIEWER), parent)
{
    m_wndColor = new CKitColorButton(this);
    m_wndColor->setObjectName(DlgItemName(IDC_BACKGROUND));
    m_checkProgress = new QCheckBox(LoadStringRes(IDS_SHOW_PROGRESS), this);
    m_checkProgress->setObjectName(DlgItemName(IDC_SHOW_PROGRESS));
    m_checkEscape = new QCheckBox(LoadStringRes(IDS_ESCAPE_CLOSES), this);
    m_checkEscape->setObjectName(DlgItemName(IDC_ESCAPE_CLOSES));
    // The edit and its spin: the spin runs wider than the accepted range, which OK checks.
    m_wndSpin = CreateSpinEdit(this, IDC_INTERVAL_SPIN, IDC_INTERVAL, 0, kSpinMax);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(LoadStringRes(IDS_BACKGROUND), this), 0, 0);
    grid->addWidget(m_wndColor, 0, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(LoadStringRes(IDS_INTERVAL), this), 1, 0);
    grid->addWidget(m_wndSpin, 1, 1, Qt::AlignLeft);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_checkProgress);
    layout->addWidget(m_checkEscape);
    layout->addStretch(1);
}

BOOL COptionViewerPage::OnInitDialog()
{
    const CEnvManager& env = theApp.m_env;
    // The members are loaded first so the controls below can be set from them.
    m_bShowProgress = env.m_bShowProgress;
    m_bEscapeCloses = env.m_bEscapeClosesViewer;
    m_nInterval = static_cast<int>(env.m_nAutoBrowseSeconds);
    m_wndColor->EnableAutomaticButton(LoadStringRes(IDS_COLOR_DEFAULT), kAutomaticColor);
    m_wndColor->EnableOtherButton(LoadStringRes(IDS_COLOR_MORE));
    m_wndColor->SetColor(env.m_crViewerBackground);
    m_wndColor->SetColumnsNumber(kPaletteColumns);
    m_checkProgress->setChecked(m_bShowProgress != 0);
    m_checkEscape->setChecked(m_bEscapeCloses != 0);
    m_wndSpin->setValue(m_nInterval);
    return TRUE;
}

BOOL COptionViewerPage::OnKillActive()
{
    CDataExchange dx(this, true);
    int interval = 0;
    DDX_Text(&dx, IDC_INTERVAL, interval);
    // For example, typing 750 fits the spin box's range of up to 6000 but fails this check, so the
    // page returns FALSE and m_nInterval keeps its previous value; typing 45 passes and is stored.
    DDV_MinMaxInt(&dx, interval, 0, kIntervalMax);
    if (dx.Failed())
        return FALSE;
    // Only a value that passed the check reaches m_nInterval, and m_nInterval is the only interval
    // OnOK uses.
    m_nInterval = interval;
    return TRUE;
}

void COptionViewerPage::OnOK()
{
    CEnvManager& env = theApp.m_env;
    m_bShowProgress = m_checkProgress->isChecked() ? 1 : 0;
    m_bEscapeCloses = m_checkEscape->isChecked() ? 1 : 0;
    env.m_bShowProgress = m_bShowProgress;
    env.m_bEscapeClosesViewer = m_bEscapeCloses;
    env.m_crViewerBackground = m_wndColor->GetColor();
    // m_nInterval holds the value loaded at initialisation or the last one that passed
    // OnKillActive; OnOK does not read the edit itself.
    env.m_nAutoBrowseSeconds = static_cast<DWORD>(m_nInterval);
}

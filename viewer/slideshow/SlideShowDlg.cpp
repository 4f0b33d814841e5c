/*
 * Edits the slide-show settings in a dialog built in code, loading them from the settings record
 * on construction. OK and Play first check the seconds field. Only when it passes do they write
 * all four settings back and end with their own result codes, so the caller can tell Play (1183)
 * from OK. Cancel and Escape end with IDCANCEL and write nothing.
 */
#include "viewer/slideshow/SlideShowDlg.h"

#include "appcore/ViewerApp.h"
#include "platform/docking/KitColorButton.h"
#include "platform/framework/DataExchange.h"
#include "res/StringTable.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

enum : UINT {
    IDS_CAPTION = 21500,
    IDS_SHOW_TIME = 21501,
    IDS_SECONDS = 21502,
    IDS_BACKGROUND_LABEL = 21503,
    IDS_TRANSITIONS = 21505,
    IDS_LOOP = 21506,
    IDS_OK = 21507,
    IDS_CANCEL = 21508,
    IDS_PLAY = 21509,
    IDS_COLOR_DEFAULT = 21510,
    IDS_COLOR_MORE = 21511,
};

constexpr COLORREF kAutomaticColor = 0;   // black
constexpr int kPaletteColumns = 10;

} // namespace

CSlideShowDlg::CSlideShowDlg(QWidget* parent, CEnvManager* env)
    : QDialog(parent), m_env(env ? *env : theApp.m_env)
{
    setObjectName(DialogName(int(IDD)));
    setWindowTitle(LoadStringRes(IDS_CAPTION));
    // The edit and its up-down are one spin box: the box carries the up-down's id, its edit
    // the edit's. The spin allows what the range check accepts.
    m_wndSpin = CreateSpinEdit(this, IDC_SECONDS_SPIN, IDC_SECONDS, 0, kMaxSeconds);
    m_wndBackground = new CKitColorButton(this);
    m_wndBackground->setObjectName(DlgItemName(IDC_BACKGROUND));
    auto* transitions = new QCheckBox(LoadStringRes(IDS_TRANSITIONS), this);
    transitions->setObjectName(DlgItemName(IDC_TRANSITIONS));
    auto* loop = new QCheckBox(LoadStringRes(IDS_LOOP), this);
    loop->setObjectName(DlgItemName(IDC_LOOP));
    auto* ok = new QPushButton(LoadStringRes(IDS_OK), this);
    ok->setObjectName(DlgItemName(IDOK));
    auto* cancel = new QPushButton(LoadStringRes(IDS_CANCEL), this);
    cancel->setObjectName(DlgItemName(IDCANCEL));
    auto* play = new QPushButton(LoadStringRes(IDS_PLAY), this);
    play->setObjectName(DlgItemName(IDC_PLAY));
    // Play is the default button and OK and Cancel are not auto-default, so Enter in the dialog
    // starts the show.
    play->setDefault(true);
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(LoadStringRes(IDS_SHOW_TIME), this), 0, 0);
    grid->addWidget(m_wndSpin, 0, 1);
    grid->addWidget(new QLabel(LoadStringRes(IDS_SECONDS), this), 0, 2);
    grid->addWidget(new QLabel(LoadStringRes(IDS_BACKGROUND_LABEL), this), 1, 0);
    grid->addWidget(m_wndBackground, 1, 1, 1, 2, Qt::AlignLeft);
    grid->addWidget(transitions, 2, 0, 1, 3);
    grid->addWidget(loop, 3, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(play);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &CSlideShowDlg::OnOK);
    connect(play, &QPushButton::clicked, this, &CSlideShowDlg::OnPlay);
    connect(cancel, &QPushButton::clicked, this, &CSlideShowDlg::reject);
    // Runs last because it writes into the controls just created.
    OnInitDialog();
}

int CSlideShowDlg::DoModal()
{
    return exec();
}

void CSlideShowDlg::reject()
{
    done(IDCANCEL);
}

void CSlideShowDlg::OnInitDialog()
{
    m_bTransitions = m_env.m_bSlideTransitions;
    m_bLoop = m_env.m_bSlideLoop;
    // A stored time above the limit is cut to 2,000,000 so that an untouched dialog passes the
    // range check; 3,000,000 shows as 2,000,000.
    m_nSeconds = static_cast<int>(std::min<DWORD>(m_env.m_nSlideSeconds, kMaxSeconds));
    m_wndBackground->EnableAutomaticButton(LoadStringRes(IDS_COLOR_DEFAULT), kAutomaticColor);
    m_wndBackground->EnableOtherButton(LoadStringRes(IDS_COLOR_MORE));
    // The colour is outside UpdateData: it goes straight to the button here and is read straight
    // back from it in StoreSettings.
    m_wndBackground->SetColor(m_env.m_crSlideBackground);
    m_wndBackground->SetColumnsNumber(kPaletteColumns);
    UpdateData(false);
}

bool CSlideShowDlg::UpdateData(bool save)
{
    // When saving, the controls are read into the members and the seconds are range-checked; any
    // failure shows in dx.Failed.
    CDataExchange dx(this, save);
    DDX_Text(&dx, IDC_SECONDS, m_nSeconds);
    DDV_MinMaxInt(&dx, m_nSeconds, 0, kMaxSeconds);
    DDX_Check(&dx, IDC_TRANSITIONS, m_bTransitions);
    DDX_Check(&dx, IDC_LOOP, m_bLoop);
    return !dx.Failed();
}

bool CSlideShowDlg::StoreSettings()
{
    if (!UpdateData(true))
        return false;
    m_env.m_bSlideTransitions = m_bTransitions;
    m_env.m_bSlideLoop = m_bLoop;
    m_env.m_crSlideBackground = m_wndBackground->GetColor();
    // After the check m_nSeconds lies in 0..kMaxSeconds, so the cast to DWORD keeps its value.
    m_env.m_nSlideSeconds = static_cast<DWORD>(m_nSeconds);
    return true;
}

void CSlideShowDlg::OnOK()
{
    if (StoreSettings())
        done(IDOK);
}

void CSlideShowDlg::OnPlay()
{
    // The code passed to done becomes the return value of exec, which DoModal hands back.
    if (StoreSettings())
        done(IDC_PLAY);
}

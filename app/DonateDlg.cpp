/*
 * Shows the donation reminder and keeps its start-up switch in the profile under one section and
 * value. The constructor reads the stored switch into m_bShowAtStartup and the check box. accept()
 * is the one place where the box is read back and written to the profile, and it does this before
 * passing on to QDialog, so the value is stored before the dialog closes.
 */
#include "app/DonateDlg.h"

#include "appcore/ViewerApp.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/core/Profile.h"
#include "res/StringTable.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

enum {
    IDS_DONATE_CAPTION = 22260,
    IDS_DONATE_GREETING = 22261,
    IDS_DONATE_PARAGRAPH = 22262,
    IDS_DONATE_HINT = 22263,
    IDS_DONATE_BUTTON = 22264,
    IDS_DONATE_CHECK = 22265,
    IDS_DONATE_OK = 22266,
};

const QString kSection = QStringLiteral("App Settings");
const QString kValue = QStringLiteral("Donate Dialog");

} // namespace

bool CDonateDlg::IsShownAtStartup()
{
    // A missing value reads as 1, so the reminder keeps appearing until the user turns it off; any
    // stored non-zero value also counts as shown.
    return GetProfileInt(kSection, kValue, 1) != 0;
}

CDonateDlg::CDonateDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(DialogName(IDD));
    setWindowTitle(LoadStringRes(IDS_DONATE_CAPTION));
    m_bShowAtStartup = IsShownAtStartup() ? 1 : 0;

    auto* greeting = new QLabel(LoadStringRes(IDS_DONATE_GREETING), this);
    QFont bold = greeting->font();
    bold.setBold(true);
    greeting->setFont(bold);
    auto* paragraph = new QLabel(LoadStringRes(IDS_DONATE_PARAGRAPH), this);
    paragraph->setWordWrap(true);
    auto* hint = new QLabel(LoadStringRes(IDS_DONATE_HINT), this);

    auto* donate = new QPushButton(LoadStringRes(IDS_DONATE_BUTTON), this);
    donate->setObjectName(DlgItemName(IDC_DONATE));
    // The address is loaded again on each click. When that string resource is empty, a built-in
    // address is used instead, so the button always has somewhere to go.
    connect(donate, &QPushButton::clicked, this, [] {
        QString address = LoadStringRes(IDS_URL_DONATE);
        if (address.isEmpty())
            address = QStringLiteral("https://lumrix-viewer.example.org/donate");
        theApp.OpenURL(address);
    });

    m_check = new QCheckBox(LoadStringRes(IDS_DONATE_CHECK), this);
    m_check->setObjectName(DlgItemName(IDC_SHOW_AT_STARTUP));
    m_check->setChecked(m_bShowAtStartup != 0);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(LoadStringRes(IDS_DONATE_OK), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(greeting);
    layout->addWidget(paragraph);
    layout->addWidget(hint);
    layout->addWidget(donate, 0, Qt::AlignLeft);
    layout->addSpacing(8);
    layout->addWidget(m_check);
    layout->addWidget(buttons);
    setFixedWidth(400);
}

void CDonateDlg::accept()
{
    // The check state is always stored as 0 or 1, which matches the default of 1 that
    // IsShownAtStartup reads.
    m_bShowAtStartup = m_check->isChecked() ? 1 : 0;
    WriteProfileInt(kSection, kValue, m_bShowAtStartup);
    QDialog::accept();
}

/*
 * Puts the pages in a QTabWidget above OK and Cancel and keeps the page rules. m_nShownPage stays
 * -1 until the first show, so SetActivePage before that only records m_nStartPage, which showEvent
 * then selects, sets up and activates. After that, each tab change by the user goes through
 * OnTabChanged, which undoes the switch when the page being left refuses. m_bSwitching marks tab
 * changes the sheet makes itself, so they skip that check. OK and Cancel reach only the pages that
 * were set up.
 */
#include "platform/framework/PropertySheet.h"

#include "res/StringTable.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

enum SheetStringId {
    IDS_SHEET_OK = 22790,
    IDS_SHEET_CANCEL = 22791,
};

} // namespace

CPropertySheet::CPropertySheet(const QString& caption, QWidget* parent, int selectPage)
    : QDialog(parent), m_nStartPage(selectPage)
{
    setWindowTitle(caption);
    m_tabs = new QTabWidget(this);
    auto* buttons = new QDialogButtonBox(this);
    // Both button labels come from the string table, with English fallbacks; OK is the default
    // button, so Enter accepts.
    QPushButton* ok = buttons->addButton(LoadStringRes(IDS_SHEET_OK, QStringLiteral("OK")), QDialogButtonBox::AcceptRole);
    ok->setObjectName(DlgItemName(IDOK));
    ok->setDefault(true);
    buttons->addButton(LoadStringRes(IDS_SHEET_CANCEL, QStringLiteral("Cancel")), QDialogButtonBox::RejectRole)
        ->setObjectName(DlgItemName(IDCANCEL));
    connect(buttons, &QDialogButtonBox::accepted, this, &CPropertySheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPropertySheet::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
    connect(m_tabs, &QTabWidget::currentChanged, this, &CPropertySheet::OnTabChanged);
}

void CPropertySheet::AddPage(CPropertyPage* page)
{
    m_pages.push_back(page);
    // Adding the first tab makes it current and emits currentChanged; the flag keeps OnTabChanged
    // from treating that as a user switch.
    m_bSwitching = true;
    m_tabs->addTab(page, page->GetCaption());
    m_bSwitching = false;
}

CPropertyPage* CPropertySheet::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

int CPropertySheet::GetActiveIndex() const
{
    // Before the first show this reports the page that will be shown first.
    return m_nShownPage >= 0 ? m_nShownPage : m_nStartPage;
}

bool CPropertySheet::SetActivePage(int index)
{
    if (!GetPage(index))
        return false;
    if (m_nShownPage < 0) {
        // Not shown yet: the page becomes the first one shown.
        m_nStartPage = index;
        return true;
    }
    m_tabs->setCurrentIndex(index);
    // setCurrentIndex runs OnTabChanged at once; if the page being left refuses, m_nShownPage
    // stays the same and this returns false.
    return m_nShownPage == index;
}

void CPropertySheet::showEvent(QShowEvent* event)
{
    // This happens only on the first show. A start index outside the pages activates nothing and
    // leaves m_nShownPage at -1, so later tab changes are ignored.
    if (m_nShownPage < 0 && GetPage(m_nStartPage)) {
        m_bSwitching = true;
        m_tabs->setCurrentIndex(m_nStartPage);
        m_bSwitching = false;
        m_nShownPage = m_nStartPage;
        CPropertyPage* page = GetPage(m_nShownPage);
        page->EnsureInitialized();
        page->OnSetActive();
    }
    QDialog::showEvent(event);
}

void CPropertySheet::OnTabChanged(int index)
{
    if (m_bSwitching || m_nShownPage < 0 || index == m_nShownPage)
        return;
    // On refusal the old tab is put back under the flag, so that change back is not handled as a
    // second switch.
    if (!GetPage(m_nShownPage)->OnKillActive()) {
        m_bSwitching = true;
        m_tabs->setCurrentIndex(m_nShownPage);
        m_bSwitching = false;
        return;
    }
    m_nShownPage = index;
    CPropertyPage* page = GetPage(index);
    page->EnsureInitialized();
    page->OnSetActive();
}

int CPropertySheet::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CPropertySheet::accept()
{
    CPropertyPage* active = GetActivePage();
    // The page on screen validates first; a refusal keeps the sheet open and applies nothing.
    if (active && active->IsInitialized() && !active->OnKillActive())
        return;
    for (int i = 0; i < GetPageCount(); ++i) {
        CPropertyPage* page = GetPage(i);
        // Pages apply in order. The first one that fails is selected and the sheet stays open,
        // although the pages before it have already applied.
        if (page->IsInitialized() && !page->OnApply()) {
            SetActivePage(i);
            return;
        }
    }
    QDialog::accept();
}

void CPropertySheet::reject()
{
    // Cancel reaches only pages that were set up; pages never shown get no call.
    for (CPropertyPage* page : m_pages) {
        if (page->IsInitialized())
            page->OnCancel();
    }
    QDialog::reject();
}

/*
 * Builds the basket window: a CPendingListCtrl on the left, three buttons stacked at the right
 * edge, and a Process menu filled from a menu resource. The list's WM_NOTIFY messages reach event,
 * which keeps the buttons' enabled state in step with the item count. The Process menu enables its
 * entries each time it opens, according to the launchers then in g_launchers. Each chosen entry's
 * id goes to OnProcess together with the basket's paths.
 */
#include "browser/PendingTrayWnd.h"

#include "appcore/Launchers.h"
#include "appcore/ViewerApp.h"
#include "browser/FileListCommands.h"
#include "browser/PendingListCtrl.h"
#include "platform/docking/MenuResource.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/ListCtrlTypes.h"
#include "platform/framework/PlainMessageBox.h"
#include "platform/framework/WindowStyles.h"
#include "res/StringTable.h"

#include <QMenu>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 20;
constexpr int kButtonColumn = 110;   // from the right edge
constexpr int kListRoom = 120;       // the buttons' column, right of the list

} // namespace

CPendingTrayWnd::CPendingTrayWnd() = default;
CPendingTrayWnd::~CPendingTrayWnd() = default;

bool CPendingTrayWnd::Create(DWORD style, const RECT& rect, QWidget* parent, UINT id)
{
    setObjectName(DlgItemName(id));
    PlaceChildWindow(this, style, rect, parent);

    m_wndList = new CPendingListCtrl;
    // The 100×100 rect is only a start; Layout sets the real geometry.
    if (!m_wndList->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LVS_ICON | LVS_AUTOARRANGE, RECT{1, 1, 100, 100},
                           this, IDC_PENDING_LIST))
        return false;
    m_wndList->setObjectName(DlgItemName(IDC_PENDING_LIST));
    m_wndList->InsertColumn(0, QStringLiteral("FileName"), LVCFMT_LEFT, 50);

    // Each button's text comes from the string table under its id, with the literal as fallback.
    // All buttons start disabled until the list reports an item.
    const struct {
        QPushButton** button;
        int id;
        const char* text;
        int tip;
    } buttons[] = {
        {&m_btnRemove, IDC_PENDING_REMOVE, "&Remove", IDS_REMOVE_TIP},
        {&m_btnPrint, IDC_PENDING_PRINT, "&Print...", IDS_PRINT_TIP},
        {&m_btnProcess, IDC_PENDING_PROCESS, "&Process", IDS_PROCESS_TIP},
    };
    for (const auto& b : buttons) {
        *b.button = new QPushButton(LoadStringRes(UINT(b.id), QString::fromLatin1(b.text)), this);
        (*b.button)->setObjectName(DlgItemName(b.id));
        (*b.button)->setToolTip(LoadStringRes(UINT(b.tip)));
        (*b.button)->setEnabled(false);
        (*b.button)->show();
    }
    connect(m_btnRemove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(m_btnPrint, &QPushButton::clicked, this, [this] { OnPrint(); });

    m_processMenu = new QMenu(this);
    m_processMenu->setObjectName(QStringLiteral("menu-%1").arg(IDR_PENDING_PROCESS_MENU));
    // Only command entries of the resource's first popup become actions. Each one carries its
    // command id as data for OnProcess.
    if (const std::optional<MenuItem> popup = SubMenu(LoadMenuResource(IDR_PENDING_PROCESS_MENU), 0))
        for (const MenuItem& entry : popup->items)
            if (entry.kind == MenuItem::Command)
                m_processMenu->addAction(entry.text)->setData(entry.id);
    connect(m_processMenu, &QMenu::aboutToShow, this, [this] { UpdateProcessMenu(); });
    connect(m_processMenu, &QMenu::triggered, this,
            [this](QAction* action) { OnProcess(UINT(action->data().toInt())); });
    // The Process button has no clicked handler; pressing it opens this menu.
    m_btnProcess->setMenu(m_processMenu);
    // The window may have been shown, and sized, before its children were there.
    Layout();
    return true;
}

void CPendingTrayWnd::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    Layout();
}

void CPendingTrayWnd::Layout()
{
    const int cx = width(), cy = height();
    // The null checks matter because a resize can arrive before Create has made the children. At a
    // width of 500 the list is 380 wide, and the 100-wide buttons sit at x = 390 with y = 10, 40
    // and 70.
    if (m_wndList)
        m_wndList->setGeometry(1, 1, std::max(cx - kListRoom, 0), std::max(cy - 1, 0));
    int y = 10;
    for (QPushButton* button : {m_btnRemove, m_btnPrint, m_btnProcess}) {
        if (button)
            button->setGeometry(cx - kButtonColumn, y, kButtonWidth, kButtonHeight);
        y += 30;
    }
}

void CPendingTrayWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
}

void CPendingTrayWnd::UpdateButtons(int itemCount)
{
    const bool any = itemCount > 0;
    if (m_btnRemove)
        m_btnRemove->setEnabled(any);
    if (m_btnPrint)
        m_btnPrint->setEnabled(any && g_launchers.printImages);
    if (m_btnProcess)
        m_btnProcess->setEnabled(any);
}

void CPendingTrayWnd::UpdateProcessMenu()
{
    for (QAction* action : m_processMenu->actions()) {
        const UINT id = UINT(action->data().toInt());
        // The e-mail entry depends on the e-mail launcher; every other entry depends on a batch
        // wizard being found for its id.
        action->setEnabled(id == ID_PROCESS_EMAIL ? g_launchers.openEmailWizard != nullptr
                                                  : g_launchers.FindBatchWizard(id) != nullptr);
    }
}

void CPendingTrayWnd::OnRemove()
{
    if (!m_wndList)
        return;
    std::vector<int> selected;
    for (int i = m_wndList->GetNextItem(-1, LVNI_SELECTED); i >= 0; i = m_wndList->GetNextItem(i, LVNI_SELECTED))
        selected.push_back(i);
    if (!selected.empty()) {
        // From the highest down, so the lower indices still name their items.
        for (auto it = selected.rbegin(); it != selected.rend(); ++it)
            m_wndList->RemoveFileAt(*it);
        return;
    }
    // With nothing selected, the whole basket is offered for removal, and any answer other than No
    // clears it.
    if (m_wndList->GetItemCount() == 0)
        return;
    if (CPlainMessageBox::Show(this, QMessageBox::Question, LoadStringRes(IDS_APP_TITLE), LoadStringRes(IDS_REMOVE_ALL_QUESTION),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::No)
        m_wndList->RemoveAllItems();
}

void CPendingTrayWnd::OnPrint()
{
    // Hands the launcher the basket's records themselves rather than their paths.
    if (m_wndList && m_wndList->GetItemCount() > 0 && g_launchers.printImages)
        g_launchers.printImages(m_wndList->GetItems(), this);
}

void CPendingTrayWnd::OnProcess(UINT command)
{
    if (!m_wndList || command == 0)
        return;
    // The wizards get full paths in basket order. A command with no wizard found does nothing.
    const QStringList sources = m_wndList->Paths();
    if (command == ID_PROCESS_EMAIL) {
        if (g_launchers.openEmailWizard)
            g_launchers.openEmailWizard(sources, this);
    } else if (const Launchers::BatchWizard wizard = g_launchers.FindBatchWizard(command)) {
        wizard(sources, this);
    }
}

bool CPendingTrayWnd::event(QEvent* e)
{
    if (e->type() != CWndMessageEvent::Type())
        return QWidget::event(e);
    // Every window-message event is consumed here with a result of 0 unless a case below sets it;
    // other events go to QWidget.
    auto* m = static_cast<CWndMessageEvent*>(e);
    m->result = 0;
    const auto* hdr = reinterpret_cast<const NMHDR*>(m->lParam);
    // The header is dereferenced only for WM_NOTIFY, by short-circuit, and only notices from the
    // basket list are acted on.
    if (m->message != WM_NOTIFY || !hdr || hdr->idFrom != IDC_PENDING_LIST || !m_wndList)
        return true;
    // Read during the notice; the count == 1 test below takes an insert to be counted already.
    const int count = m_wndList->GetItemCount();
    switch (hdr->code) {
    case LVN_INSERTITEM:
        UpdateButtons(count);
        // The first picture takes the place of the empty-list text.
        if (count == 1)
            m_wndList->viewport()->update();
        break;
    case LVN_DELETEITEM: UpdateButtons(count - 1); break;   // the item is still counted
    case LVN_DELETEALLITEMS:
        UpdateButtons(0);
        m->result = TRUE;   // no notice per item: those would still count the items
        break;
    default: break;
    }
    return true;
}

#include "browser/ImageBasketBar.h"

#include "browser/PaneBorder.h"
#include "browser/PendingListCtrl.h"
#include "browser/PendingTrayWnd.h"
#include "platform/framework/WindowStyles.h"

namespace {

constexpr int kMinTrackHeight = 250;

} // namespace

CImageBasketBar::CImageBasketBar(int id, const QString& title, QWidget* parent) : CDockPane(id, title, parent) {}

bool CImageBasketBar::Create()
{
    auto* border = new CPaneBorder(CPaneBorder::Sunken, this);
    auto tray = std::make_unique<CPendingTrayWnd>();
    if (!tray->Create(WS_CHILD | WS_VISIBLE, RECT{1, 1, 100, 100}, border, IDC_PENDING_TRAY)) {
        delete border;
        return false;
    }
    m_wndTray = tray.release();
    border->SetChild(m_wndTray);
    setWidget(border);
    // The minimum tracking height bounds the pane's own window, which it has while floating;
    // docked it takes the size the dock area gives (initially 150 high).
    connect(this, &QDockWidget::topLevelChanged, border,
            [border](bool floating) { border->setMinimumHeight(floating ? kMinTrackHeight : 0); });
    return true;
}

IImageBasket* CImageBasketBar::GetPendingList() const
{
    return m_wndTray ? m_wndTray->PendingList() : nullptr;
}

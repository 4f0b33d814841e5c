#pragma once
// The "Image Basket" pane: a frame around the basket (CPendingTrayWnd), at least 250 pixels
// high.

#include "browser/BrowserPanes.h"
#include "platform/docking/DockPane.h"

class CPendingTrayWnd;

// Child id of the basket inside the pane.
constexpr int IDC_PENDING_TRAY = 112;

class CImageBasketBar : public CDockPane, public IImageBasketPane {
    Q_OBJECT
public:
    CImageBasketBar(int id, const QString& title, QWidget* parent);

    // Makes the basket; false when it cannot be made.
    bool Create();

    CPendingTrayWnd* Tray() const { return m_wndTray; }
    IImageBasket* GetPendingList() const override;

private:
    CPendingTrayWnd* m_wndTray = nullptr;
};

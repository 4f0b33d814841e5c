/*
 * Loads the toolbar's buttons, turns two of them into drop-down menu buttons and puts the
 * thumbnail-size slider at the right end. The slider's scroll, hover and timer messages reach
 * `event()` as window-message events. From there they update the label's size and visibility flag,
 * and `paintEvent` draws the label left of the slider from that state.
 */
#include "browser/FileListToolBar.h"

#include "browser/BrowserPanes.h"
#include "controls/FlatSliderCtrl.h"
#include "platform/docking/MenuResource.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/WindowStyles.h"
#include "platform/gdi/PaintDC.h"
#include "records/FileItem.h"

#include <QPaintEvent>
#include <QResizeEvent>
#include <QToolButton>

CFileListToolBar::CFileListToolBar(int id, QWidget* parent)
    : CKitToolBar(id, QString(), parent), m_nLabelWidth(g_nThumbWidth), m_nLabelHeight(g_nThumbHeight)
{
    setMovable(false);
    setFloatable(false);
    setContentsMargins(0, 0, 0, 0);
}

bool CFileListToolBar::Create(CCommandActions* actions)
{
    if (!LoadToolBar(IDR_FILELIST_TOOLBAR, actions, true))
        return false;
    const struct {
        int id, menu;
        const char* text;
    } buttons[] = {{ID_VIEW_STYLE_BUTTON, IDR_VIEW_STYLE_MENU, "View &Style"}, {ID_SORT_BUTTON, IDR_SORT_MENU, "&Sort"}};
    for (const auto& b : buttons) {
        // The drop-down's items are the first submenu of the menu resource; a missing submenu
        // makes `Create` fail.
        const std::optional<MenuItem> popup = SubMenu(LoadMenuResource(b.menu), 0);
        if (!popup)
            return false;
        QToolButton* button = ReplaceWithMenuButton(b.id, popup->items, QString::fromLatin1(b.text));
        button->setObjectName(QStringLiteral("button-%1").arg(b.id));
        button->setPopupMode(QToolButton::InstantPopup);
    }
    m_bShowLabel = 0;

    m_pSlider = new CFlatSliderCtrl;
    // On failure `m_pSlider` stays null, which `resizeEvent`, `paintEvent` and `SizeLabelRect`
    // check for.
    if (!m_pSlider->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 20}, this, IDC_THUMBSIZE_SLIDER)) {
        delete m_pSlider;
        m_pSlider = nullptr;
        return false;
    }
    m_pSlider->setObjectName(DlgItemName(IDC_THUMBSIZE_SLIDER));
    m_pSlider->SetRange(kThumbSizeMin, kThumbSizeMax);
    m_pSlider->SetPos(kThumbSizeDefault);
    m_nLabelWidth = g_nThumbWidth;
    m_nLabelHeight = g_nThumbHeight;
    return true;
}

QString CFileListToolBar::SizeLabelText() const
{
    return QStringLiteral("%1 x %2").arg(m_nLabelWidth).arg(m_nLabelHeight);
}

CRect CFileListToolBar::SizeLabelRect() const
{
    if (!m_pSlider)
        return CRect();
    const QRect s = m_pSlider->geometry();
    // A 100-pixel box ending 10 pixels left of the slider, e.g. slider at x=500 gives 390..490.
    return CRect(s.left() - 110, s.top(), s.left() - 10, s.top() + s.height());
}

void CFileListToolBar::resizeEvent(QResizeEvent* e)
{
    CKitToolBar::resizeEvent(e);
    if (!m_pSlider)
        return;
    const int cx = e->size().width(), cy = e->size().height();
    // Centres a 20-pixel slider vertically, 20 pixels from the right edge: a 30-pixel bar gives
    // inset 5 and height 20.
    const int inset = (cy - 20) / 2;
    m_pSlider->setGeometry(cx - 120, inset, 100, cy - 2 * inset);
    m_pSlider->raise();
}

void CFileListToolBar::OnHScroll(UINT code, int pos)
{
    // The list is resized only when the thumb is released; every other scroll code just moves the
    // label. The 4:3 box comes from the position, e.g. 30 gives 120 x 90.
    if (g_pFileList && code == SB_THUMBPOSITION)
        g_pFileList->SetThumbnailSize(4 * pos, 3 * pos, TRUE);
    m_nLabelWidth = 4 * pos;
    m_nLabelHeight = 3 * pos;
    m_bShowLabel = 1;
    update();
}

void CFileListToolBar::OnShowThumbSize(WPARAM entered)
{
    // Entering cancels a pending hide; leaving starts the two-second timer that `OnTimer` ends by
    // hiding the label.
    if (entered == 1) {
        KillTimer(this, TIMER_HIDE_THUMBSIZE);
        m_bShowLabel = 1;
        update();
    } else {
        SetTimer(this, TIMER_HIDE_THUMBSIZE, 2000);
    }
}

void CFileListToolBar::OnTimer(UINT id)
{
    if (id != TIMER_HIDE_THUMBSIZE)
        return;
    KillTimer(this, TIMER_HIDE_THUMBSIZE);
    m_bShowLabel = 0;
    update();
}

bool CFileListToolBar::event(QEvent* e)
{
    if (e->type() == CWndMessageEvent::Type()) {
        auto* m = static_cast<CWndMessageEvent*>(e);
        if (m->message == WM_HSCROLL) {
            // The scroll code is in the low word of `wParam`.
            OnHScroll(LOWORD(m->wParam), CFlatSliderCtrl::PositionFromHScroll(m->wParam));
            return true;
        }
        if (m->message == CFlatSliderCtrl::ShowThumbSizeMessage()) {
            OnShowThumbSize(m->wParam);
            return true;
        }
        if (m->message == WM_TIMER) {
            OnTimer(UINT(m->wParam));
            return true;
        }
    }
    return CKitToolBar::event(e);
}

void CFileListToolBar::paintEvent(QPaintEvent* e)
{
    // The label is drawn after the base paint so it lies over the toolbar's background.
    CKitToolBar::paintEvent(e);
    if (!m_bShowLabel || !m_pSlider)
        return;
    CPaintDC dc(this, e->region());
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(100, 100, 100));
    CRect area = SizeLabelRect();
    dc.DrawText(SizeLabelText(), &area, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
}

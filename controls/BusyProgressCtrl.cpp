/*
 * Paints the marquee busy indication and advances it on timer ticks; when marquee mode is off,
 * painting is left to QProgressBar. Ticks arrive as CWndMessageEvent carrying WM_TIMER, move the
 * block right by m_nOffset and schedule a repaint. Each paint draws the framed client area, then
 * the block, shifted by the offset and fitted to the client height.
 */
#include "controls/BusyProgressCtrl.h"

#include "platform/gdi/GdiColor.h"
#include "platform/gdi/PaintDC.h"

#include <QLinearGradient>
#include <QPaintEvent>

CBusyProgressCtrl::CBusyProgressCtrl(QWidget* parent) : QProgressBar(parent) {}

CBusyProgressCtrl::~CBusyProgressCtrl()
{
    // Stops the tick the owner started with this id before the widget goes away.
    KillTimer(this, kTimerId);
    hide();
}

bool CBusyProgressCtrl::event(QEvent* e)
{
    if (e->type() == CWndMessageEvent::Type()) {
        auto* m = static_cast<CWndMessageEvent*>(e);
        if (m->message == WM_TIMER) {
            OnTimer(static_cast<UINT>(m->wParam));
            return true;
        }
    }
    return QProgressBar::event(e);
}

void CBusyProgressCtrl::OnTimer(UINT id)
{
    if (id != kTimerId)
        return;
    m_nOffset += 5;
    // m_rcBlock starts 60 pixels left of the bar, so the offset runs past the width by 60 before
    // wrapping. On a 200-pixel bar the block restarts at offset 260, where -60 + 260 reaches 200;
    // at offset 0 it is again wholly off the left edge.
    if (m_rcBlock.left + m_nOffset >= width())
        m_nOffset = 0;
    update();
}

void CBusyProgressCtrl::paintEvent(QPaintEvent* e)
{
    if (!m_bMarquee) {
        QProgressBar::paintEvent(e);
        return;
    }
    CPaintDC dc(this, e->region());
    const CRect client(rect());
    dc.Rectangle(&client);
    CRect block = m_rcBlock;
    block.OffsetRect(m_nOffset, 0);
    // Only the block's horizontal extent comes from m_rcBlock. The top and bottom follow the
    // client, inset by one pixel so the frame drawn by Rectangle stays visible.
    block.top = client.top + 1;
    block.bottom = client.bottom - 1;
    QPainter* p = dc.GetPainter();
    // A client two pixels high or less leaves top >= bottom, so nothing is drawn.
    if (!p || block.IsRectEmpty())
        return;
    // Left half from the edge colour to the block colour, right half back again.
    const int middle = block.left + block.Width() / 2;
    const QColor edge = ToQColor(m_clrEdge), centre = ToQColor(m_clrBlock);
    QLinearGradient left(block.left, 0, middle, 0);
    left.setColorAt(0, edge);
    left.setColorAt(1, centre);
    QLinearGradient right(middle, 0, block.right, 0);
    right.setColorAt(0, centre);
    right.setColorAt(1, edge);
    // The two fills meet at middle. A 60-pixel block starting at 40 is split at 70, left 40..70
    // and right 70..100.
    p->fillRect(QRect(block.left, block.top, middle - block.left, block.Height()), left);
    p->fillRect(QRect(middle, block.top, block.right - middle, block.Height()), right);
}

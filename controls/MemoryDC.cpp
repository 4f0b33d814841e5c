/*
 * Sets up the off-screen context in the constructor and hands its picture to the target in the
 * destructor. The picture is either copied back whole or laid over the target, depending on
 * whether the target's pixels could be read first.
 */
#include "controls/MemoryDC.h"

#include <QPainter>

CMemoryDC::CMemoryDC(CDC* target) : m_pDC(target), m_bMemDC(target && !target->IsPrinting())
{
    if (!target)
        return;
    if (!m_bMemDC) {
        BorrowPainter(target);
        return;
    }
    CreateCompatibleDC(target);
    // The bitmap covers only the clip box; the window origin set below maps target coordinates
    // onto it.
    target->GetClipBox(&m_rect);
    // If no bitmap can be made, the context stays without one, and the destructor then copies
    // nothing.
    if (!m_bitmap.CreateCompatibleBitmap(target, m_rect.Width(), m_rect.Height()))
        return;
    m_oldBitmap = SelectObject(&m_bitmap);
    // Qt widgets cannot be read back while they paint: what the handler leaves untouched then
    // stays transparent and the target shows through it at the end.
    m_startedFromTarget = target->GetImage() != nullptr;
    if (m_startedFromTarget)
        BitBlt(0, 0, m_rect.Width(), m_rect.Height(), target, m_rect.left, m_rect.top, SRCCOPY);
    else
        m_bitmap.GetImage().fill(Qt::transparent);
    SetWindowOrg(m_rect.left, m_rect.top);
}

CMemoryDC::~CMemoryDC()
{
    if (!m_pDC)
        return;
    if (!m_bMemDC) {
        Detach();
        return;
    }
    if (GetCurrentBitmap() == &m_bitmap) {
        if (m_startedFromTarget) {
            m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left, m_rect.top,
                          SRCCOPY);
        } else if (QPainter* p = m_pDC->GetPainter()) {
            p->save();
            p->setCompositionMode(QPainter::CompositionMode_SourceOver);
            p->drawImage(m_rect.TopLeft().ToQPoint(), m_bitmap.GetImage());
            p->restore();
        }
    }
    if (m_oldBitmap)
        SelectObject(m_oldBitmap);
    DeleteDC();
}

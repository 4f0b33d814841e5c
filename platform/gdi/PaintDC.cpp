/*
 * Records the update region's bounds as rcPaint even when attaching fails, then clips to that
 * region unless it is empty.
 */
#include "platform/gdi/PaintDC.h"

CPaintDC::CPaintDC(QPaintDevice* window, const QRegion& update)
{
    m_ps.rcPaint = CRect(update.boundingRect());
    if (!Attach(window) || update.isEmpty())
        return;
    CRgn clip;
    clip.SetQRegion(update);
    SelectClipRgn(&clip);
}

/*
 * Builds regions as QRegions from corners given in any order and tests points against them.
 */
#include "platform/gdi/Rgn.h"

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom)
{
    CRect r(left, top, right, bottom);
    r.NormalizeRect();
    m_region = QRegion(r.ToQRect());
    return SetCreated();
}

BOOL CRgn::CreateEllipticRgn(int left, int top, int right, int bottom)
{
    CRect r(left, top, right, bottom);
    r.NormalizeRect();
    // An empty rectangle gives an empty region rather than a degenerate ellipse.
    m_region = r.IsRectEmpty() ? QRegion() : QRegion(r.ToQRect(), QRegion::Ellipse);
    return SetCreated();
}

BOOL CRgn::PtInRegion(int x, int y) const
{
    return m_region.contains(QPoint(x, y)) ? TRUE : FALSE;
}

void CRgn::SetQRegion(const QRegion& region)
{
    m_region = region;
    SetCreated();
}

#include "platform/gdi/Rgn.h"

#include <QPolygon>

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom)
{
    CRect r(left, top, right, bottom);
    r.NormalizeRect();
    m_region = QRegion(r.ToQRect());
    return SetCreated();
}

BOOL CRgn::CreateRectRgnIndirect(const RECT* rect)
{
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}

BOOL CRgn::CreateEllipticRgn(int left, int top, int right, int bottom)
{
    CRect r(left, top, right, bottom);
    r.NormalizeRect();
    m_region = r.IsRectEmpty() ? QRegion() : QRegion(r.ToQRect(), QRegion::Ellipse);
    return SetCreated();
}

BOOL CRgn::CreateEllipticRgnIndirect(const RECT* rect)
{
    return rect ? CreateEllipticRgn(rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}

BOOL CRgn::CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
    if (!points || count < 0)
        return FALSE;
    QPolygon polygon;
    polygon.reserve(count);
    for (int i = 0; i < count; ++i)
        polygon.append(QPoint(points[i].x, points[i].y));
    m_region = QRegion(polygon, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    return SetCreated();
}

void CRgn::SetRectRgn(int left, int top, int right, int bottom)
{
    CreateRectRgn(left, top, right, bottom);
}

int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode)
{
    if (!a || (mode != RGN_COPY && !b))
        return ERROR;
    switch (mode) {
    case RGN_AND: m_region = a->m_region.intersected(b->m_region); break;
    case RGN_OR: m_region = a->m_region.united(b->m_region); break;
    case RGN_XOR: m_region = a->m_region.xored(b->m_region); break;
    case RGN_DIFF: m_region = a->m_region.subtracted(b->m_region); break;
    case RGN_COPY: m_region = a->m_region; break;
    default: return ERROR;
    }
    SetCreated();
    return Kind();
}

int CRgn::OffsetRgn(int dx, int dy)
{
    m_region.translate(dx, dy);
    return Kind();
}

BOOL CRgn::PtInRegion(int x, int y) const
{
    return m_region.contains(QPoint(x, y)) ? TRUE : FALSE;
}

BOOL CRgn::RectInRegion(const RECT* rect) const
{
    return rect && m_region.intersects(CRect(*rect).ToQRect()) ? TRUE : FALSE;
}

BOOL CRgn::EqualRgn(const CRgn* other) const
{
    return other && m_region == other->m_region ? TRUE : FALSE;
}

int CRgn::GetRgnBox(RECT* rect) const
{
    if (!rect)
        return ERROR;
    *rect = CRect(m_region.boundingRect());
    return Kind();
}

void CRgn::SetQRegion(const QRegion& region)
{
    m_region = region;
    SetCreated();
}

void CRgn::Reset()
{
    m_region = QRegion();
}

int CRgn::Kind() const
{
    if (m_region.isEmpty())
        return NULLREGION;
    return m_region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

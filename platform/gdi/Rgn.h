#pragma once
// A region: a set of pixels made of rectangles and ellipses, used for hit tests and clipping.

#include "platform/gdi/GdiObject.h"
#include "platform/gdi/Rect.h"

#include <QRegion>

class CRgn : public CGdiObject {
public:
    CRgn() = default;

    BOOL CreateRectRgn(int left, int top, int right, int bottom);
    // The ellipse inscribed in the rectangle (right and bottom edges outside).
    BOOL CreateEllipticRgn(int left, int top, int right, int bottom);
    BOOL PtInRegion(int x, int y) const;
    BOOL PtInRegion(POINT p) const { return PtInRegion(p.x, p.y); }

    const QRegion& ToQRegion() const { return m_region; }
    void SetQRegion(const QRegion& region);

private:
    QRegion m_region;
};

#pragma once
// A region: a set of pixels made of rectangles and ellipses, used for hit tests and clipping.

#include "platform/gdi/GdiObject.h"
#include "platform/gdi/Rect.h"

#include <QRegion>

class CRgn : public CGdiObject {
public:
    CRgn() = default;

    BOOL CreateRectRgn(int left, int top, int right, int bottom);
    BOOL CreateRectRgnIndirect(const RECT* rect);
    // The ellipse inscribed in the rectangle (right and bottom edges outside).
    BOOL CreateEllipticRgn(int left, int top, int right, int bottom);
    BOOL CreateEllipticRgnIndirect(const RECT* rect);
    BOOL CreatePolygonRgn(const POINT* points, int count, int fillMode);
    void SetRectRgn(int left, int top, int right, int bottom);
    // Combines a and b into this region; the result kind (NULLREGION, SIMPLEREGION,
    // COMPLEXREGION) or ERROR.
    int CombineRgn(const CRgn* a, const CRgn* b, int mode);
    int OffsetRgn(int dx, int dy);
    BOOL PtInRegion(int x, int y) const;
    BOOL PtInRegion(POINT p) const { return PtInRegion(p.x, p.y); }
    BOOL RectInRegion(const RECT* rect) const;
    BOOL EqualRgn(const CRgn* other) const;
    int GetRgnBox(RECT* rect) const;

    const QRegion& ToQRegion() const { return m_region; }
    void SetQRegion(const QRegion& region);

protected:
    void Reset() override;

private:
    int Kind() const;
    QRegion m_region;
};

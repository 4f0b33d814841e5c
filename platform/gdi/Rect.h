#pragma once
// Point, size and rectangle with the arithmetic drawing code uses. A rectangle holds its left
// and top edges and the first column and row past its right and bottom edges, so its width is
// right - left; conversions to and from Qt keep that meaning.

#include "platform/wintypes/WinTypes.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <algorithm>

class CPoint : public POINT {
public:
    constexpr CPoint() : POINT{0, 0} {}
    constexpr CPoint(LONG px, LONG py) : POINT{px, py} {}
    constexpr CPoint(POINT p) : POINT(p) {}
    explicit CPoint(QPoint p) : POINT{p.x(), p.y()} {}

    void Offset(LONG dx, LONG dy) { x += dx; y += dy; }
    QPoint ToQPoint() const { return {x, y}; }

    CPoint operator+(POINT o) const { return {x + o.x, y + o.y}; }
    CPoint operator-(POINT o) const { return {x - o.x, y - o.y}; }
    CPoint operator-() const { return {-x, -y}; }
    CPoint& operator+=(POINT o) { x += o.x; y += o.y; return *this; }
    CPoint& operator-=(POINT o) { x -= o.x; y -= o.y; return *this; }
};

class CSize : public SIZE {
public:
    constexpr CSize() : SIZE{0, 0} {}
    constexpr CSize(LONG w, LONG h) : SIZE{w, h} {}
    constexpr CSize(SIZE s) : SIZE(s) {}
    explicit CSize(QSize s) : SIZE{s.width(), s.height()} {}

    QSize ToQSize() const { return {cx, cy}; }
};

class CRect : public RECT {
public:
    constexpr CRect() : RECT{0, 0, 0, 0} {}
    constexpr CRect(LONG l, LONG t, LONG r, LONG b) : RECT{l, t, r, b} {}
    constexpr CRect(const RECT& r) : RECT(r) {}
    constexpr CRect(POINT topLeft, SIZE size) : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}
    constexpr CRect(POINT topLeft, POINT bottomRight) : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}
    explicit CRect(const QRect& r) : RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()} {}

    constexpr LONG Width() const { return right - left; }
    constexpr LONG Height() const { return bottom - top; }
    constexpr CSize Size() const { return {Width(), Height()}; }
    constexpr CPoint TopLeft() const { return {left, top}; }
    constexpr CPoint BottomRight() const { return {right, bottom}; }
    constexpr CPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }
    // Empty: no area (width or height zero or negative).
    constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
    constexpr bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    constexpr bool PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

    void SetRect(LONG l, LONG t, LONG r, LONG b) { left = l; top = t; right = r; bottom = b; }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    void OffsetRect(LONG dx, LONG dy) { left += dx; right += dx; top += dy; bottom += dy; }
    void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
    void MoveToXY(LONG x, LONG y) { OffsetRect(x - left, y - top); }
    void InflateRect(LONG dx, LONG dy) { left -= dx; right += dx; top -= dy; bottom += dy; }
    void InflateRect(LONG l, LONG t, LONG r, LONG b) { left -= l; top -= t; right += r; bottom += b; }
    void DeflateRect(LONG dx, LONG dy) { InflateRect(-dx, -dy); }
    void DeflateRect(LONG l, LONG t, LONG r, LONG b) { InflateRect(-l, -t, -r, -b); }
    void NormalizeRect()
    {
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
    }
    // The common part; an empty rectangle (all zero) when they do not overlap.
    bool IntersectRect(const RECT& a, const RECT& b)
    {
        SetRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom));
        if (IsRectEmpty()) {
            SetRectEmpty();
            return false;
        }
        return true;
    }
    // The smallest rectangle holding both; an empty one does not count.
    bool UnionRect(const RECT& a, const RECT& b)
    {
        const CRect ra(a), rb(b);
        if (ra.IsRectEmpty())
            *this = rb.IsRectEmpty() ? CRect() : rb;
        else if (rb.IsRectEmpty())
            *this = ra;
        else
            SetRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom));
        return !IsRectEmpty();
    }

    QRect ToQRect() const { return {left, top, Width(), Height()}; }

    CRect operator&(const RECT& o) const { CRect r; r.IntersectRect(*this, o); return r; }
    CRect operator|(const RECT& o) const { CRect r; r.UnionRect(*this, o); return r; }
    CRect& operator+=(POINT p) { OffsetRect(p); return *this; }
    CRect& operator-=(POINT p) { OffsetRect(-p.x, -p.y); return *this; }
};

// The rectangle between two corners given in any order.
inline QRect NormalizedRect(int left, int top, int right, int bottom)
{
    CRect r(left, top, right, bottom);
    r.NormalizeRect();
    return r.ToQRect();
}

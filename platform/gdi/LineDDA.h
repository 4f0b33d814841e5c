#pragma once
// The system's line walk: calls visit(x, y) for each pixel of the one-pixel line from (x1, y1)
// towards (x2, y2), the end point itself left out (Bresenham's stepping).

#include <cstdlib>

template <class Visit>
void LineDDA(int x1, int y1, int x2, int y2, Visit visit)
{
    int x = x1, y = y1;
    const int dx = std::abs(x2 - x), dy = -std::abs(y2 - y);
    const int sx = x < x2 ? 1 : -1, sy = y < y2 ? 1 : -1;
    int err = dx + dy;
    while (x != x2 || y != y2) {
        visit(x, y);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

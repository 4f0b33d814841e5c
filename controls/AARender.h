#pragma once
// Anti-aliased drawing over a rectangle of a device context: the rectangle is copied into a
// 32-bit off-screen buffer (or the buffer is filled with a colour), paths, lines and ellipses
// are rendered into it with sub-pixel accuracy, and End copies the buffer back.
//
// Colours are one 32-bit word: (COLORREF << 8) | alpha, so red is bits 8-15, green 16-23,
// blue 24-31 and alpha (255 opaque) bits 0-7. Coordinates are pixels of the rectangle with
// (0, 0) at its top-left corner.
//
// Buffers larger than the memory limit, or that memory cannot hold, live in a temporary file
// mapped into memory; the file has a unique, unpredictable name and is unlinked as soon as it
// is mapped, so it never outlives the surface. When no buffer can be made Begin returns false
// and nothing is drawn or copied.

#include "platform/gdi/GdiTypes.h"

#include <cstddef>
#include <memory>
#include <vector>

// Cap and join codes: 0 round/round, 1 square/bevel, 2 butt/miter, 3 round/miter-revert.
struct AARenderPen {
    BYTE cap = 0;
    BYTE join = 0;
    WORD dashStart = 0;
    std::vector<WORD> dashes;  // a pen is dashed when both arrays hold an entry
    std::vector<WORD> gaps;
};

// The colour word for a COLORREF and an alpha.
constexpr DWORD AAColor(COLORREF color, BYTE alpha = 255)
{
    return (color << 8) | alpha;
}

class CAARender {
public:
    CAARender();
    ~CAARender();
    CAARender(const CAARender&) = delete;
    CAARender& operator=(const CAARender&) = delete;

    void SetPen(AARenderPen pen);
    // Lays the surface over (x, y, width, height) of the target, in the target's logical
    // coordinates. fill: start from the colour, opaque; otherwise from the target's pixels.
    // An empty rectangle is no error: the surface then draws and copies nothing.
    bool Begin(HDC target, int x, int y, int width, int height, COLORREF color, bool fill);
    // Copies the surface back to the target and releases it; false when Begin had failed.
    bool End();

    bool BeginPath();
    // Each returns the path's vertex count, 0 when no path is open.
    int MoveTo(double x, double y);
    int LineTo(double x, double y);
    void ClosePolygon();
    // Appends a rounded rectangle (radius made to fit), joined to what the path holds.
    int AddRoundRect(double x1, double y1, double x2, double y2, double radius);
    bool FillPath(DWORD color, bool evenOdd);
    bool StrokePath(DWORD color, double width);
    // Closes the path; one neither filled nor stroked is filled with the target's background
    // colour.
    bool EndPath();
    void DrawLine(double x1, double y1, double x2, double y2, double width, DWORD color);
    void DrawEllipse(double cx, double cy, double rx, double ry, double width, DWORD color, int steps);

    // Buffers above this many bytes go to a temporary file (256 MiB unless changed).
    static void SetMemoryLimit(std::size_t bytes);

private:
    struct Surface;
    void Release();

    AARenderPen m_pen;
    HDC m_target = nullptr;
    int m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    bool m_begun = false;
    std::unique_ptr<Surface> m_surface;  // null: empty rectangle or no buffer
    struct PathState;
    std::unique_ptr<PathState> m_path;
};

#pragma once
// A pen: style, width and colour. Pens of width 0 or 1 are one pixel wide whatever the
// context (their dash styles step pixel by pixel); wider pens are outlines of that width with
// the caps and joins their style asks for (round when it names none).

#include "platform/gdi/GdiObject.h"

#include <QPen>

class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }

    BOOL CreatePen(int style, int width, COLORREF color);

    int Style() const { return m_style & PS_STYLE_MASK; }
    int Width() const { return m_width; }
    COLORREF Color() const { return m_color; }
    bool IsNull() const { return Style() == PS_NULL; }
    // On/off run lengths in pixels of a thin pen's dash style; null for a solid one.
    static const int* DashRuns(int style, int& count);
    // The pen for Qt's stroker (wide pens).
    QPen ToQPen() const;

private:
    int m_style = PS_SOLID;
    int m_width = 1;
    COLORREF m_color = 0;
};

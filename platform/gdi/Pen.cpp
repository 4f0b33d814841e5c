/*
 * Holds a pen's style bits, width and colour, and turns them into dash run tables for thin pens or
 * into a QPen for wide ones.
 */
#include "platform/gdi/Pen.h"

#include "platform/gdi/GdiColor.h"

BOOL CPen::CreatePen(int style, int width, COLORREF color)
{
    m_style = style;
    // A negative width counts as 0, which is drawn like 1.
    m_width = width < 0 ? 0 : width;
    m_color = color;
    return SetCreated();
}

// Runs alternate on and off, starting with on; dash-dot is 9 on, 6 off, 3 on, 6 off. Only the
// style bits count, so cap and join bits are ignored. Unknown styles give count 0 and null.
const int* CPen::DashRuns(int style, int& count)
{
    static const int dash[] = {18, 6};
    static const int dot[] = {3, 3};
    static const int dashDot[] = {9, 6, 3, 6};
    static const int dashDotDot[] = {9, 3, 3, 3, 3, 3};
    switch (style & PS_STYLE_MASK) {
    case PS_DASH: count = 2; return dash;
    case PS_DOT: count = 2; return dot;
    case PS_DASHDOT: count = 4; return dashDot;
    case PS_DASHDOTDOT: count = 6; return dashDotDot;
    default: count = 0; return nullptr;
    }
}

QPen CPen::ToQPen() const
{
    if (IsNull())
        return QPen(Qt::NoPen);
    // Width 0 becomes 1 here as well.
    QPen pen(ToQColor(m_color), m_width <= 1 ? 1 : m_width);
    switch (Style()) {
    case PS_DASH: pen.setStyle(Qt::DashLine); break;
    case PS_DOT: pen.setStyle(Qt::DotLine); break;
    case PS_DASHDOT: pen.setStyle(Qt::DashDotLine); break;
    case PS_DASHDOTDOT: pen.setStyle(Qt::DashDotDotLine); break;
    default: break;
    }
    // Caps and joins each read their own bit field; when none is set, both are round.
    switch (m_style & PS_ENDCAP_MASK) {
    case PS_ENDCAP_SQUARE: pen.setCapStyle(Qt::SquareCap); break;
    case PS_ENDCAP_FLAT: pen.setCapStyle(Qt::FlatCap); break;
    default: pen.setCapStyle(Qt::RoundCap); break;
    }
    switch (m_style & PS_JOIN_MASK) {
    case PS_JOIN_BEVEL: pen.setJoinStyle(Qt::BevelJoin); break;
    case PS_JOIN_MITER: pen.setJoinStyle(Qt::MiterJoin); break;
    default: pen.setJoinStyle(Qt::RoundJoin); break;
    }
    return pen;
}

/*
 * Turns solid, hatched and hollow brush descriptions into a style, a colour and a QBrush, then
 * marks the object as created.
 */
#include "platform/gdi/Brush.h"

#include "platform/gdi/GdiColor.h"

BOOL CBrush::CreateSolidBrush(COLORREF color)
{
    m_style = BS_SOLID;
    m_color = color;
    m_brush = QBrush(ToQColor(color));
    return SetCreated();
}

BOOL CBrush::CreateHatchBrush(int hatch, COLORREF color)
{
    // The table is indexed by hatch code in this order: horizontal, vertical, forward diagonal,
    // backward diagonal, cross, diagonal cross.
    static const Qt::BrushStyle styles[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                            Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    // A code outside the range leaves the brush unchanged and returns FALSE.
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS)
        return FALSE;
    m_style = BS_HATCHED;
    m_color = color;
    m_brush = QBrush(ToQColor(color), styles[hatch]);
    return SetCreated();
}

BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* brush)
{
    if (!brush)
        return FALSE;
    switch (brush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(brush->lbColor);
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(brush->lbHatch), brush->lbColor);
    // A hollow brush gets BS_NULL and an empty QBrush but still counts as created.
    case BS_NULL:
        Reset();
        return SetCreated();
    // Any other style fails and leaves the brush as it was.
    default: return FALSE;
    }
}

CBrush* CBrush::NewNullBrush()
{
    // The caller takes ownership of the new brush.
    auto* brush = new CBrush;
    // Only lbStyle is set; the BS_NULL branch reads no other field.
    LOGBRUSH hollow;
    hollow.lbStyle = BS_NULL;
    brush->CreateBrushIndirect(&hollow);
    return brush;
}

void CBrush::Reset()
{
    m_style = BS_NULL;
    m_color = 0;
    m_brush = QBrush();
}

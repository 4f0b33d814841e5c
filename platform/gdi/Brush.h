#pragma once
// A brush: solid colour, hatch pattern (drawn over the background colour when the context's
// background mode is opaque), or none.

#include "platform/gdi/GdiObject.h"

#include <QBrush>

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }

    BOOL CreateSolidBrush(COLORREF color);
    BOOL CreateHatchBrush(int hatch, COLORREF color);
    BOOL CreateBrushIndirect(const LOGBRUSH* brush);

    bool IsNull() const { return m_style == BS_NULL; }
    bool IsHatched() const { return m_style == BS_HATCHED; }
    COLORREF Color() const { return m_color; }
    const QBrush& ToQBrush() const { return m_brush; }

    // The hollow brush of the stock table.
    static CBrush* NewNullBrush();

private:
    void Reset();

    UINT m_style = BS_NULL;
    COLORREF m_color = 0;
    QBrush m_brush;
};

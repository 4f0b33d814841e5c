#include "platform/gdi/GdiObject.h"

#include "platform/gdi/Brush.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Pen.h"

BOOL CGdiObject::SetCreated()
{
    m_bCreated = true;
    return TRUE;
}

CGdiObject* GetStockObject(int index)
{
    // Stock objects live for the whole process; the font is made on first use because it
    // needs the font database of a running application.
    static CBrush* const brushes[] = {
        new CBrush(RGB(255, 255, 255)), new CBrush(RGB(192, 192, 192)),
        new CBrush(RGB(128, 128, 128)), new CBrush(RGB(64, 64, 64)),
        new CBrush(RGB(0, 0, 0)),       CBrush::NewNullBrush(),
    };
    static CPen* const pens[] = {
        new CPen(PS_SOLID, 1, RGB(255, 255, 255)),
        new CPen(PS_SOLID, 1, RGB(0, 0, 0)),
        new CPen(PS_NULL, 1, 0),
    };
    if (index >= WHITE_BRUSH && index <= NULL_BRUSH)
        return brushes[index - WHITE_BRUSH];
    if (index >= WHITE_PEN && index <= NULL_PEN)
        return pens[index - WHITE_PEN];
    if (index == SYSTEM_FONT || index == DEFAULT_GUI_FONT) {
        static CFont* const font = [] {
            auto* f = new CFont;
            const LOGFONT lf = InterfaceLogFont();
            f->CreateFontIndirect(&lf);
            return f;
        }();
        return font;
    }
    return nullptr;
}

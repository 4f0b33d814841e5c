/*
 * Answers system colour queries. GetSysColor first checks the index against the classic table,
 * which has one entry for each index from 0 to 30. When a Qt GUI application is running, it asks
 * PaletteColor to map the index to a role of the application palette. Indices with no role, or no
 * GUI application, take the entry from the classic table.
 */
#include "platform/gdi/GdiColor.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

// The classic scheme, used where the palette has no matching role or no application runs.
constexpr COLORREF kClassic[] = {
    RGB(200, 200, 200), RGB(0, 128, 128),   RGB(10, 36, 106),   RGB(128, 128, 128), RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240), RGB(192, 192, 192), RGB(10, 36, 106),
    RGB(212, 208, 200),
};

// Reports whether the index has a palette role, and if so writes the role's colour to out. Callers
// fall back to the classic table when it returns false.
bool PaletteColor(int index, const QPalette& pal, QColor& out)
{
    switch (index) {
    case COLOR_BTNFACE: out = pal.color(QPalette::Button); return true;
    case COLOR_MENU:
    case COLOR_MENUBAR: out = pal.color(QPalette::Window); return true;
    case COLOR_WINDOW: out = pal.color(QPalette::Base); return true;
    case COLOR_WINDOWTEXT:
    case COLOR_MENUTEXT: out = pal.color(QPalette::WindowText); return true;
    case COLOR_BTNTEXT: out = pal.color(QPalette::ButtonText); return true;
    case COLOR_HIGHLIGHT:
    case COLOR_MENUHILIGHT: out = pal.color(QPalette::Active, QPalette::Highlight); return true;
    case COLOR_HIGHLIGHTTEXT: out = pal.color(QPalette::Active, QPalette::HighlightedText); return true;
    case COLOR_BTNSHADOW: out = pal.color(QPalette::Dark); return true;
    case COLOR_3DDKSHADOW: out = pal.color(QPalette::Shadow); return true;
    case COLOR_BTNHIGHLIGHT: out = pal.color(QPalette::Light); return true;
    case COLOR_3DLIGHT: out = pal.color(QPalette::Midlight); return true;
    case COLOR_GRAYTEXT: out = pal.color(QPalette::Disabled, QPalette::Text); return true;
    case COLOR_INFOBK: out = pal.color(QPalette::ToolTipBase); return true;
    case COLOR_INFOTEXT: out = pal.color(QPalette::ToolTipText); return true;
    case COLOR_HOTLIGHT: out = pal.color(QPalette::Link); return true;
    case COLOR_INACTIVECAPTION: {
        // The inactive selection: the palette's own when it has one, else a pale highlight.
        const QColor active = pal.color(QPalette::Active, QPalette::Highlight);
        const QColor inactive = pal.color(QPalette::Inactive, QPalette::Highlight);
        if (inactive != active) {
            out = inactive;
        } else {
            const QColor base = pal.color(QPalette::Base);
            // The pale highlight is two fifths highlight and three fifths base. Highlight
            // (0,0,255) over base (255,255,255) gives (153,153,255).
            out = QColor((active.red() * 2 + base.red() * 3) / 5, (active.green() * 2 + base.green() * 3) / 5,
                         (active.blue() * 2 + base.blue() * 3) / 5);
        }
        return true;
    }
    default: return false;
    }
}

} // namespace

COLORREF GetSysColor(int index)
{
    // Out-of-range indices give 0 without consulting the palette.
    if (index < 0 || index >= static_cast<int>(std::size(kClassic)))
        return 0;
    // The palette is consulted only when the running instance is a QGuiApplication; a plain core
    // application gets the classic values.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QColor c;
        if (PaletteColor(index, QGuiApplication::palette(), c))
            return FromQColor(c);
    }
    return kClassic[index];
}

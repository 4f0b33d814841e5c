#pragma once
// Conversions between COLORREF (0x00BBGGRR) and Qt colours, and the system colours.

#include "platform/gdi/GdiTypes.h"

#include <QColor>

inline QColor ToQColor(COLORREF c, int alpha = 255)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c), alpha);
}

inline COLORREF FromQColor(const QColor& c)
{
    return RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue()));
}

// The colour of a system element (COLOR_BTNFACE, COLOR_HIGHLIGHT, ...), following the
// application's palette when an application with a palette runs, else the classic values.
// Unknown indices give 0.
COLORREF GetSysColor(int index);

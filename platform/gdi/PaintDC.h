#pragma once
// The context a window paints with inside its paint event: it draws on the window and is
// clipped to the area being repainted, which it also reports as its clip box.

#include "platform/gdi/DC.h"

struct PAINTSTRUCT {
    BOOL fErase = FALSE;
    RECT rcPaint{};
};

class CPaintDC : public CDC {
public:
    // window: the widget being painted (a QWidget is a QPaintDevice); update: the paint
    // event's region.
    CPaintDC(QPaintDevice* window, const QRegion& update);

    PAINTSTRUCT m_ps;
};

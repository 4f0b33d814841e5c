#pragma once
// Base of the drawing objects (pens, brushes, fonts, bitmaps, regions). An object is created
// empty and made by one of its Create calls; the stock objects are shared by every context.

#include "platform/gdi/GdiTypes.h"

class CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject() = default;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    // This object when it has been made, null otherwise.
    HGDIOBJ GetSafeHandle() const { return m_bCreated ? const_cast<CGdiObject*>(this) : nullptr; }

protected:
    // Marks the object made; returns TRUE for the Create calls to pass on.
    BOOL SetCreated();

private:
    bool m_bCreated = false;
};

// One of the shared objects (WHITE_BRUSH, NULL_PEN, DEFAULT_GUI_FONT, ...); null for an
// unknown index.
CGdiObject* GetStockObject(int index);

#pragma once
// Base of the drawing objects (pens, brushes, fonts, bitmaps, regions). An object is created
// empty, made by one of its Create calls and can be deleted and made again; the stock objects
// are shared by every context and are never deleted.

#include "platform/gdi/GdiTypes.h"

class CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject() = default;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    // This object when it has been made, null otherwise.
    HGDIOBJ GetSafeHandle() const { return m_bCreated ? const_cast<CGdiObject*>(this) : nullptr; }
    bool IsStock() const { return m_bStock; }
    // Forgets what the object holds; a stock object stays as it is.
    BOOL DeleteObject();

protected:
    virtual void Reset() = 0;
    // Marks the object made; returns TRUE for the Create calls to pass on.
    BOOL SetCreated();

private:
    friend CGdiObject* GetStockObject(int index);

    bool m_bCreated = false;
    bool m_bStock = false;
};

// One of the shared objects (WHITE_BRUSH, NULL_PEN, DEFAULT_GUI_FONT, ...); null for an
// unknown index.
CGdiObject* GetStockObject(int index);

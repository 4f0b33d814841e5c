#pragma once
// A bitmap: 32-bit pixels with premultiplied alpha (opaque as made), held in a QImage. It can
// be selected into one memory context at a time; destroying it while selected first takes it
// out of that context.

#include "platform/gdi/GdiObject.h"

#include <QImage>

class CBitmap : public CGdiObject {
public:
    CBitmap() = default;
    ~CBitmap() override;

    // Black pixels, the given size (at least 1 x 1, as the system makes them).
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);

    QImage& GetImage() { return m_image; }

private:
    friend class CDC;
    QImage m_image;
    CDC* m_pSelectedInto = nullptr;
};

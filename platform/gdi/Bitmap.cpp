/*
 * Holds a bitmap's pixels and its link back to the memory context it is selected into.
 */
#include "platform/gdi/Bitmap.h"

#include "platform/gdi/DC.h"

#include <algorithm>

CBitmap::~CBitmap()
{
    // Takes the bitmap out of its context so the context does not keep painting into a destroyed
    // image.
    if (m_pSelectedInto)
        m_pSelectedInto->ReleaseBitmap();
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* /*dc*/, int width, int height)
{
    if (m_pSelectedInto)
        return FALSE;
    // A size of 0 x 5 becomes 1 x 5.
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return FALSE;
    image.fill(Qt::black);
    m_image = std::move(image);
    return SetCreated();
}

#include "platform/gdi/Bitmap.h"

#include "platform/gdi/DC.h"

#include <algorithm>

CBitmap::~CBitmap()
{
    if (m_pSelectedInto)
        m_pSelectedInto->ReleaseBitmap();
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* /*dc*/, int width, int height)
{
    if (m_pSelectedInto)
        return FALSE;
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return FALSE;
    image.fill(Qt::black);
    m_image = std::move(image);
    return SetCreated();
}

BOOL CBitmap::CreateFromImage(const QImage& image)
{
    if (m_pSelectedInto || image.isNull())
        return FALSE;
    QImage copy = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (copy.isNull())
        return FALSE;
    m_image = std::move(copy);
    return SetCreated();
}

int CBitmap::GetBitmap(BITMAP* bm) const
{
    if (!bm || m_image.isNull())
        return 0;
    bm->bmType = 0;
    bm->bmWidth = m_image.width();
    bm->bmHeight = m_image.height();
    bm->bmWidthBytes = static_cast<LONG>(m_image.bytesPerLine());
    bm->bmPlanes = 1;
    bm->bmBitsPixel = 32;
    bm->bmBits = nullptr;
    return static_cast<int>(sizeof(BITMAP));
}

void CBitmap::Reset()
{
    if (m_pSelectedInto)
        m_pSelectedInto->ReleaseBitmap();
    m_image = QImage();
}

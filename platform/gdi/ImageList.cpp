/*
 * Keeps an image list as shared ImageListData holding pictures of one fixed size, so a CImageList
 * and any other holder of a reference see the same pictures. Create must run before Add, Remove or
 * SetBkColor can do anything. Each of those, and Draw, checks for a list and fails quietly without
 * one. Add brings every picture to the list's cx by cy, either by cutting a strip or by scaling.
 * Draw paints one picture by index through the context's QPainter, optionally over the background
 * colour and tinted.
 */
#include "platform/gdi/ImageList.h"

#include "platform/gdi/DC.h"
#include "platform/gdi/GdiColor.h"

#include <QPainter>

// enable_shared_from_this lets Attach turn a raw HIMAGELIST back into a shared owner of the same
// data.
struct ImageListData : std::enable_shared_from_this<ImageListData> {
    int cx = 0;
    int cy = 0;
    // CLR_NONE means nothing is filled behind drawn pictures.
    COLORREF bk = CLR_NONE;
    std::vector<QImage> images;
};

namespace {

QImage Blank(int cx, int cy)
{
    QImage image(cx, cy, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Returns the picture at exactly cx by cy. A picture already that size only changes format. Any
// other is scaled keeping its aspect ratio and centred on a transparent canvas, so 20x10 into
// 16x16 becomes 16x8 drawn at (0, 4).
QImage Fitted(const QImage& image, int cx, int cy)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (out.width() == cx && out.height() == cy)
        return out;
    QImage canvas = Blank(cx, cy);
    const QImage scaled = out.scaled(cx, cy, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter p(&canvas);
    p.drawImage((cx - scaled.width()) / 2, (cy - scaled.height()) / 2, scaled);
    return canvas;
}

} // namespace

// Replaces any list held before. A non-positive size fails and keeps the old list; a negative
// initial reserves nothing.
BOOL CImageList::Create(int cx, int cy, UINT /*flags*/, int initial, int /*grow*/)
{
    if (cx <= 0 || cy <= 0)
        return FALSE;
    m_list = std::make_shared<ImageListData>();
    m_list->cx = cx;
    m_list->cy = cy;
    m_list->images.reserve(static_cast<size_t>(std::max(initial, 0)));
    return TRUE;
}

BOOL CImageList::DeleteImageList()
{
    // TRUE only when a list was held, so a second call returns FALSE.
    const bool had = m_list != nullptr;
    m_list.reset();
    return had ? TRUE : FALSE;
}

BOOL CImageList::Attach(HIMAGELIST list)
{
    if (!list)
        return FALSE;
    // shared_from_this needs the data still owned by some shared_ptr; the new reference keeps it
    // alive alongside the others.
    m_list = list->shared_from_this();
    return TRUE;
}

int CImageList::Add(const QImage& image, COLORREF mask)
{
    if (!m_list || image.isNull())
        return -1;
    // Non-premultiplied ARGB lets the colour-key test below compare raw RGB.
    QImage source = image.convertToFormat(QImage::Format_ARGB32);
    if (mask != CLR_NONE) {
        // The key has full alpha, so OR-ing each pixel with full alpha matches on RGB alone,
        // whatever the pixel's own alpha; a match becomes fully transparent.
        const QRgb key = ToQColor(mask).rgb();
        for (int y = 0; y < source.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(source.scanLine(y));
            for (int x = 0; x < source.width(); ++x)
                if ((row[x] | 0xFF000000) == key)
                    row[x] = 0;
        }
    }
    // The count before appending is the index of the first picture added.
    const int first = GetImageCount();
    const int cx = m_list->cx, cy = m_list->cy;
    // A strip exactly cy tall and a whole multiple of cx wide is cut into pictures from left to
    // right, so 48x16 into a 16x16 list adds three. Anything else becomes one scaled picture.
    if (source.height() == cy && source.width() > cx && source.width() % cx == 0) {
        for (int x = 0; x < source.width(); x += cx)
            m_list->images.push_back(source.copy(x, 0, cx, cy).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    } else {
        m_list->images.push_back(Fitted(source, cx, cy));
    }
    return first;
}

BOOL CImageList::Remove(int index)
{
    if (!m_list)
        return FALSE;
    // Erasing one picture shifts every later picture down by one index.
    if (index == -1) {
        m_list->images.clear();
        return TRUE;
    }
    if (index < 0 || index >= GetImageCount())
        return FALSE;
    m_list->images.erase(m_list->images.begin() + index);
    return TRUE;
}

int CImageList::GetImageCount() const
{
    return GetImageCount(m_list.get());
}

int CImageList::GetImageCount(HIMAGELIST list)
{
    return list ? static_cast<int>(list->images.size()) : 0;
}

CSize CImageList::GetIconSize(HIMAGELIST list)
{
    return list ? CSize(list->cx, list->cy) : CSize();
}

QImage CImageList::GetImage(int index) const
{
    if (!m_list || index < 0 || index >= GetImageCount())
        return {};
    return m_list->images[static_cast<size_t>(index)];
}

COLORREF CImageList::SetBkColor(COLORREF color)
{
    if (!m_list)
        return CLR_NONE;
    return std::exchange(m_list->bk, color);
}

BOOL CImageList::Draw(CDC* dc, int index, POINT pt, UINT style) const
{
    return Draw(m_list.get(), dc, index, pt, style);
}

BOOL CImageList::Draw(HIMAGELIST list, CDC* dc, int index, POINT pt, UINT style)
{
    if (!list || !dc || index < 0 || index >= static_cast<int>(list->images.size()))
        return FALSE;
    QPainter* p = dc->GetPainter();
    if (!p)
        return FALSE;
    const QImage& image = list->images[static_cast<size_t>(index)];
    // save and restore keep the caller's composition mode and other painter state.
    p->save();
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The background fills the whole cx by cy cell at pt, not only the picture's opaque pixels.
    if (list->bk != CLR_NONE && !(style & ILD_TRANSPARENT))
        p->fillRect(QRect(pt.x, pt.y, list->cx, list->cy), ToQColor(list->bk));
    // ILD_BLEND50 wins when both blend bits are set.
    const int tint = (style & ILD_BLEND50) ? 128 : (style & ILD_BLEND25) ? 64 : 0;
    if (tint == 0) {
        p->drawImage(QPoint(pt.x, pt.y), image);
    } else {
        QImage tinted = image;
        QPainter tp(&tinted);
        // SourceAtop lays the highlight only where the picture has pixels and keeps its alpha, so
        // transparent parts stay transparent. The tint goes on a copy, and the stored picture is
        // unchanged.
        tp.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        tp.fillRect(tinted.rect(), ToQColor(GetSysColor(COLOR_HIGHLIGHT), tint));
        tp.end();
        p->drawImage(QPoint(pt.x, pt.y), tinted);
    }
    p->restore();
    return TRUE;
}

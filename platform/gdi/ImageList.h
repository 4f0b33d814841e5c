#pragma once
// An image list: pictures of one size, drawn by index. A list lives as long as some
// CImageList or control holds it, so a control never draws from a list that is gone.

#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/Rect.h"

#include <QImage>

#include <memory>
#include <vector>

struct ImageListData;
using HIMAGELIST = ImageListData*;
using ImageListRef = std::shared_ptr<ImageListData>;

// Draw styles.
constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;
constexpr UINT ILD_BLEND25 = 0x0002;
constexpr UINT ILD_BLEND50 = 0x0004;
constexpr UINT ILD_FOCUS = ILD_BLEND25;
constexpr UINT ILD_SELECTED = ILD_BLEND50;
// Creation flags (the colour depth is always 32 bits here).
constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR16 = 0x0010;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;

class CDC;

class CImageList {
public:
    CImageList() = default;
    ~CImageList() = default;
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    // An empty list of cx by cy pictures; initial and grow are accepted for the record.
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // Lets go of the list (it ends when nothing else holds it).
    BOOL DeleteImageList();
    HIMAGELIST GetSafeHandle() const { return m_list.get(); }
    const ImageListRef& Ref() const { return m_list; }
    // Shares a list held elsewhere; the list must still be alive.
    BOOL Attach(HIMAGELIST list);

    // Adds the picture; one as wide as several pictures adds each of them, another size is
    // scaled into the list's size. Pixels of the mask colour become transparent. Returns the
    // first new index, -1 on failure.
    int Add(const QImage& image, COLORREF mask = CLR_NONE);
    // -1 removes every picture.
    BOOL Remove(int index);
    int GetImageCount() const;
    QImage GetImage(int index) const;
    // The colour drawn behind pictures without ILD_TRANSPARENT; CLR_NONE for none. Returns the
    // old one.
    COLORREF SetBkColor(COLORREF color);

    // ILD_BLEND25 and ILD_BLEND50 tint the picture with the highlight colour.
    BOOL Draw(CDC* dc, int index, POINT pt, UINT style) const;
    static BOOL Draw(HIMAGELIST list, CDC* dc, int index, POINT pt, UINT style);
    // The picture size and count of a list by its handle; 0 for none.
    static CSize GetIconSize(HIMAGELIST list);
    static int GetImageCount(HIMAGELIST list);

private:
    ImageListRef m_list;
};

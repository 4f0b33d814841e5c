#pragma once
// The image basket's list: copies of browser records collected from any folder, each drawn in
// a fixed 80×80 cell with its thumbnail (scaled down to fit, outlined in red with a shadow) or
// the file's icon while it has none. The basket owns the copies; item i shows record i, and
// the basket never sorts. Thumbnails missing from the copies are made by the list's thumbnail
// worker, the cells on screen first.

#include "browser/ThumbListCtrl.h"
#include "platform/gdi/Pen.h"

// The basket's cell size.
extern int g_nBasketCellWidth;
extern int g_nBasketCellHeight;

// Where a w×h thumbnail is drawn inside the picture area: at its own size, centred, when it
// fits; else scaled so that the side with the larger ratio fills the area, centred.
CRect BasketPictureRect(int w, int h, const CRect& area);

class CPendingListCtrl : public CThumbListCtrl, public IImageBasket {
public:
    CPendingListCtrl();
    ~CPendingListCtrl() override;

    // The base's creation, then 80×80 image lists, a 110×100 icon spacing and the basket
    // pointer.
    BOOL Create(DWORD style, const RECT& rect, QWidget* parent, UINT id) override;

    // Appends a copy of the record; nothing for a null record or a path already in the basket.
    void AddItemCopy(const CFileItem* record);
    // Copies of the records, with the thumbnail worker paused meanwhile.
    void AddItemCopies(const std::vector<const CFileItem*>& records) override;
    // The full paths of every record, in basket order.
    QStringList Paths() const;
    void RenamePath(const QString& oldPath, const QString& newPath, const QString& newName) override;

    BOOL GetItemTipText(int index, QString* text) override;

protected:
    BOOL WantsControlDraw() override { return TRUE; }
    BOOL OnDrawControl(CDC* dc, CRect rect) override;
    BOOL WantsItemNotify() override { return TRUE; }
    BOOL WantsControlPostDraw() override { return TRUE; }
    BOOL WantsItemDraw(int, UINT, LPARAM) override { return TRUE; }
    BOOL OnCustomDrawItem(CDC* dc, int item, UINT state, LPARAM lParam) override;
    BOOL WantsSubItemNotify(int, UINT, LPARAM) override { return TRUE; }
    COLORREF GetSubItemTextColor(int item, int subItem, UINT state, LPARAM lParam) override;

private:
    CPen m_penRed;
    CImageList m_ilCells;
};

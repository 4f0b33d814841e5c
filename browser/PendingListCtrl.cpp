/*
 * Keeps the image basket's list. Copies of browser records are appended without duplicate paths,
 * renamed in place and drawn cell by cell by the custom-draw hooks. Create must run first, since
 * it builds the 80×80 image list and publishes the list through g_pPendingList. OnCustomDrawItem
 * reads record i for item i and sizes each thumbnail with BasketPictureRect; items without a
 * thumbnail get the shell's large icon instead.
 */
#include "browser/PendingListCtrl.h"

#include "browser/FileListCtrl.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiColor.h"
#include "platform/kit/qt/KitDraw.h"
#include "platform/shell/ShellInfo.h"
#include "res/StringTable.h"

#include <QPainter>

int g_nBasketCellWidth = 80;
int g_nBasketCellHeight = 80;

namespace {

// The icon view's cell is the picture cell with this much room added for the spacing.
constexpr int kSpacingExtraX = 30;
constexpr int kSpacingExtraY = 20;
constexpr int kPictureInset = 10;
constexpr int kShadowDepth = 6;

} // namespace

// Zero or negative sizes give an empty rect, which the drawing code skips. Example: a 200×100
// thumbnail in a 60×60 area has ratios 3.33 and 1.67, so the width wins: h = 60·100/200 = 30 and w
// = 60, placed 15 below the top. A 40×20 thumbnail fits, so it stays 40×20, placed 10 in and 20
// down.
CRect BasketPictureRect(int w, int h, const CRect& area)
{
    const int aw = area.Width(), ah = area.Height();
    if (w <= 0 || h <= 0 || aw <= 0 || ah <= 0)
        return CRect();
    const double rx = double(w) / aw, ry = double(h) / ah;
    if (std::max(rx, ry) > 1) {
        if (rx >= ry) {
            // The 64-bit product keeps aw·h from overflowing before the division.
            h = int(std::int64_t(aw) * h / w);
            w = aw;
        } else {
            w = int(std::int64_t(ah) * w / h);
            h = ah;
        }
    }
    const int x = area.left + (aw - w) / 2;
    const int y = area.top + (ah - h) / 2;
    return CRect(x, y, x + w, y + h);
}

CPendingListCtrl::CPendingListCtrl()
{
    m_penRed.CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
}

CPendingListCtrl::~CPendingListCtrl()
{
    // The records go while this class's hooks still answer for the items.
    RemoveAllItems();
}

BOOL CPendingListCtrl::Create(DWORD style, const RECT& rect, QWidget* parent, UINT id)
{
    if (!CThumbListCtrl::Create(style, rect, parent, id))
        return FALSE;
    // The base's lists bring the folder picture the worker lays under folder thumbnails.
    CreateImageLists();
    // One 80×80 list serves both views, so large and small icon modes reserve the same cell.
    // Changing the globals after Create leaves the existing cells as they are.
    m_ilCells.Create(g_nBasketCellWidth, g_nBasketCellHeight, ILC_COLOR16, 1, 1);
    SetImageList(&m_ilCells, LVSIL_NORMAL);
    SetImageList(&m_ilCells, LVSIL_SMALL);
    SetIconSpacing(g_nBasketCellWidth + kSpacingExtraX, g_nBasketCellHeight + kSpacingExtraY);
    g_pPendingList = this;
    return TRUE;
}

void CPendingListCtrl::AddItemCopy(const CFileItem* record)
{
    if (!record)
        return;
    // This is a linear scan by full path, so each added record is compared against every record
    // already in the basket.
    for (const CFileItem* item : GetItems())
        if (item->m_strPath == record->m_strPath)
            return;
    // The basket keeps its own copy of the record. The label uses the count before insertion, so
    // the third record gets "T 02".
    auto* copy = new CFileItem;
    copy->CopyFrom(*record);
    // The text is never shown: the cells are drawn here.
    InsertRecord(copy, QString::asprintf("T %02d", GetItemCount()));
}

void CPendingListCtrl::AddItemCopies(const std::vector<const CFileItem*>& records)
{
    // The worker stays stopped while the copies go in and is started again with them in the list.
    // Redraw is off meanwhile, so the list repaints once.
    StopThumbnailThread();
    SetRedraw(FALSE);
    for (const CFileItem* record : records)
        AddItemCopy(record);
    SetRedraw(TRUE);
    StartThumbnailThread();
}

QStringList CPendingListCtrl::Paths() const
{
    QStringList paths;
    for (const CFileItem* item : GetItems())
        paths.append(item->m_strPath);
    return paths;
}

void CPendingListCtrl::RenamePath(const QString& oldPath, const QString& newPath, const QString& newName)
{
    for (int i = 0; i < GetItemCount(); ++i) {
        CFileItem* item = GetRecord(i);
        if (!item || item->m_strPath != oldPath)
            continue;
        // Only the path and name change and the thumbnail stays. Every item with the old path is
        // renamed and redrawn.
        item->m_strPath = newPath;
        item->m_strName = newName;
        RedrawItems(i, i);
    }
}

BOOL CPendingListCtrl::GetItemTipText(int index, QString* text)
{
    const CFileItem* item = GetRecord(index);
    // Returns FALSE when the index has no record or no text buffer is given.
    if (!item || !text)
        return FALSE;
    *text = FileTipText(*item);
    return TRUE;
}

BOOL CPendingListCtrl::OnDrawControl(CDC* dc, CRect rect)
{
    dc->FillSolidRect(&rect, RGB(255, 255, 255));
    if (GetItemCount() == 0) {
        // With no items, the no-items text is centred 10 pixels below the top, over the white
        // fill.
        rect.top += 10;
        dc->SetBkMode(TRANSPARENT);
        dc->DrawText(LoadStringRes(IDS_NO_ITEMS), &rect, DT_CENTER);
    }
    return FALSE;
}

COLORREF CPendingListCtrl::GetSubItemTextColor(int item, int subItem, UINT, LPARAM)
{
    return (item + subItem) % 2 ? CLR_DEFAULT : RGB(255, 255, 0);
}

BOOL CPendingListCtrl::OnCustomDrawItem(CDC* dc, int item, UINT, LPARAM)
{
    if (item < 0 || std::size_t(item) >= GetItems().size())
        return FALSE;
    const CFileItem* record = GetItems()[std::size_t(item)];
    RECT icon{};
    GetItemRect(item, &icon, LVIR_ICON);
    CRect cell(icon);
    cell.DeflateRect(1, 1);
    CPen* oldPen = dc->SelectObject(&m_penRed);
    // The hollow brush makes the Rectangle calls below draw outlines only, in the red pen.
    CGdiObject* oldBrush = dc->SelectStockObject(HOLLOW_BRUSH);

    // The fill goes under the picture: the selection band colour for a selected cell, otherwise
    // the inactive caption colour for a cell IsFocusLostSelected reports.
    if (GetItemState(item, LVIS_SELECTED))
        dc->FillSolidRect(&cell, SelectionBandColor());
    else if (IsFocusLostSelected(item))
        dc->FillSolidRect(&cell, GetSysColor(COLOR_INACTIVECAPTION));

    CRect area = cell;
    // The picture area is the cell minus 10 on every side.
    area.DeflateRect(kPictureInset, kPictureInset);
    QPainter* painter = dc->GetPainter();
    if (record->m_thumb.IsValid()) {
        const CRect r = BasketPictureRect(int(record->m_thumb.GetWidth()), int(record->m_thumb.GetHeight()), area);
        if (painter && !r.IsRectEmpty())
            Draw(*painter, record->m_thumb, r.left, r.top, r.Width(), r.Height());
        // The outline and the 6-deep shadow sit 2 pixels outside the picture rect.
        dc->Rectangle(r.left - 2, r.top - 2, r.right + 2, r.bottom + 2);
        DrawItemShadow(dc, r.left - 2, r.top - 2, r.right + 2, r.bottom + 2, kShadowDepth, 100, 70, COLORREF(-1));
    } else if (painter) {
        // Without a thumbnail, the shell's large icon is centred at its own size in the picture
        // area.
        const int size = CShellIconRegistry::kLarge;
        const QPixmap pixmap = CShellIconRegistry::Instance().GetIcon(GetShellIconIndex(record->m_strPath), size);
        painter->drawPixmap(area.left + (area.Width() - size) / 2, area.top + (area.Height() - size) / 2, size,
                            size, pixmap);
    }
    dc->Rectangle(&cell);
    dc->SelectObject(oldPen);
    if (oldBrush)
        dc->SelectObject(static_cast<CBrush*>(oldBrush));
    return TRUE;
}

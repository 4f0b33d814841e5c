#pragma once
// The browser's file list: one folder's sub-folders and pictures as large icons, small icons,
// a list, a detailed report, thumbnails, or a detailed report with thumbnails. Filling, records,
// thumbnails and sorting come from CThumbListCtrl; this list adds the view modes, the report
// columns, the drawing of thumbnail cells, the sort order, tooltips, the context menus, and the
// window title and status texts while a folder is listed.

#include "browser/ThumbListCtrl.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Pen.h"

#include <functional>

// View modes of SetViewMode.
enum FileListViewMode {
    VIEW_ICONS = 0,
    VIEW_DETAILS = 1,
    VIEW_SMALL_ICONS = 2,
    VIEW_LIST = 3,
    VIEW_THUMBNAILS = 4,
    VIEW_DETAILS_THUMBNAILS = 5,
};

// Report columns.
enum FileListColumn { COL_NAME, COL_SIZE, COL_TYPE, COL_RESOLUTION, COL_FRAMES, COL_CREATED, COL_COUNT };

// Context menus of the list.
enum FileListMenuId { IDR_MENU_FILES = 155, IDR_MENU_FOLDERS = 192, IDR_MENU_NO_SELECTION = 213 };
constexpr UINT ID_ADD_TO_BASKET = 32844;
constexpr UINT ID_EXTRACT_FRAMES = 33012;
// "%d 项" and "没有可显示项"; in both places "正在读取文件夹..." while a folder is being listed.
constexpr UINT IDS_ITEM_COUNT = 61219;
constexpr UINT IDS_NO_ITEMS = 61204;
constexpr UINT IDS_LISTING = 22423;

// Compares two records as the list sorts by `column`: names and types in byte order of their
// UTF-8 text, sizes, widths and frame counts as numbers, creation dates by time. Negative
// when `a` comes first in ascending order; 0 for equal keys and unknown columns.
int CompareFileItems(const CFileItem& a, const CFileItem& b, int column);

// Shortens a name too wide for a thumbnail cell: ".." goes before its last dot (in front when
// it has none); then, while it is wider than `maxWidth`, the character four places before the
// last dot is taken out, keeping the ellipsis and the character before it. It stops when no
// such character is left.
QString ShortenCellName(const QString& name, int maxWidth, const std::function<int(const QString&)>& width);
// Breaks a name into lines of `perLine` characters by putting a blank after each full line;
// a `perLine` below 1 leaves it whole.
QString WrapCellName(const QString& name, int perLine);

// Whether the file's header gave a picture size; a file that cannot be read shows no
// resolution, frame count or caption rather than zeros.
bool HasPictureSize(const CFileItem& item);
// The five-line tooltip of a record: name, resolution, size, frames and creation date.
QString FileTipText(const CFileItem& item);

// Which context menu a right click shows: none selected, a folder among the selection, or files.
int ContextMenuFor(const std::vector<const CFileItem*>& selected);

// The list tells its surroundings by signals, which the main window wires: the status texts
// and window title while a folder is listed, and whether the thumbnail-size slider may be used
// (not while a folder's thumbnails are being prepared).
class CFileListCtrl : public CThumbListCtrl {
    Q_OBJECT
public:
    CFileListCtrl();
    ~CFileListCtrl() override;

    BOOL Create(DWORD style, const RECT& rect, QWidget* parent, UINT id) override;

    void SetViewMode(int mode);
    int GetViewMode() const;
    // Builds the image lists; the panel calls it once after creating the list.
    virtual int InitImageLists();
    virtual CFont* GetLabelFont();

    void SetItemColumns(HWND list, int index, CFileItem* item) override;
    BOOL GetItemTipText(int index, QString* text) override;
    void OnFillStart() override;
    void UpdateCountStatus() override;

    // The records of the selected items, in list order.
    std::vector<const CFileItem*> SelectedRecords() const;
    // Puts copies of the selected records into the image basket, in list order; paths
    // already there are left out.
    void AddSelectionToTray();

signals:
    void StatusTextChanged(int pane, const QString& text);
    void TitleChanged(const QString& title);
    void ThumbSizeSliderEnabled(bool enabled);

protected:
    int OnCompareItems(LPARAM data1, LPARAM data2, int column) override;
    BOOL OnNotifyReflect(NMHDR* hdr, LRESULT* result) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    bool event(QEvent* e) override;

    BOOL WantsControlDraw() override;
    BOOL OnDrawControl(CDC* dc, CRect rect) override;
    BOOL WantsItemNotify() override;
    BOOL WantsControlPostDraw() override;
    CFont* GetItemFont(int item, UINT state, LPARAM lParam) override;
    BOOL WantsItemDraw(int item, UINT state, LPARAM lParam) override;
    BOOL OnCustomDrawItem(CDC* dc, int item, UINT state, LPARAM lParam) override;
    BOOL WantsSubItemNotify(int item, UINT state, LPARAM lParam) override;
    COLORREF GetSubItemTextColor(int item, int subItem, UINT state, LPARAM lParam) override;
    COLORREF GetSubItemBkColor(int item, int subItem, UINT state, LPARAM lParam) override;

private:
    bool InThumbnailMode() const { return m_bThumbMode || m_bReportThumbs; }
    void DrawPicture(CDC* dc, const CRect& cell, const CFileItem* record, int caption);
    void DrawName(CDC* dc, int item, const CRect& cell, const CRect& label, int bandBottom, bool highlighted);
    void OnContextMenu(const NMITEMACTIVATE* nm);

    CFont m_fontItem;
    CPen m_penFocus;
    CPen m_penFrame;
    CPen m_penBorder;
    BYTE m_bThumbMode = 0;
    BYTE m_bReportThumbs = 0;
};

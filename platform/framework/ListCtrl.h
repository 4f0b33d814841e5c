#pragma once
// The list control: items with a text, an image index, a data value and state bits (focused,
// selected, cut), shown in icon, small-icon, list or report view; columns with a header that
// keeps a sort column and direction; selection by mouse and keyboard; label editing; sorting
// with a comparator.
//
// It tells its parent what happens with WM_NOTIFY (ListCtrlTypes.h): item changes with old and
// new state, insertions and deletions, clicks, column clicks, drags, label edits, key presses,
// text requests for callback texts, the visible range, and custom drawing. Every
// notification is first offered to the control itself (OnNotifyReflect), so a derived list
// can answer its own notifications, as a list that draws its items does for NM_CUSTOMDRAW.
//
// Custom drawing goes through the stages the system's list view has: control prepaint (the
// answer may ask for item notifications, a post-paint, or skip the default drawing), then
// per visible item an item prepaint (colours, font, skip, subitem notifications in report
// view, post-paint), per column a subitem prepaint and post-paint, an item post-paint, and a
// control post-paint. See ListItemDelegate.
//
// Rectangles and points are in the coordinates of the viewport, the part below the header.

#include "platform/framework/ListCtrlTypes.h"
#include "platform/framework/ListLayout.h"
#include "platform/gdi/ImageList.h"
#include "platform/gdi/Rect.h"
#include "platform/gdi/TextLayout.h"

#include <QAbstractScrollArea>

#include <vector>

class CDC;
class CFont;
class QHeaderView;
class QLineEdit;
class QStandardItemModel;
class ListItemDelegate;

class CListCtrl : public QAbstractScrollArea {
public:
    CListCtrl();
    ~CListCtrl() override;

    // Makes the control a child of parent at rect with the style (LVS_ view and options,
    // WS_VISIBLE, WS_DISABLED).
    virtual BOOL Create(DWORD style, const RECT& rect, QWidget* parent, UINT id);
    DWORD GetStyle() const { return m_dwStyle; }
    // Changes the style bits; a new view re-arranges the items.
    BOOL ModifyStyle(DWORD remove, DWORD add);
    DWORD GetExtendedStyle() const { return m_dwExStyle; }
    DWORD SetExtendedStyle(DWORD style);

    // ---- Images, font and colours ---------------------------------------------------------
    // The control holds the list until it is replaced or the control ends. Returns the old one.
    HIMAGELIST SetImageList(CImageList* list, int which);
    HIMAGELIST GetImageList(int which) const;
    // The colours are the system's window colours.
    COLORREF GetBkColor() const;
    COLORREF GetTextColor() const;
    // Cell size of the icon view; (0, 0) returns to the default.
    CSize SetIconSpacing(int cx, int cy);
    CSize GetItemSpacing() const;
    int GetStringWidth(const QString& text) const;

    // ---- Columns --------------------------------------------------------------------------
    int InsertColumn(int column, const QString& heading, int format = LVCFMT_LEFT, int width = -1);
    int GetColumnCount() const;
    int GetColumnWidth(int column) const;
    QHeaderView* GetHeaderCtrl() const { return m_header; }

    // ---- Items ----------------------------------------------------------------------------
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    // Returns the new item's index, -1 on failure.
    int InsertItem(int index, const QString& text, int image = 0);
    int InsertItem(const LVITEM* item);
    int InsertItem(UINT mask, int index, const QString& text, UINT state, UINT stateMask, int image, LPARAM data);
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    BOOL SetItemText(int index, int subItem, const QString& text);
    // The text as shown; a callback text is asked of the parent.
    QString GetItemText(int index, int subItem) const;
    BOOL SetItemData(int index, LPARAM data);
    LPARAM GetItemData(int index) const;
    // Sets the bits of `mask` to those of `state`, telling the parent of the change.
    BOOL SetItem(const LVITEM* item);
    BOOL SetItemState(int index, UINT state, UINT mask);
    UINT GetItemState(int index, UINT mask) const;
    // The next item after `start` (-1: from the first) with the LVNI_ relation, or -1.
    int GetNextItem(int start, UINT flags) const;
    UINT GetSelectedCount() const;

    // ---- Geometry -------------------------------------------------------------------------
    BOOL GetItemRect(int index, RECT* rect, UINT part) const;
    BOOL GetSubItemRect(int index, int subItem, UINT part, RECT& rect) const;
    // The item under the point, -1 for none; flags receives the LVHT_ part.
    int HitTest(CPoint point, UINT* flags = nullptr) const;
    BOOL EnsureVisible(int index, BOOL partialOk);
    // The first and last item visible now; (0, -1) when none.
    std::pair<int, int> GetVisibleRange() const;
    BOOL Arrange(UINT code = 0);

    // ---- Drawing --------------------------------------------------------------------------
    BOOL RedrawItems(int first, int last);
    BOOL Update(int index);
    // FALSE stops repainting and re-arranging until TRUE comes.
    void SetRedraw(BOOL redraw);

    // ---- Sorting --------------------------------------------------------------------------
    // Orders the items by the comparator over their data values; equal ones keep their order.
    BOOL SortItems(PFNLVCOMPARE compare, LPARAM data);
    // Sorts by a column through OnCompareItems, negated for the descending direction, and
    // shows the column and direction in the header.
    void Sort(int column, BOOL ascending = TRUE);
    int GetSortColumn() const { return m_sortColumn; }
    BOOL IsAscending() const { return m_sortAscending ? TRUE : FALSE; }

    // ---- Label editing --------------------------------------------------------------------
    // Opens an editor on the item's label (after LVN_BEGINLABELEDIT allows it); null when not.
    QLineEdit* EditLabel(int index);
    void CancelEditLabel();
    QLineEdit* GetEditControl() const { return m_editor; }

protected:
    // Offered every notification before the parent; TRUE: handled here, with *result the
    // answer, and the parent is not told.
    virtual BOOL OnNotifyReflect(NMHDR* hdr, LRESULT* result);
    // Fills the area behind the items; the default paints the background colour.
    virtual BOOL OnEraseBkgnd(CDC* dc);
    // The comparison Sort uses: negative when the item with data1 comes first in ascending
    // order. The default keeps the order.
    virtual int OnCompareItems(LPARAM data1, LPARAM data2, int column);
    // A header click: the default sorts by that column, turning the direction round on a
    // second click.
    virtual void OnColumnClick(int column);
    // A tooltip for the point: TRUE with the text and the area it belongs to.
    virtual BOOL OnToolTip(CPoint point, QString* text, CRect* area);

    // Sends a notification (hwndFrom, idFrom filled here) and returns the answer.
    LRESULT SendNotify(NMHDR* hdr, UINT code);

    bool viewportEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    friend class ListItemDelegate;
    struct Item {
        QString text;
        std::vector<QString> subItems;
        int image = 0;
        LPARAM data = 0;
        UINT state = 0;
        bool textCallback = false;
    };

    DWORD View() const { return m_dwStyle & LVS_TYPEMASK; }
    bool IsValid(int index) const { return index >= 0 && index < GetItemCount(); }
    void Relayout();
    void UpdateScrollBars();
    void NotifyVisibleRange();
    // After a sort the items on screen are others even where their indexes stay the same: the
    // next layout sends the cache hint again.
    void ForgetCacheHint() { m_lastHint = {0, -1}; }
    QPoint Offset() const;
    QRect ToView(const QRect& content) const;
    int LabelLines(int index) const;
    // The icon-view label's lines as shown: wrapped to the cell, cut to two lines with an
    // ellipsis unless the item has the focus.
    TextLayout IconLabel(int index) const;

    int TextWidth(const QString& text) const;
    void ChangeState(int index, UINT state, UINT mask);
    void SelectOnly(int index);
    void SelectRange(int from, int to);
    int RangeStart(int fallback) const;
    void MoveFocus(int index, Qt::KeyboardModifiers modifiers);
    void FinishEdit(bool accept);
    void SyncHeaderGeometry();
    WORD VirtualKey(int qtKey) const;

    UINT m_nID = 0;
    DWORD m_dwStyle = LVS_ICON;
    DWORD m_dwExStyle = 0;
    std::vector<Item> m_items;
    std::vector<int> m_columnFormats;
    QStandardItemModel* m_headerModel;
    QHeaderView* m_header;
    ImageListRef m_normalList;
    ImageListRef m_smallList;
    QSize m_spacing;
    CFont* m_pFont;
    ListLayout m_layout;
    int m_maxTextWidth = 0;  // the widest item text; -1 until measured again
    bool m_redraw = true;
    int m_sortColumn = -1;
    bool m_sortAscending = true;
    int m_anchor = -1;
    int m_pressed = -1;
    QPoint m_pressPoint;
    Qt::MouseButton m_pressButton = Qt::NoButton;
    bool m_dragStarted = false;
    QLineEdit* m_editor = nullptr;
    int m_editItem = -1;
    std::pair<int, int> m_lastHint{0, -1};
    ListItemDelegate* m_delegate;
};

/*
 * Keeps the list control's items, columns and state in memory and reports changes to the parent
 * through SendNotify, which offers each notice first to OnNotifyReflect and only then sends
 * WM_NOTIFY. Column headings live in a QStandardItemModel shown by a QHeaderView that sits in the
 * viewport's top margin, and only in report view. Items are records in m_items whose column-c text
 * is kept in subItems[c - 1]. Edits to the items adjust the anchor index, mark the cached widest
 * text width as unknown (-1) where needed, and call Relayout. State bits change only through
 * ChangeState, which keeps a single focused item and, with LVS_SINGLESEL, a single selected one.
 */
#include "platform/framework/ListCtrl.h"

#include "platform/framework/ListItemDelegate.h"
#include "platform/framework/WindowStyles.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiColor.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>

#include <algorithm>

namespace {

// The width a column gets when InsertColumn is passed a negative width.
constexpr int kDefaultColumnWidth = 100;

} // namespace

// The header starts hidden; SyncHeaderGeometry shows it once the view and columns call for it. The
// header and its model have this control as Qt parent, while the delegate is deleted in the
// destructor.
CListCtrl::CListCtrl()
    : m_headerModel(new QStandardItemModel(this)),
      m_header(new QHeaderView(Qt::Horizontal, this)),
      m_pFont(static_cast<CFont*>(GetStockObject(DEFAULT_GUI_FONT))),
      m_delegate(new ListItemDelegate(*this))
{
    m_header->setModel(m_headerModel);
    m_header->setSectionsClickable(true);
    m_header->setHighlightSections(false);
    m_header->setStretchLastSection(false);
    m_header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_header->hide();
    // Column widths drive the report layout, so every resize of a section lays the items out
    // again.
    connect(m_header, &QHeaderView::sectionResized, this, [this] { Relayout(); });
    // With LVS_NOSORTHEADER a click does nothing. Otherwise the parent gets LVN_COLUMNCLICK and
    // OnColumnClick runs whatever the parent answers.
    connect(m_header, &QHeaderView::sectionClicked, this, [this](int column) {
        if (m_dwStyle & LVS_NOSORTHEADER)
            return;
        NMLISTVIEW nm;
        nm.iSubItem = column;
        SendNotify(&nm.hdr, LVN_COLUMNCLICK);
        OnColumnClick(column);
    });
    setFont(m_pFont->ToQFont());
    setFocusPolicy(Qt::StrongFocus);
    // The viewport is neither auto-filled nor erased by Qt, so its background comes only from the
    // control's own painting.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
}

CListCtrl::~CListCtrl()
{
    delete m_delegate;
}

BOOL CListCtrl::Create(DWORD style, const RECT& rect, QWidget* parent, UINT id)
{
    m_nID = id;
    // Removing ~0u clears every bit, so the control's style becomes exactly `style`.
    ModifyStyle(~0u, style);
    PlaceChildWindow(this, style, rect, parent);
    return TRUE;
}

BOOL CListCtrl::ModifyStyle(DWORD remove, DWORD add)
{
    const DWORD old = m_dwStyle;
    m_dwStyle = (m_dwStyle & ~remove) | add;
    // A label editor only fits the view it was opened in, so a change of view cancels it.
    if ((old & LVS_TYPEMASK) != View())
        CancelEditLabel();
    SyncHeaderGeometry();
    Relayout();
    return TRUE;
}

DWORD CListCtrl::SetExtendedStyle(DWORD style)
{
    // Extended bits such as gridlines and full-row select change only the drawing, so a repaint is
    // enough and no relayout is needed.
    const DWORD old = std::exchange(m_dwExStyle, style);
    viewport()->update();
    return old;
}

// ---- Images, font and colours -----------------------------------------------------------

HIMAGELIST CListCtrl::SetImageList(CImageList* list, int which)
{
    // Any `which` other than LVSIL_SMALL selects the normal list.
    ImageListRef& slot = which == LVSIL_SMALL ? m_smallList : m_normalList;
    HIMAGELIST old = slot.get();
    slot = list ? list->Ref() : nullptr;
    Relayout();
    return old;
}

HIMAGELIST CListCtrl::GetImageList(int which) const
{
    return which == LVSIL_SMALL ? m_smallList.get() : m_normalList.get();
}

COLORREF CListCtrl::GetBkColor() const
{
    return GetSysColor(COLOR_WINDOW);
}

COLORREF CListCtrl::GetTextColor() const
{
    return GetSysColor(COLOR_WINDOWTEXT);
}

CSize CListCtrl::SetIconSpacing(int cx, int cy)
{
    const CSize old = GetItemSpacing();
    // A non-positive size in either direction resets to an empty QSize, meaning the default. The
    // return value was read before Relayout, so it is the spacing in force until now.
    m_spacing = cx > 0 && cy > 0 ? QSize(cx, cy) : QSize();
    Relayout();
    return old;
}

CSize CListCtrl::GetItemSpacing() const
{
    return CSize(m_layout.Spacing());
}

int CListCtrl::GetStringWidth(const QString& text) const
{
    return TextWidth(text);
}

int CListCtrl::TextWidth(const QString& text) const
{
    return QFontMetrics(m_pFont->ToQFont()).horizontalAdvance(text);
}

// ---- Columns ------------------------------------------------------------------------------

int CListCtrl::InsertColumn(int column, const QString& heading, int format, int width)
{
    // Out-of-range positions are clamped: with 3 columns, InsertColumn(10, ...) appends at 3, and
    // -2 inserts at 0.
    column = std::clamp(column, 0, GetColumnCount());
    m_headerModel->insertColumn(column);
    m_headerModel->setHeaderData(column, Qt::Horizontal, heading);
    const Qt::Alignment align = format == LVCFMT_RIGHT    ? Qt::AlignRight
                                : format == LVCFMT_CENTER ? Qt::AlignHCenter
                                                          : Qt::AlignLeft;
    m_headerModel->setHeaderData(column, Qt::Horizontal, QVariant::fromValue(align | Qt::AlignVCenter),
                                 Qt::TextAlignmentRole);
    m_columnFormats.insert(m_columnFormats.begin() + column, format);
    // Column c's text is subItems[c - 1], so a new column c > 0 needs an empty slot at c - 1 to
    // shift later texts right. For example, {"a", "b"} with InsertColumn(2) becomes {"a", "",
    // "b"}. Shorter vectors are left as they are, since slots they lack read as empty; inserting
    // at 0 shifts nothing.
    if (column > 0)
        for (Item& item : m_items)
            if (static_cast<int>(item.subItems.size()) >= column)
                item.subItems.insert(item.subItems.begin() + (column - 1), QString());
    m_header->resizeSection(column, width >= 0 ? width : kDefaultColumnWidth);
    SyncHeaderGeometry();
    Relayout();
    return column;
}

int CListCtrl::GetColumnCount() const
{
    return m_headerModel->columnCount();
}

int CListCtrl::GetColumnWidth(int column) const
{
    return column >= 0 && column < GetColumnCount() ? m_header->sectionSize(column) : 0;
}

void CListCtrl::SyncHeaderGeometry()
{
    // The header shows only in report view, without LVS_NOCOLUMNHEADER and with at least one
    // column; otherwise the top margin is 0.
    const bool shown = View() == LVS_REPORT && !(m_dwStyle & LVS_NOCOLUMNHEADER) && GetColumnCount() > 0;
    const int height = shown ? m_header->sizeHint().height() : 0;
    setViewportMargins(0, height, 0, 0);
    if (shown) {
        const QRect area = viewport()->geometry();
        m_header->setGeometry(area.left(), area.top() - height, area.width(), height);
        // The header scrolls with the horizontal scroll bar so its sections stay over their cells.
        m_header->setOffset(horizontalScrollBar()->value());
    }
    m_header->setVisible(shown);
}

// ---- Items --------------------------------------------------------------------------------

int CListCtrl::InsertItem(int index, const QString& text, int image)
{
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, index, text, 0, 0, image, 0);
}

int CListCtrl::InsertItem(UINT mask, int index, const QString& text, UINT state, UINT stateMask, int image,
                          LPARAM data)
{
    LVITEM item;
    item.mask = mask;
    item.iItem = index;
    item.pszText = text;
    item.state = state;
    item.stateMask = stateMask;
    item.iImage = image;
    item.lParam = data;
    return InsertItem(&item);
}

int CListCtrl::InsertItem(const LVITEM* lv)
{
    // A null record, a negative index or a subitem insert fails; an index past the end appends.
    if (!lv || lv->iItem < 0 || lv->iSubItem != 0)
        return -1;
    const int index = std::min(lv->iItem, GetItemCount());
    Item item;
    if (lv->mask & LVIF_TEXT) {
        item.text = lv->pszText;
        item.textCallback = lv->textCallback;
    }
    if (lv->mask & LVIF_IMAGE)
        item.image = lv->iImage;
    if (lv->mask & LVIF_PARAM)
        item.data = lv->lParam;
    if (lv->mask & LVIF_STATE)
        item.state = lv->state & lv->stateMask & ~LVIS_FOCUSED;
    m_items.insert(m_items.begin() + index, std::move(item));
    // The anchor keeps naming the same item: an anchor at 2 with an insert at 2 becomes 3.
    if (m_anchor >= index)
        ++m_anchor;
    // The widest text sizes small-icon and list cells: kept up in those views, measured
    // again when one of them is chosen otherwise.
    const bool lines = View() == LVS_SMALLICON || View() == LVS_LIST;
    // A callback text cannot be measured without asking the parent, so it too leaves the width
    // unknown.
    if (!lines || m_items[static_cast<size_t>(index)].textCallback)
        m_maxTextWidth = -1;
    else if (m_maxTextWidth >= 0)
        m_maxTextWidth = std::max(m_maxTextWidth, TextWidth(m_items[static_cast<size_t>(index)].text));
    Relayout();
    NMLISTVIEW nm;
    nm.iItem = index;
    nm.lParam = m_items[static_cast<size_t>(index)].data;
    SendNotify(&nm.hdr, LVN_INSERTITEM);
    if ((lv->mask & LVIF_STATE) && (lv->stateMask & LVIS_FOCUSED) && (lv->state & LVIS_FOCUSED))
        SetItemState(index, LVIS_FOCUSED, LVIS_FOCUSED);
    return index;
}

BOOL CListCtrl::DeleteItem(int index)
{
    if (!IsValid(index))
        return FALSE;
    // An editor open on this item is closed before the item goes away.
    if (m_editItem == index)
        CancelEditLabel();
    NMLISTVIEW nm;
    nm.iItem = index;
    nm.lParam = m_items[static_cast<size_t>(index)].data;
    SendNotify(&nm.hdr, LVN_DELETEITEM);
    // The parent's LVN_DELETEITEM handler may itself change the list, so the index is checked
    // again.
    if (!IsValid(index))
        return FALSE;
    m_items.erase(m_items.begin() + index);
    // The anchor is dropped when its item goes and moves up one when a later item goes.
    if (m_anchor == index)
        m_anchor = -1;
    else if (m_anchor > index)
        --m_anchor;
    m_maxTextWidth = -1;
    Relayout();
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems()
{
    CancelEditLabel();
    NMLISTVIEW all;
    all.iItem = -1;
    // A parent that answers TRUE does not want one notice per item.
    if (!SendNotify(&all.hdr, LVN_DELETEALLITEMS)) {
        // The count is read on every pass, and one notice per item goes out before the items are
        // cleared.
        for (int i = 0; i < GetItemCount(); ++i) {
            NMLISTVIEW nm;
            nm.iItem = i;
            nm.lParam = m_items[static_cast<size_t>(i)].data;
            SendNotify(&nm.hdr, LVN_DELETEITEM);
        }
    }
    m_items.clear();
    m_anchor = -1;
    // An empty list has a known widest width of 0 rather than "unknown".
    m_maxTextWidth = 0;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    Relayout();
    return TRUE;
}

BOOL CListCtrl::SetItemText(int index, int subItem, const QString& text)
{
    // Subitem 0 is accepted even with no columns; subitems must name an existing column.
    if (!IsValid(index) || subItem < 0 || (subItem > 0 && subItem >= GetColumnCount()))
        return FALSE;
    Item& item = m_items[static_cast<size_t>(index)];
    if (subItem == 0) {
        item.text = text;
        item.textCallback = false;
        m_maxTextWidth = -1;
    } else {
        // The vector grows on demand: with no subitems, subItem 3 resizes to 3 and writes slot 2.
        if (static_cast<int>(item.subItems.size()) < subItem)
            item.subItems.resize(static_cast<size_t>(subItem));
        item.subItems[static_cast<size_t>(subItem - 1)] = text;
    }
    Update(index);
    return TRUE;
}

QString CListCtrl::GetItemText(int index, int subItem) const
{
    if (!IsValid(index) || subItem < 0)
        return {};
    const Item& item = m_items[static_cast<size_t>(index)];
    // A callback text is asked of the parent on every read and cut to cchTextMax - 1 characters,
    // at most 259 with the default of 260; a cchTextMax of 0 or 1 gives an empty text.
    if (subItem == 0 && item.textCallback) {
        NMLVDISPINFO info;
        info.item.mask = LVIF_TEXT;
        info.item.iItem = index;
        info.item.lParam = item.data;
        const_cast<CListCtrl*>(this)->SendNotify(&info.hdr, LVN_GETDISPINFO);
        return info.item.pszText.left(std::max(info.item.cchTextMax - 1, 0));
    }
    if (subItem == 0)
        return item.text;
    return subItem <= static_cast<int>(item.subItems.size()) ? item.subItems[static_cast<size_t>(subItem - 1)] : QString();
}

BOOL CListCtrl::SetItemData(int index, LPARAM data)
{
    if (!IsValid(index))
        return FALSE;
    m_items[static_cast<size_t>(index)].data = data;
    return TRUE;
}

LPARAM CListCtrl::GetItemData(int index) const
{
    return IsValid(index) ? m_items[static_cast<size_t>(index)].data : 0;
}

BOOL CListCtrl::SetItem(const LVITEM* lv)
{
    if (!lv || !IsValid(lv->iItem))
        return FALSE;
    Item& item = m_items[static_cast<size_t>(lv->iItem)];
    if (lv->mask & LVIF_TEXT) {
        if (lv->iSubItem == 0) {
            item.text = lv->pszText;
            item.textCallback = lv->textCallback;
        } else {
            // Subitem texts go through SetItemText for its range checks, and their callback flag
            // is ignored.
            SetItemText(lv->iItem, lv->iSubItem, lv->pszText);
        }
    }
    if (lv->iSubItem == 0) {
        if (lv->mask & LVIF_IMAGE)
            item.image = lv->iImage;
        if (lv->mask & LVIF_PARAM)
            item.data = lv->lParam;
    }
    m_maxTextWidth = -1;
    Update(lv->iItem);
    // State is applied last, through ChangeState, so the focus and selection rules and notices
    // apply.
    if (lv->mask & LVIF_STATE)
        ChangeState(lv->iItem, lv->state, lv->stateMask);
    return TRUE;
}

BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask)
{
    // An index of -1 applies the change to each item in turn.
    if (index == -1) {
        for (int i = 0; i < GetItemCount(); ++i)
            ChangeState(i, state, mask);
        return TRUE;
    }
    if (!IsValid(index))
        return FALSE;
    ChangeState(index, state, mask);
    return TRUE;
}

UINT CListCtrl::GetItemState(int index, UINT mask) const
{
    return IsValid(index) ? m_items[static_cast<size_t>(index)].state & mask : 0;
}

void CListCtrl::ChangeState(int index, UINT state, UINT mask)
{
    const UINT old = m_items[static_cast<size_t>(index)].state;
    // The bits in `mask` are replaced by those of `state`: old FOCUSED|SELECTED (3) with mask
    // SELECTED and state 0 gives 1.
    UINT changed = (old & ~mask) | (state & mask);
    if (changed == old)
        return;
    // One item holds the focus; a single-selection list holds one selected item.
    if ((changed & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) {
        // Before this item gains the focus, the current holder loses it, with its own
        // notifications.
        const int focused = GetNextItem(-1, LVNI_FOCUSED);
        if (focused >= 0 && focused != index)
            ChangeState(focused, 0, LVIS_FOCUSED);
    }
    if ((m_dwStyle & LVS_SINGLESEL) && (changed & LVIS_SELECTED) && !(old & LVIS_SELECTED)) {
        for (int i = GetNextItem(-1, LVNI_SELECTED); i >= 0; i = GetNextItem(i, LVNI_SELECTED))
            if (i != index)
                ChangeState(i, 0, LVIS_SELECTED);
    }
    // The recursive calls send notifications whose handlers may remove items, so the index is
    // checked again.
    if (!IsValid(index))
        return;
    NMLISTVIEW nm;
    nm.iItem = index;
    nm.uOldState = old;
    nm.uNewState = changed;
    nm.uChanged = LVIF_STATE;
    nm.lParam = m_items[static_cast<size_t>(index)].data;
    // A nonzero answer to LVN_ITEMCHANGING vetoes the change; the index is checked again after the
    // handler.
    if (SendNotify(&nm.hdr, LVN_ITEMCHANGING) != 0 || !IsValid(index))
        return;
    m_items[static_cast<size_t>(index)].state = changed;
    viewport()->update();
    SendNotify(&nm.hdr, LVN_ITEMCHANGED);
}

int CListCtrl::GetNextItem(int start, UINT flags) const
{
    // A start of -1 or lower begins at item 0. LVNI_ALL (0) matches any item, and both flags
    // together require both bits.
    for (int i = std::max(start + 1, 0); i < GetItemCount(); ++i) {
        const UINT state = m_items[static_cast<size_t>(i)].state;
        if ((flags & LVNI_FOCUSED) && !(state & LVIS_FOCUSED))
            continue;
        if ((flags & LVNI_SELECTED) && !(state & LVIS_SELECTED))
            continue;
        return i;
    }
    return -1;
}

UINT CListCtrl::GetSelectedCount() const
{
    return static_cast<UINT>(std::count_if(m_items.begin(), m_items.end(),
                                           [](const Item& item) { return (item.state & LVIS_SELECTED) != 0; }));
}

// ---- Notifications ------------------------------------------------------------------------

LRESULT CListCtrl::SendNotify(NMHDR* hdr, UINT code)
{
    // The header fields are filled here, so callers set only the fields of their own record.
    hdr->hwndFrom = GetSafeHwnd(this);
    hdr->idFrom = m_nID;
    hdr->code = code;
    LRESULT result = 0;
    // A notice handled by the control itself never reaches the parent.
    if (OnNotifyReflect(hdr, &result))
        return result;
    return SendMessage(parentWidget(), WM_NOTIFY, m_nID, reinterpret_cast<LPARAM>(hdr));
}

BOOL CListCtrl::OnNotifyReflect(NMHDR*, LRESULT*)
{
    return FALSE;
}

BOOL CListCtrl::OnEraseBkgnd(CDC* dc)
{
    CRect box;
    dc->GetClipBox(&box);
    dc->FillSolidRect(&box, GetBkColor());
    return TRUE;
}

int CListCtrl::OnCompareItems(LPARAM, LPARAM, int)
{
    return 0;
}

void CListCtrl::OnColumnClick(int column)
{
    // A second click on the sort column turns the direction round; a new column starts ascending.
    Sort(column, column == m_sortColumn ? !m_sortAscending : TRUE);
}

BOOL CListCtrl::OnToolTip(CPoint, QString*, CRect*)
{
    return FALSE;
}

// ---- Sorting ------------------------------------------------------------------------------

BOOL CListCtrl::SortItems(PFNLVCOMPARE compare, LPARAM data)
{
    if (!compare)
        return FALSE;
    CancelEditLabel();
    // The stable sort keeps items that compare equal in their order, and the comparator sees only
    // the data values.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [&](const Item& a, const Item& b) { return compare(a.data, b.data, data) < 0; });
    // Indexes have moved, so the anchor restarts at the focused item, or -1 when none is focused.
    m_anchor = GetNextItem(-1, LVNI_FOCUSED);
    ForgetCacheHint();
    Relayout();
    return TRUE;
}

void CListCtrl::Sort(int column, BOOL ascending)
{
    CancelEditLabel();
    m_sortColumn = column;
    m_sortAscending = ascending != FALSE;
    // A column of -1 hides the indicator, but the items are still sorted with -1 passed to
    // OnCompareItems.
    m_header->setSortIndicatorShown(column >= 0);
    m_header->setSortIndicator(column, m_sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    std::stable_sort(m_items.begin(), m_items.end(), [&](const Item& a, const Item& b) {
        const int r = OnCompareItems(a.data, b.data, column);
        // Descending order tests r > 0 instead of swapping the arguments, so equal items keep
        // their order in both directions.
        return m_sortAscending ? r < 0 : r > 0;
    });
    m_anchor = GetNextItem(-1, LVNI_FOCUSED);
    ForgetCacheHint();
    Relayout();
}

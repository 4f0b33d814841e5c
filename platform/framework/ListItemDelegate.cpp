/*
 * Paints the list control's items into a device context and wraps each step in custom-draw
 * notifications to the parent. Paint sends one pre-paint stage for the whole viewport, then walks
 * the items that meet the dirty area, asking the parent per item when it asked for that, and draws
 * each item the way the current view lays it out. Colours come from selection and focus first,
 * otherwise from what the parent wrote into the custom-draw structure. All geometry comes from the
 * control's GetItemRect, IconLabel and layout in viewport coordinates, and the delegate reads the
 * control's members directly.
 */
#include "platform/framework/ListItemDelegate.h"

#include "platform/framework/ListCtrl.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiColor.h"

#include <QScrollBar>

namespace {

// Text uses the layout's label margin so drawn text lines up with the label rectangles.
constexpr int kTextMargin = ListLayout::kLabelMargin;
constexpr int kColumnMargin = 6;

// Any format other than right or centre is drawn left-aligned.
UINT AlignFor(int format)
{
    switch (format) {
    case LVCFMT_RIGHT: return DT_RIGHT;
    case LVCFMT_CENTER: return DT_CENTER;
    default: return DT_LEFT;
    }
}

} // namespace

// Fills the custom-draw header for one stage and returns the parent's answer. For item stages the
// focus flag is set only while the control has keyboard focus.
LRESULT ListItemDelegate::Stage(CDC& dc, DWORD stage, const QRect& rect, int item, NMLVCUSTOMDRAW& cd)
{
    cd.nmcd.dwDrawStage = stage;
    cd.nmcd.hdc = &dc;
    cd.nmcd.rc = CRect(rect);
    if (stage & CDDS_ITEM) {
        cd.nmcd.dwItemSpec = static_cast<quintptr>(item);
        const UINT state = m_list.GetItemState(item, LVIS_SELECTED | LVIS_FOCUSED);
        cd.nmcd.uItemState = ((state & LVIS_SELECTED) ? CDIS_SELECTED : 0) |
                             ((state & LVIS_FOCUSED) && m_list.hasFocus() ? CDIS_FOCUS : 0);
        cd.nmcd.lItemlParam = m_list.GetItemData(item);
    }
    return m_list.SendNotify(&cd.nmcd.hdr, NM_CUSTOMDRAW);
}

void ListItemDelegate::Paint(CDC& dc, const QRect& area)
{
    dc.SelectObject(m_list.m_pFont);
    dc.SetBkMode(TRANSPARENT);
    // The background is erased before the pre-paint stage so the parent draws on a cleared
    // viewport.
    m_list.OnEraseBkgnd(&dc);

    const QRect client = m_list.viewport()->rect();
    NMLVCUSTOMDRAW control;
    const LRESULT answer = Stage(dc, CDDS_PREPAINT, client, 0, control);
    if (!(answer & CDRF_SKIPDEFAULT)) {
        // The dirty area is moved into content coordinates to find which items meet it.
        const auto [first, last] = m_list.m_layout.ItemsIn(area.translated(m_list.Offset()));
        const bool report = m_list.View() == LVS_REPORT;
        // The item count is checked again before each draw and post-paint, since a notification
        // handler may remove items mid-paint.
        for (int i = first; i <= last && i < m_list.GetItemCount(); ++i) {
            CRect bounds;
            m_list.GetItemRect(i, &bounds, LVIR_BOUNDS);
            NMLVCUSTOMDRAW cd;
            const LRESULT itemAnswer =
                (answer & CDRF_NOTIFYITEMDRAW) ? Stage(dc, CDDS_ITEMPREPAINT, bounds.ToQRect(), i, cd) : CDRF_DODEFAULT;
            if (!(itemAnswer & CDRF_SKIPDEFAULT) && i < m_list.GetItemCount()) {
                if (report)
                    DrawReportItem(dc, i, cd, (itemAnswer & CDRF_NOTIFYSUBITEMDRAW) != 0);
                else if (m_list.View() == LVS_ICON)
                    DrawIconItem(dc, i, ColoursFor(i, cd));
                else
                    DrawLineItem(dc, i, ColoursFor(i, cd));
            }
            if ((itemAnswer & CDRF_NOTIFYPOSTPAINT) && i < m_list.GetItemCount()) {
                NMLVCUSTOMDRAW post;
                Stage(dc, CDDS_ITEMPOSTPAINT, bounds.ToQRect(), i, post);
            }
        }
        // Grid lines are drawn after the items so they lie on top of them.
        if (report && (m_list.m_dwExStyle & LVS_EX_GRIDLINES))
            DrawGridLines(dc, first, last);
    }
    if (answer & CDRF_NOTIFYPOSTPAINT) {
        NMLVCUSTOMDRAW post;
        Stage(dc, CDDS_POSTPAINT, client, 0, post);
    }
}

bool ListItemDelegate::SelectionShows(int item) const
{
    // A selection is shown while focused, or at any time with LVS_SHOWSELALWAYS.
    return m_list.GetItemState(item, LVIS_SELECTED) &&
           (m_list.hasFocus() || (m_list.m_dwStyle & LVS_SHOWSELALWAYS));
}

ListItemDelegate::Colours ListItemDelegate::ColoursFor(int item, const NMLVCUSTOMDRAW& cd) const
{
    // A shown selection uses highlight colours with focus and window text on button face without.
    // Other items take the parent's colours unless left at CLR_DEFAULT, and no background by
    // default.
    if (SelectionShows(item)) {
        if (m_list.hasFocus())
            return {GetSysColor(COLOR_HIGHLIGHTTEXT), GetSysColor(COLOR_HIGHLIGHT)};
        return {GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_BTNFACE)};
    }
    return {cd.clrText != CLR_DEFAULT ? cd.clrText : m_list.GetTextColor(),
            cd.clrTextBk != CLR_DEFAULT ? cd.clrTextBk : CLR_NONE};
}

void ListItemDelegate::DrawImage(CDC& dc, int item, bool small, QPoint at)
{
    const HIMAGELIST list = small ? m_list.m_smallList.get() : m_list.m_normalList.get();
    const int image = m_list.m_items[static_cast<size_t>(item)].image;
    // A missing image list or a negative image index draws nothing.
    if (!list || image < 0)
        return;
    UINT style = ILD_TRANSPARENT;
    // A focused selection takes priority over the cut look.
    if (SelectionShows(item) && m_list.hasFocus())
        style |= ILD_SELECTED;
    else if (m_list.GetItemState(item, LVIS_CUT))
        style |= ILD_BLEND50;
    CImageList::Draw(list, &dc, image, CPoint(at), style);
}

void ListItemDelegate::DrawIconItem(CDC& dc, int item, const Colours& colours)
{
    CRect icon, label;
    m_list.GetItemRect(item, &icon, LVIR_ICON);
    m_list.GetItemRect(item, &label, LVIR_LABEL);
    const CSize size = CImageList::GetIconSize(m_list.m_normalList.get());
    // The icon is centred in its rect. Example: a 48 wide rect with a 32 wide icon starts 8 in
    // from the left.
    DrawImage(dc, item, false, QPoint(icon.left + (icon.Width() - size.cx) / 2, icon.top + (icon.Height() - size.cy) / 2));

    const TextLayout lines = m_list.IconLabel(item);
    const int lineHeight = dc.FontMetrics().height();
    const int width = lines.maxWidth + 2 * kTextMargin;
    // The background box is the widest line plus margins, centred under the label, and one line
    // height tall per line.
    CRect box(label.CenterPoint().x - width / 2, label.top, 0, label.top + lineHeight * static_cast<int>(lines.lines.size()));
    box.right = box.left + width;
    if (colours.back != CLR_NONE)
        dc.FillSolidRect(&box, colours.back);
    dc.SetTextColor(colours.text);
    CRect line(label.left, label.top, label.right, label.top + lineHeight);
    for (const TextLayoutLine& text : lines.lines) {
        // Each line is centred across the full label width and is not clipped to it.
        dc.DrawText(text.text, &line, DT_SINGLELINE | DT_CENTER | DT_NOPREFIX | DT_NOCLIP);
        line.OffsetRect(0, lineHeight);
    }
    if (m_list.GetItemState(item, LVIS_FOCUSED) && m_list.hasFocus())
        dc.DrawFocusRect(&box);
}

void ListItemDelegate::DrawLineItem(CDC& dc, int item, const Colours& colours)
{
    CRect icon, label;
    m_list.GetItemRect(item, &icon, LVIR_ICON);
    m_list.GetItemRect(item, &label, LVIR_LABEL);
    const CSize size = CImageList::GetIconSize(m_list.m_smallList.get());
    DrawImage(dc, item, true, QPoint(icon.left + kTextMargin, icon.top + (icon.Height() - size.cy) / 2));
    const QString text = m_list.GetItemText(item, 0);
    CRect box = label;
    // The box covers the text width plus margins but never past the label. Example: 40 pixels of
    // text with 2 margins gives 44, or less if the label is narrower.
    box.right = std::min<LONG>(label.right, label.left + dc.GetTextExtent(text).cx + 2 * kTextMargin);
    if (colours.back != CLR_NONE)
        dc.FillSolidRect(&box, colours.back);
    dc.SetTextColor(colours.text);
    CRect area = box;
    area.DeflateRect(kTextMargin, 0);
    dc.DrawText(text, &area, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (m_list.GetItemState(item, LVIS_FOCUSED) && m_list.hasFocus())
        dc.DrawFocusRect(&box);
}

void ListItemDelegate::DrawReportItem(CDC& dc, int item, const NMLVCUSTOMDRAW& cd, bool subItemStages)
{
    const Colours rowColours = ColoursFor(item, cd);
    CRect label, row;
    m_list.GetItemRect(item, &label, LVIR_LABEL);
    m_list.GetItemRect(item, &row, LVIR_BOUNDS);
    const bool fullRow = (m_list.m_dwExStyle & LVS_EX_FULLROWSELECT) != 0;
    // The selection band is filled once over the label, or to the row's end with full-row select;
    // DrawReportCell then leaves the fill alone.
    if (SelectionShows(item)) {
        CRect band = label;
        if (fullRow)
            band.right = row.right;
        dc.FillSolidRect(&band, rowColours.back);
    }
    // At least one column is drawn so column 0 shows even with no columns.
    const int columns = std::max(m_list.GetColumnCount(), 1);
    for (int c = 0; c < columns && item < m_list.GetItemCount(); ++c) {
        Colours colours = rowColours;
        // Without full-row select the sub-items lie outside the selection band, so they take
        // unselected colours.
        if (c > 0 && SelectionShows(item) && !fullRow)
            colours = ColoursFor(-1, cd);
        if (!subItemStages) {
            DrawReportCell(dc, item, c, colours);
            continue;
        }
        // The cell is the column's content left less the horizontal scroll, over the row's height.
        const QRect cell(m_list.m_layout.ColumnLeft(c) - m_list.Offset().x(), row.top, m_list.GetColumnWidth(c), row.Height());
        NMLVCUSTOMDRAW sub;
        sub.iSubItem = c;
        const LRESULT answer = Stage(dc, CDDS_ITEMPREPAINT | CDDS_SUBITEM, cell, item, sub);
        // A sub-item handler removed this item, so nothing more is drawn for it.
        if (item >= m_list.GetItemCount())
            return;
        if (!(answer & CDRF_SKIPDEFAULT)) {
            // The parent's sub-item colours apply only where no selection colours show.
            if (!SelectionShows(item) || (c > 0 && !fullRow)) {
                colours.text = sub.clrText != CLR_DEFAULT ? sub.clrText : colours.text;
                colours.back = sub.clrTextBk != CLR_DEFAULT ? sub.clrTextBk : colours.back;
            }
            DrawReportCell(dc, item, c, colours);
        }
        if (answer & CDRF_NOTIFYPOSTPAINT) {
            NMLVCUSTOMDRAW post;
            post.iSubItem = c;
            Stage(dc, CDDS_ITEMPOSTPAINT | CDDS_SUBITEM, cell, item, post);
        }
    }
    if (m_list.GetItemState(item, LVIS_FOCUSED) && m_list.hasFocus()) {
        CRect focus = label;
        if (fullRow)
            focus.right = row.right;
        dc.DrawFocusRect(&focus);
    }
}

void ListItemDelegate::DrawReportCell(CDC& dc, int item, int column, const Colours& colours)
{
    CRect area;
    if (column == 0) {
        CRect icon;
        m_list.GetItemRect(item, &icon, LVIR_ICON);
        m_list.GetItemRect(item, &area, LVIR_LABEL);
        const CSize size = CImageList::GetIconSize(m_list.m_smallList.get());
        // A zero-width icon rect means no image is drawn.
        if (icon.Width() > 0)
            DrawImage(dc, item, true, QPoint(icon.left + kTextMargin, icon.top + (icon.Height() - size.cy) / 2));
    } else if (!m_list.GetSubItemRect(item, column, LVIR_LABEL, area)) {
        return;
    }
    // Shown selections were filled by DrawReportItem, so only unselected cells get their own
    // background.
    if (colours.back != CLR_NONE && !SelectionShows(item))
        dc.FillSolidRect(&area, colours.back);
    area.DeflateRect(column == 0 ? kTextMargin : kColumnMargin, 0);
    const int format = column < static_cast<int>(m_list.m_columnFormats.size())
                           ? m_list.m_columnFormats[static_cast<size_t>(column)]
                           : LVCFMT_LEFT;
    dc.SetTextColor(colours.text);
    // Column 0 is always left-aligned; other columns follow their stored format.
    dc.DrawText(m_list.GetItemText(item, column), &area,
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | AlignFor(column == 0 ? LVCFMT_LEFT : format));
}

void ListItemDelegate::DrawGridLines(CDC& dc, int first, int last)
{
    // The previous pen is restored at the end so later drawing is unaffected.
    CPen pen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    CPen* old = dc.SelectObject(&pen);
    const QRect client = m_list.viewport()->rect();
    const int x0 = -m_list.Offset().x();
    int x = x0;
    for (int c = 0; c < m_list.GetColumnCount(); ++c) {
        x += m_list.GetColumnWidth(c);
        // Each vertical line sits one pixel inside the column's right edge and runs the viewport's
        // full height.
        dc.MoveTo(x - 1, client.top());
        dc.LineTo(x - 1, client.bottom() + 1);
    }
    for (int i = first; i <= last; ++i) {
        CRect row;
        // Rows stop at the first invalid item.
        if (!m_list.GetItemRect(i, &row, LVIR_BOUNDS))
            break;
        // Row lines run from the first column's left edge to the last column's right edge.
        dc.MoveTo(x0, row.bottom - 1);
        dc.LineTo(x, row.bottom - 1);
    }
    dc.SelectObject(old);
}

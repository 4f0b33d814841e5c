// The list control's geometry, scrolling, painting, mouse, keyboard and label editing.
#include "platform/framework/ListCtrl.h"

#include "platform/framework/ListItemDelegate.h"
#include "platform/gdi/PaintDC.h"
#include "platform/gdi/TextLayout.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QToolTip>

#include <algorithm>

namespace {

// Icon view labels show this many lines unless the item has the focus.
constexpr int kIconLabelLines = 2;

} // namespace

// ---- Geometry -----------------------------------------------------------------------------

void CListCtrl::Relayout()
{
    // While redrawing is off only the count follows; SetRedraw (TRUE) measures again.
    if (!m_redraw) {
        m_layout.SetCount(GetItemCount());
        return;
    }
    // The metrics gathered here are everything ListLayout needs to place cells: view mode, both
    // icon sizes, spacing, font line height, label width and column widths.
    ListLayout::Metrics m;
    m.view = View();
    m.normalIcon = CImageList::GetIconSize(m_normalList.get()).ToQSize();
    m.smallIcon = CImageList::GetIconSize(m_smallList.get()).ToQSize();
    m.spacing = m_spacing;
    m.lineHeight = QFontMetrics(m_pFont->ToQFont()).height();
    // A negative m_maxTextWidth means not measured yet. Small icon and list views size every cell
    // by the widest label, so the first relayout in those views reads the column 0 text of every
    // item once, and the result is kept until something makes it negative again.
    if ((m.view == LVS_SMALLICON || m.view == LVS_LIST) && m_maxTextWidth < 0) {
        m_maxTextWidth = 0;
        for (int i = 0; i < GetItemCount(); ++i)
            m_maxTextWidth = std::max(m_maxTextWidth, TextWidth(GetItemText(i, 0)));
    }
    // Views that never measured pass 0 here rather than the negative marker.
    m.textWidth = std::max(m_maxTextWidth, 0);
    // Column widths are read from the header, so report cells only follow a header resize when
    // Relayout runs again.
    for (int c = 0; c < GetColumnCount(); ++c)
        m.columnWidths.push_back(m_header->sectionSize(c));
    // The layout is set before the calls below because UpdateScrollBars reads its content and cell
    // sizes and NotifyVisibleRange reads ItemsIn.
    m_layout.Set(m, viewport()->size(), GetItemCount());
    UpdateScrollBars();
    viewport()->update();
    NotifyVisibleRange();
}

// Each range is content size minus viewport size, clamped at zero. Example: content 1000 high in a
// viewport 300 high gives a vertical range of 0 to 700 with a page step of 300.
void CListCtrl::UpdateScrollBars()
{
    const QSize content = m_layout.ContentSize();
    const QSize view = viewport()->size();
    const QSize cell = m_layout.CellSize();
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    // In list view an arrow click moves one whole column; other views move 20 pixels. The max
    // keeps the step at least 1 when the cell size is zero.
    horizontalScrollBar()->setSingleStep(std::max(1, View() == LVS_LIST ? cell.width() : 20));
    verticalScrollBar()->setRange(0, std::max(0, content.height() - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setSingleStep(std::max(1, cell.height()));
}

// The scroll bar values are the content offset: ToView subtracts it to reach viewport coordinates
// and HitTest adds it back.
QPoint CListCtrl::Offset() const
{
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

QRect CListCtrl::ToView(const QRect& content) const
{
    return content.translated(-Offset());
}

TextLayout CListCtrl::IconLabel(int index) const
{
    const QFontMetrics fm(m_pFont->ToQFont());
    // Lines are wrapped to the cell width less a margin on each side.
    const int width = m_layout.Cell(index).width() - 2 * ListLayout::kLabelMargin;
    const QString text = GetItemText(index, 0);
    if (m_dwStyle & LVS_NOLABELWRAP)
        return LayoutDrawText(text, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS, width, fm);
    // Long names are cut where they reach the edge, as the label editor would wrap them.
    TextLayout layout = LayoutDrawText(text, DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX, width, fm);
    // The full label shows only while the item has the focused state and the control has keyboard
    // focus; otherwise at most kIconLabelLines lines show.
    const bool expanded = (GetItemState(index, LVIS_FOCUSED) != 0) && hasFocus();
    const size_t shown = expanded ? layout.lines.size() : std::min<size_t>(layout.lines.size(), kIconLabelLines);
    // Example: a label wrapping to 4 lines, not focused, keeps 2; the second line gets the third
    // appended, is elided to the width, and the rest are dropped.
    if (shown < layout.lines.size()) {
        // The last line shown ends in an ellipsis for what is left out.
        TextLayoutLine& last = layout.lines[shown - 1];
        last.text = fm.elidedText(last.text + layout.lines[shown].text, Qt::ElideRight, width);
        last.width = fm.horizontalAdvance(last.text);
        layout.lines.resize(shown);
    }
    // maxWidth is measured again because the ellipsis changed the last line, and DrawIconItem
    // sizes the background box from this value.
    layout.maxWidth = 0;
    for (const TextLayoutLine& line : layout.lines)
        layout.maxWidth = std::max(layout.maxWidth, line.width);
    return layout;
}

int CListCtrl::LabelLines(int index) const
{
    if (View() != LVS_ICON)
        return 1;
    // Only icon view has multi-line labels; the max keeps one line of height for text that lays
    // out to no lines.
    return std::max(1, static_cast<int>(IconLabel(index).lines.size()));
}

// Rectangles are built in content coordinates from the layout and translated to the viewport at
// the end. A null rect or an invalid index returns FALSE and leaves rect untouched.
BOOL CListCtrl::GetItemRect(int index, RECT* rect, UINT part) const
{
    if (!rect || !IsValid(index))
        return FALSE;
    QRect r;
    const QRect icon = m_layout.IconRect(index);
    const QRect label = m_layout.LabelRect(index, LabelLines(index));
    // LVIR_BOUNDS and any unknown part give the whole row in report view and the icon and label
    // union elsewhere; LVIR_SELECTBOUNDS gives the whole row only with full-row select.
    switch (part) {
    case LVIR_ICON: r = icon; break;
    case LVIR_LABEL: r = label; break;
    case LVIR_SELECTBOUNDS:
        r = View() == LVS_REPORT && (m_dwExStyle & LVS_EX_FULLROWSELECT) ? m_layout.Cell(index) : icon | label;
        break;
    default: r = View() == LVS_REPORT ? m_layout.Cell(index) : icon | label; break;
    }
    *rect = CRect(ToView(r));
    return TRUE;
}

BOOL CListCtrl::GetSubItemRect(int index, int subItem, UINT part, RECT& rect) const
{
    // Sub-items above 0 exist only in report view and below the column count; sub-item 0 goes
    // through GetItemRect so the part still applies.
    if (!IsValid(index) || subItem < 0 || (subItem > 0 && (View() != LVS_REPORT || subItem >= GetColumnCount())))
        return FALSE;
    if (subItem == 0)
        return GetItemRect(index, &rect, part);
    QRect r = m_layout.SubItemRect(index, subItem);
    // Sub-items draw no image, so their icon part is a zero-width rect at the cell's left edge.
    if (part == LVIR_ICON)
        r.setWidth(0);
    rect = CRect(ToView(r));
    return TRUE;
}

int CListCtrl::HitTest(CPoint point, UINT* flags) const
{
    // The point is in viewport coordinates and is moved into content coordinates to match the
    // layout.
    const QPoint content = point.ToQPoint() + Offset();
    const int index = m_layout.CellAt(content);
    UINT where = LVHT_NOWHERE;
    if (index >= 0) {
        // In report view any point in the row is a hit, on the icon or else on the label. In other
        // views a point inside the cell but outside both icon and label counts as nowhere and the
        // result is -1.
        if (View() == LVS_REPORT)
            where = m_layout.IconRect(index).contains(content) ? LVHT_ONITEMICON : LVHT_ONITEMLABEL;
        else if (m_layout.IconRect(index).contains(content))
            where = LVHT_ONITEMICON;
        else if (m_layout.LabelRect(index, LabelLines(index)).contains(content))
            where = LVHT_ONITEMLABEL;
    }
    if (flags)
        *flags = where;
    return where == LVHT_NOWHERE ? -1 : index;
}

BOOL CListCtrl::EnsureVisible(int index, BOOL partialOk)
{
    if (!IsValid(index))
        return FALSE;
    // The scroll bars move by exactly how far the cell sticks out. Example: a cell whose top is at
    // -15 in the viewport lowers the vertical value by 15.
    const QRect cell = ToView(m_layout.Cell(index));
    const QRect view = viewport()->rect();
    if (partialOk && view.intersects(cell))
        return TRUE;
    // Top is checked before bottom, so a cell taller than the viewport ends aligned to its top.
    if (cell.top() < 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + cell.top());
    else if (cell.bottom() > view.bottom())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + cell.bottom() - view.bottom());
    if (cell.left() < 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + cell.left());
    else if (cell.right() > view.right() && View() != LVS_REPORT)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + cell.right() - view.right());
    return TRUE;
}

std::pair<int, int> CListCtrl::GetVisibleRange() const
{
    // The viewport rectangle placed at the current offset is the content area that is on screen.
    return m_layout.ItemsIn(QRect(Offset(), viewport()->size()));
}

BOOL CListCtrl::Arrange(UINT)
{
    // The flag is ignored; arranging is a full relayout.
    Relayout();
    return TRUE;
}

void CListCtrl::NotifyVisibleRange()
{
    const auto range = GetVisibleRange();
    // LVN_ODCACHEHINT goes out only when the visible range differs from the one last sent, so
    // scrolling within the same items sends nothing.
    if (range == m_lastHint)
        return;
    m_lastHint = range;
    NMLVCACHEHINT hint;
    hint.iFrom = range.first;
    hint.iTo = range.second;
    SendNotify(&hint.hdr, LVN_ODCACHEHINT);
}

void CListCtrl::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // The header is placed before the layout measures against the new viewport size.
    SyncHeaderGeometry();
    Relayout();
}

// The deltas are unused because painting always reads Offset, so the whole viewport is repainted.
void CListCtrl::scrollContentsBy(int, int)
{
    // The header follows the horizontal scroll bar so column titles stay above their cells.
    m_header->setOffset(horizontalScrollBar()->value());
    // An open label editor no longer sits on its item after scrolling, so its text is committed.
    if (m_editor)
        FinishEdit(true);
    viewport()->update();
    NotifyVisibleRange();
}

// ---- Drawing ------------------------------------------------------------------------------

BOOL CListCtrl::RedrawItems(int first, int last)
{
    // A negative first starts at item 0 and a last past the end stops at the last item.
    if (first > last)
        return FALSE;
    for (int i = std::max(first, 0); i <= last && i < GetItemCount(); ++i)
        Update(i);
    return TRUE;
}

BOOL CListCtrl::Update(int index)
{
    if (!IsValid(index))
        return FALSE;
    CRect r;
    GetItemRect(index, &r, LVIR_BOUNDS);
    // Both the item bounds and its cell are repainted, since in icon view the label can reach
    // outside the cell.
    viewport()->update(r.ToQRect().united(ToView(m_layout.Cell(index))));
    return TRUE;
}

void CListCtrl::SetRedraw(BOOL redraw)
{
    m_redraw = redraw != FALSE;
    // With redrawing off the viewport ignores updates; turning it back on runs a full Relayout to
    // catch up with anything skipped.
    viewport()->setUpdatesEnabled(m_redraw);
    if (m_redraw)
        Relayout();
}

void CListCtrl::paintEvent(QPaintEvent* e)
{
    // The device context is clipped to the dirty region and the delegate draws only the items
    // inside the dirty rectangle.
    CPaintDC dc(viewport(), e->region());
    m_delegate->Paint(dc, e->rect());
}

bool CListCtrl::viewportEvent(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        QString text;
        CRect area;
        // OnToolTip gives the text and the area in viewport coordinates; the area lets Qt hide the
        // tip when the mouse leaves it.
        if (OnToolTip(CPoint(help->pos()), &text, &area) && !text.isEmpty())
            QToolTip::showText(help->globalPos(), text, viewport(), area.ToQRect());
        else
            QToolTip::hideText();
        // Tooltip events are always consumed so the base class never shows its own.
        return true;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

// ---- Mouse and keyboard -------------------------------------------------------------------

void CListCtrl::SelectOnly(int index)
{
    // Every other selected item is cleared, then the index is selected and focused. An index of -1
    // only clears the selection.
    for (int i = GetNextItem(-1, LVNI_SELECTED); i >= 0; i = GetNextItem(i, LVNI_SELECTED))
        if (i != index)
            ChangeState(i, 0, LVIS_SELECTED);
    if (IsValid(index))
        ChangeState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CListCtrl::SelectRange(int from, int to)
{
    // Items between the ends, both included, are selected and all others cleared; only items whose
    // state differs are changed. Example: from 3 to 1 selects 1, 2 and 3. Focus moves to the
    // second end while the anchor stays.
    const int low = std::min(from, to), high = std::max(from, to);
    for (int i = 0; i < GetItemCount(); ++i) {
        const bool inside = i >= low && i <= high;
        if (inside != (GetItemState(i, LVIS_SELECTED) != 0))
            ChangeState(i, inside ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
    if (IsValid(to))
        ChangeState(to, LVIS_FOCUSED, LVIS_FOCUSED);
}

int CListCtrl::RangeStart(int fallback) const
{
    // The item of the last plain click or move, else the focused one.
    if (IsValid(m_anchor))
        return m_anchor;
    const int focus = GetNextItem(-1, LVNI_FOCUSED);
    // With no anchor and no focus, the range starts and ends on the given item.
    return focus >= 0 ? focus : fallback;
}

void CListCtrl::MoveFocus(int index, Qt::KeyboardModifiers modifiers)
{
    if (!IsValid(index))
        return;
    // Shift extends from the anchor only in multiple selection; a Shift move in single selection
    // falls to the branches below.
    if (modifiers & Qt::ShiftModifier && !(m_dwStyle & LVS_SINGLESEL)) {
        SelectRange(RangeStart(index), index);
    } else if (modifiers & Qt::ControlModifier) {
        // Control moves only the focus and leaves the selection and anchor as they are.
        ChangeState(index, LVIS_FOCUSED, LVIS_FOCUSED);
    } else {
        SelectOnly(index);
        m_anchor = index;
    }
    EnsureVisible(index, FALSE);
}

void CListCtrl::mousePressEvent(QMouseEvent* e)
{
    // A press anywhere commits an open label edit first.
    if (m_editor)
        FinishEdit(true);
    setFocus(Qt::MouseFocusReason);
    const CPoint point(e->position().toPoint());
    const int index = HitTest(point);
    // The pressed item, point and button are kept for drag detection in mouseMoveEvent and for the
    // release.
    m_pressed = index;
    m_pressPoint = e->position().toPoint();
    m_pressButton = e->button();
    m_dragStarted = false;
    const Qt::KeyboardModifiers mods = e->modifiers();
    if (e->button() == Qt::LeftButton) {
        if (index < 0) {
            // A plain click on empty space clears the selection; with Control or Shift held the
            // selection stays.
            if (!(mods & (Qt::ControlModifier | Qt::ShiftModifier)))
                SelectOnly(-1);
        } else if ((mods & Qt::ControlModifier) && !(m_dwStyle & LVS_SINGLESEL)) {
            // Control toggles the item's selection, focuses it and makes it the anchor for later
            // Shift clicks.
            ChangeState(index, GetItemState(index, LVIS_SELECTED) ^ LVIS_SELECTED, LVIS_SELECTED);
            ChangeState(index, LVIS_FOCUSED, LVIS_FOCUSED);
            m_anchor = index;
        } else if ((mods & Qt::ShiftModifier) && !(m_dwStyle & LVS_SINGLESEL)) {
            SelectRange(RangeStart(index), index);
        } else if (!GetItemState(index, LVIS_SELECTED)) {
            // A press on a selected item keeps the selection for a drag; the release decides.
            SelectOnly(index);
            m_anchor = index;
        } else {
            ChangeState(index, LVIS_FOCUSED, LVIS_FOCUSED);
        }
    } else if (e->button() == Qt::RightButton) {
        // A right click on an already selected item keeps the whole selection.
        if (index < 0)
            SelectOnly(-1);
        else if (!GetItemState(index, LVIS_SELECTED))
            SelectOnly(index);
    }
}

void CListCtrl::mouseMoveEvent(QMouseEvent* e)
{
    // Only one drag notification is sent per press and only when the press was on an item.
    if (m_pressed < 0 || m_dragStarted || m_pressButton == Qt::NoButton)
        return;
    // The move must reach the platform drag distance, measured as the Manhattan length from the
    // press point.
    if ((e->position().toPoint() - m_pressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragStarted = true;
    NMLISTVIEW nm;
    nm.iItem = m_pressed;
    nm.ptAction = CPoint(m_pressPoint);
    nm.lParam = GetItemData(m_pressed);
    SendNotify(&nm.hdr, m_pressButton == Qt::RightButton ? LVN_BEGINRDRAG : LVN_BEGINDRAG);
}

void CListCtrl::mouseReleaseEvent(QMouseEvent* e)
{
    const CPoint point(e->position().toPoint());
    const int index = HitTest(point);
    // The button is cleared so later mouse moves without a press cannot start a drag.
    const Qt::MouseButton button = std::exchange(m_pressButton, Qt::NoButton);
    // This finishes what the press deferred: a plain press and release on the same selected item,
    // with no drag, narrows the selection to it.
    if (button == Qt::LeftButton && !m_dragStarted && index >= 0 && index == m_pressed &&
        !(e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
        SelectOnly(index);
        m_anchor = index;
    }
    // A release that ended a drag sends no click.
    if (m_dragStarted)
        return;
    // A release on empty space still sends a click with item -1; a middle button release sends
    // nothing.
    NMITEMACTIVATE nm;
    nm.iItem = index;
    nm.ptAction = point;
    if (button == Qt::LeftButton)
        SendNotify(&nm.hdr, NM_CLICK);
    else if (button == Qt::RightButton)
        SendNotify(&nm.hdr, NM_RCLICK);
}

void CListCtrl::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    NMITEMACTIVATE nm;
    nm.ptAction = CPoint(e->position().toPoint());
    // The item is -1 when the double click hit no item.
    nm.iItem = HitTest(nm.ptAction);
    SendNotify(&nm.hdr, NM_DBLCLK);
}

// Letters and digits map to their upper-case ASCII codes and function keys count up from 0x70.
// Example: Qt::Key_F3 gives 0x72. Keys not listed give 0.
WORD CListCtrl::VirtualKey(int key) const
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<WORD>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<WORD>('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<WORD>(0x70 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab: return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    default: return 0;
    }
}

void CListCtrl::keyPressEvent(QKeyEvent* e)
{
    NMLVKEYDOWN key;
    key.wVKey = VirtualKey(e->key());
    // LVN_KEYDOWN is sent for every key before handling, including keys that map to 0.
    SendNotify(&key.hdr, LVN_KEYDOWN);

    const int focus = GetNextItem(-1, LVNI_FOCUSED);
    // Navigation is computed from item 0 when nothing has the focus.
    const int current = focus >= 0 ? focus : 0;
    const int last = GetItemCount() - 1;
    int target = -1;
    switch (e->key()) {
    case Qt::Key_Left: target = m_layout.Neighbour(current, -1, 0); break;
    case Qt::Key_Right: target = m_layout.Neighbour(current, 1, 0); break;
    case Qt::Key_Up: target = m_layout.Neighbour(current, 0, -1); break;
    case Qt::Key_Down: target = m_layout.Neighbour(current, 0, 1); break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_End: target = last; break;
    // Page keys move by the items per page, clamped to the ends. Example: focus 5 with 10 per page
    // goes to 0 on PageUp; with 12 items PageDown goes to 11.
    case Qt::Key_PageUp: target = std::max(current - m_layout.PerPage(), 0); break;
    case Qt::Key_PageDown: target = std::min(current + m_layout.PerPage(), last); break;
    case Qt::Key_Space:
        if (focus >= 0) {
            const UINT selected = GetItemState(focus, LVIS_SELECTED);
            // Control with Space toggles the focused item's selection; a plain Space only selects
            // it.
            ChangeState(focus, (e->modifiers() & Qt::ControlModifier) ? selected ^ LVIS_SELECTED : LVIS_SELECTED,
                        LVIS_SELECTED);
        }
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        NMHDR hdr;
        SendNotify(&hdr, NM_RETURN);
        return;
    }
    case Qt::Key_F2:
        if ((m_dwStyle & LVS_EDITLABELS) && focus >= 0)
            EditLabel(focus);
        return;
    // Keys not handled here go to the base class.
    default: QAbstractScrollArea::keyPressEvent(e); return;
    }
    // An empty list moves nothing. With no focus every navigation key except End goes to item 0. A
    // target of -1 from Neighbour is ignored by MoveFocus.
    if (last >= 0)
        MoveFocus(focus < 0 && e->key() != Qt::Key_End ? 0 : target, e->modifiers());
}

void CListCtrl::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    // Selection colours and the focus rectangle depend on keyboard focus, so the whole viewport
    // repaints.
    viewport()->update();
    NMHDR hdr;
    SendNotify(&hdr, NM_SETFOCUS);
}

void CListCtrl::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    viewport()->update();
    NMHDR hdr;
    SendNotify(&hdr, NM_KILLFOCUS);
}

// ---- Label editing ------------------------------------------------------------------------

QLineEdit* CListCtrl::EditLabel(int index)
{
    // A label already being edited is cancelled first, which still sends its end notification.
    CancelEditLabel();
    if (!IsValid(index))
        return nullptr;
    EnsureVisible(index, FALSE);
    NMLVDISPINFO info;
    info.item.mask = LVIF_TEXT;
    info.item.iItem = index;
    info.item.pszText = GetItemText(index, 0);
    info.item.lParam = GetItemData(index);
    // A non-zero answer vetoes the edit. The index is checked again because the handler may have
    // removed items, and the editor takes pszText so the handler can change the starting text.
    if (SendNotify(&info.hdr, LVN_BEGINLABELEDIT) != 0 || !IsValid(index))
        return nullptr;
    CRect label;
    GetItemRect(index, &label, LVIR_LABEL);
    m_editor = new QLineEdit(viewport());
    m_editor->setFont(m_pFont->ToQFont());
    m_editor->setText(info.item.pszText);
    // The editor is at least 60 wide. Its height is the font height plus 6 or the label height
    // capped at 24, whichever is larger. Example: font 16, label 40 gives max(22, 24) = 24.
    m_editor->setGeometry(label.left, label.top, std::max<int>(label.Width(), 60),
                          std::max<int>(QFontMetrics(m_pFont->ToQFont()).height() + 6, std::min<int>(label.Height(), 24)));
    m_editor->selectAll();
    // The filter sends the editor's Return, Enter, Escape and focus loss to eventFilter.
    m_editor->installEventFilter(this);
    m_editor->show();
    m_editor->setFocus();
    m_editItem = index;
    return m_editor;
}

void CListCtrl::CancelEditLabel()
{
    if (m_editor)
        FinishEdit(false);
}

void CListCtrl::FinishEdit(bool accept)
{
    // Both members are cleared before anything else, so a call made again while hiding the editor
    // or losing its focus finds no editor and returns.
    QLineEdit* editor = std::exchange(m_editor, nullptr);
    const int index = std::exchange(m_editItem, -1);
    if (!editor)
        return;
    editor->removeEventFilter(this);
    const QString text = editor->text();
    editor->hide();
    // The editor is deleted later because this can run inside one of the editor's own events.
    editor->deleteLater();
    if (hasFocus() || editor->hasFocus())
        setFocus();
    // The end notification is skipped when the item no longer exists.
    if (!IsValid(index))
        return;
    NMLVDISPINFO info;
    // A cancelled edit sends a mask of 0 so the parent can tell it apart from a commit.
    info.item.mask = accept ? LVIF_TEXT : 0;
    info.item.iItem = index;
    info.item.pszText = text;
    info.item.lParam = GetItemData(index);
    // The parent accepts the new text by answering non-zero.
    if (SendNotify(&info.hdr, LVN_ENDLABELEDIT) != 0 && accept && IsValid(index))
        SetItemText(index, 0, text);
}

bool CListCtrl::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_editor) {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            // Return and Enter commit, Escape cancels, and the key is consumed so the editor does
            // not see it.
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                FinishEdit(key != Qt::Key_Escape);
                return true;
            }
        } else if (e->type() == QEvent::FocusOut) {
            // Losing focus commits the edit; the event still goes on to the base class.
            FinishEdit(true);
        }
    }
    return QAbstractScrollArea::eventFilter(watched, e);
}

/*
 * Computes where the list control's items go in each of its four views, from the metrics, viewport
 * size and item count stored by Set. CellSize gives one cell for the view, and Stride says how
 * many cells fill a row (icon, small icon) or a column (list) of the viewport. Cell, IconRect,
 * LabelRect and SubItemRect build on those two, while CellAt, ItemsIn, PerPage and Neighbour walk
 * or invert the same grid. Nothing is cached, so every query recomputes from the stored state and
 * reflects only the latest Set or SetCount.
 */
#include "platform/framework/ListLayout.h"

#include "platform/framework/ListCtrlTypes.h"

#include <algorithm>

namespace {

// Room the default icon spacing adds around the picture, and its least size.
constexpr int kSpacingExtra = 43;
constexpr int kSpacingMinimum = 75;
// The icon rectangle's margin above and below the picture.
constexpr int kIconPad = 2;
// Small-icon and list cells: gap after the picture, text margin, widest text kept.
constexpr int kSmallGap = 4;
constexpr int kCellTextMargin = 8;
constexpr int kTextCap = 300;

} // namespace

// A negative count is stored as 0, so line counts and index bounds below never see it.
void ListLayout::Set(const Metrics& metrics, QSize viewport, int count)
{
    m_metrics = metrics;
    m_viewport = viewport;
    m_count = std::max(count, 0);
}

QSize ListLayout::Spacing() const
{
    // Default spacing example: a 32x32 normal icon with 16-pixel lines gives max(32+43, 75) = 75
    // wide and max(32+4+32+6, 75) = 75 high.
    if (!m_metrics.spacing.isEmpty())
        return m_metrics.spacing;
    const QSize& icon = m_metrics.normalIcon;
    return {std::max(icon.width() + kSpacingExtra, kSpacingMinimum),
            std::max(icon.height() + 2 * kIconPad + 2 * m_metrics.lineHeight + 6, kSpacingMinimum)};
}

QSize ListLayout::CellSize() const
{
    const QSize& small = m_metrics.smallIcon;
    switch (m_metrics.view) {
    case LVS_ICON: return Spacing();
    // A report row is as wide as all columns together (negative widths count as 0) and as high as
    // the taller of the small icon and a line, plus 2.
    case LVS_REPORT: {
        int width = 0;
        for (int w : m_metrics.columnWidths)
            width += std::max(w, 0);
        return {width, std::max(small.height(), m_metrics.lineHeight) + 2};
    }
    // Small-icon and list cells: a 16-wide small icon with 500 pixels of text gives 16+4+300+8 =
    // 328, because the text is capped at 300.
    default:
        return {small.width() + kSmallGap + std::min(m_metrics.textWidth, kTextCap) + kCellTextMargin,
                std::max(small.height(), m_metrics.lineHeight) + 2};
    }
}

int ListLayout::Stride() const
{
    const QSize cell = CellSize();
    switch (m_metrics.view) {
    case LVS_ICON:
    // A 700-wide viewport with 75-wide cells gives 9 per row; a zero-size cell or a viewport
    // smaller than one cell still gives 1, so later divisions by the stride are valid.
    case LVS_SMALLICON: return std::max(1, cell.width() > 0 ? m_viewport.width() / cell.width() : 1);
    case LVS_LIST: return std::max(1, cell.height() > 0 ? m_viewport.height() / cell.height() : 1);
    default: return 1;
    }
}

QSize ListLayout::ContentSize() const
{
    const QSize cell = CellSize();
    // An empty report view keeps the summed column width with zero height; the other views give an
    // empty size.
    if (m_count == 0)
        return m_metrics.view == LVS_REPORT ? QSize(cell.width(), 0) : QSize();
    const int stride = Stride();
    // The number of rows (or list columns) rounded up: 10 items at a stride of 4 give 3.
    const int lines = (m_count + stride - 1) / stride;
    switch (m_metrics.view) {
    case LVS_REPORT: return {cell.width(), m_count * cell.height()};
    // In list view the lines run across, and the height counts only the rows in use when there are
    // fewer items than the stride.
    case LVS_LIST: return {lines * cell.width(), std::min(m_count, stride) * cell.height()};
    default: return {std::min(m_count, stride) * cell.width(), lines * cell.height()};
    }
}

QRect ListLayout::Cell(int index) const
{
    const QSize cell = CellSize();
    const int stride = Stride();
    switch (m_metrics.view) {
    case LVS_REPORT: return {0, index * cell.height(), cell.width(), cell.height()};
    // List view fills columns first: with a stride of 5, item 7 sits in column 1, row 2.
    case LVS_LIST: return {(index / stride) * cell.width(), (index % stride) * cell.height(), cell.width(), cell.height()};
    default: return {(index % stride) * cell.width(), (index / stride) * cell.height(), cell.width(), cell.height()};
    }
}

int ListLayout::ColumnLeft(int column) const
{
    int x = 0;
    // Columns past the end of columnWidths add nothing, so a column beyond the last one starts at
    // the total width.
    for (int c = 0; c < column && c < static_cast<int>(m_metrics.columnWidths.size()); ++c)
        x += std::max(m_metrics.columnWidths[static_cast<size_t>(c)], 0);
    return x;
}

QRect ListLayout::IconRect(int index) const
{
    const QRect cell = Cell(index);
    const QSize& small = m_metrics.smallIcon;
    switch (m_metrics.view) {
    case LVS_ICON: return {cell.left(), cell.top(), cell.width(), m_metrics.normalIcon.height() + 2 * kIconPad};
    case LVS_REPORT: {
        // The report icon part is the small icon plus its gap, clipped to the first column's
        // width; it is 0 wide without a small image list.
        const int first = m_metrics.columnWidths.empty() ? 0 : m_metrics.columnWidths.front();
        const int width = small.isEmpty() ? 0 : std::min(small.width() + kSmallGap, std::max(first, 0));
        return {cell.left(), cell.top(), width, cell.height()};
    }
    default: return {cell.left(), cell.top(), small.isEmpty() ? 0 : small.width() + kSmallGap, cell.height()};
    }
}

QRect ListLayout::LabelRect(int index, int lines) const
{
    const QRect icon = IconRect(index);
    const QRect cell = Cell(index);
    switch (m_metrics.view) {
    // The icon-view label starts just below the icon rectangle, spans the whole cell and is at
    // least one line high.
    case LVS_ICON: return {cell.left(), icon.bottom() + 1, cell.width(), std::max(lines, 1) * m_metrics.lineHeight};
    case LVS_REPORT: {
        const int first = m_metrics.columnWidths.empty() ? 0 : std::max(m_metrics.columnWidths.front(), 0);
        // The report label fills the rest of the first column, and its width never goes below
        // zero.
        return {icon.right() + 1, cell.top(), std::max(first - icon.width(), 0), cell.height()};
    }
    // QRect::right() is left + width - 1, so this difference is exactly the cell width left after
    // the icon part.
    default: return {icon.right() + 1, cell.top(), cell.right() - icon.right(), cell.height()};
    }
}

QRect ListLayout::SubItemRect(int index, int column) const
{
    // Column 0 is the label alone, so it leaves out the icon part at the row's left.
    if (column == 0)
        return LabelRect(index, 1);
    if (column < 0 || column >= static_cast<int>(m_metrics.columnWidths.size()))
        return {};
    const QRect cell = Cell(index);
    return {ColumnLeft(column), cell.top(), std::max(m_metrics.columnWidths[static_cast<size_t>(column)], 0),
            cell.height()};
}

int ListLayout::CellAt(QPoint p) const
{
    const QSize cell = CellSize();
    if (p.x() < 0 || p.y() < 0 || cell.width() <= 0 || cell.height() <= 0)
        return -1;
    // Point to grid position; report view uses the column only to reject points right of the row.
    const int col = p.x() / cell.width(), row = p.y() / cell.height();
    const int stride = Stride();
    int index = -1;
    switch (m_metrics.view) {
    case LVS_REPORT: index = p.x() < cell.width() ? row : -1; break;
    // List example: with a stride of 5, a point in column 2, row 3 is item 13; rows below the
    // stride hold nothing.
    case LVS_LIST: index = row < stride ? col * stride + row : -1; break;
    default: index = col < stride ? row * stride + col : -1; break;
    }
    // Points in the empty tail of the last line, past the last item, give -1.
    return index >= 0 && index < m_count ? index : -1;
}

std::pair<int, int> ListLayout::ItemsIn(const QRect& area) const
{
    const QSize cell = CellSize();
    if (m_count == 0 || area.isEmpty() || cell.width() <= 0 || cell.height() <= 0)
        return {0, -1};
    const int stride = Stride();
    int first = 0, last = m_count - 1;
    switch (m_metrics.view) {
    case LVS_REPORT:
        first = std::max(area.top(), 0) / cell.height();
        last = std::max(area.bottom(), 0) / cell.height();
        break;
    case LVS_LIST:
        // List view takes whole columns, so the range can include items outside the area
        // vertically: with a stride of 5, an area over columns 1 and 2 gives items 5 to 14.
        first = (std::max(area.left(), 0) / cell.width()) * stride;
        last = (std::max(area.right(), 0) / cell.width() + 1) * stride - 1;
        break;
    default:
        first = (std::max(area.top(), 0) / cell.height()) * stride;
        last = (std::max(area.bottom(), 0) / cell.height() + 1) * stride - 1;
        break;
    }
    // first is clamped to m_count, so an area past the end leaves first above last and returns the
    // empty pair.
    first = std::clamp(first, 0, m_count);
    last = std::min(last, m_count - 1);
    return first <= last ? std::pair{first, last} : std::pair{0, -1};
}

int ListLayout::PerPage() const
{
    const QSize cell = CellSize();
    if (cell.width() <= 0 || cell.height() <= 0)
        return 1;
    switch (m_metrics.view) {
    case LVS_REPORT: return std::max(1, m_viewport.height() / cell.height());
    // A list page is the columns that fit the width, times the rows in each column.
    case LVS_LIST: return std::max(1, m_viewport.width() / cell.width()) * Stride();
    default: return std::max(1, m_viewport.height() / cell.height()) * Stride();
    }
}

int ListLayout::Neighbour(int index, int dx, int dy) const
{
    int step = 0;
    const int stride = Stride();
    switch (m_metrics.view) {
    case LVS_REPORT: step = dy; break;
    // In list view a sideways move skips a whole column: with a stride of 5, item 7 moved right
    // becomes 12.
    case LVS_LIST: step = dy + dx * stride; break;
    default: step = dx + dy * stride; break;
    }
    const int next = index + step;
    // A move past either end keeps the current item.
    return next >= 0 && next < m_count ? next : index;
}

#pragma once
// Where the list control puts its items, for each of its four views:
//   icon        cells of the icon spacing, left to right, then down; the picture on top, the
//               label below it;
//   small icon  cells one line high, left to right, then down; the picture left of the label;
//   list        the same cells, top to bottom, then right;
//   report      one row per item, columns from the header.
// Rectangles are in content coordinates (before scrolling).

#include <QRect>
#include <QSize>

#include <utility>
#include <vector>

class ListLayout {
public:
    // Room left and right of a label's text.
    static constexpr int kLabelMargin = 2;

    struct Metrics {
        unsigned view = 0;        // LVS_ICON, LVS_REPORT, LVS_SMALLICON or LVS_LIST
        QSize normalIcon;         // the normal image list's picture size (0 x 0 without one)
        QSize smallIcon;          // the small image list's picture size
        QSize spacing;            // icon spacing; empty for the default
        int lineHeight = 16;
        int textWidth = 0;        // the widest item text, for small-icon and list cells
        std::vector<int> columnWidths;  // report view
    };

    void Set(const Metrics& metrics, QSize viewport, int count);
    void SetCount(int count) { m_count = count < 0 ? 0 : count; }

    QSize ContentSize() const;
    QSize Spacing() const;
    QSize CellSize() const;
    // The whole cell (report view: the whole row).
    QRect Cell(int index) const;
    QRect IconRect(int index) const;
    // The label, `lines` lines high in icon view.
    QRect LabelRect(int index, int lines) const;
    // Report view: the column's part of the row; -1 width columns give an empty rectangle.
    QRect SubItemRect(int index, int column) const;
    int ColumnLeft(int column) const;
    // The item whose cell holds the point, or -1.
    int CellAt(QPoint point) const;
    // First and last item whose cells meet the area; (0, -1) when none.
    std::pair<int, int> ItemsIn(const QRect& area) const;
    // Items that fit one page of the viewport.
    int PerPage() const;
    // Keyboard moves: the neighbour in a direction (dx, dy of -1, 0 or 1), or the index
    // itself when there is none.
    int Neighbour(int index, int dx, int dy) const;
    // Cells in one row (icon, small icon), or rows in one column (list).
    int Stride() const;

private:
    Metrics m_metrics;
    QSize m_viewport;
    int m_count = 0;
};

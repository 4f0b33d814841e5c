#pragma once
// Paints the list control the way the system's list view does, with its custom-draw stages:
// the background, then NM_CUSTOMDRAW at control prepaint; unless that answer skips the
// default drawing, each visible item gets an item prepaint when asked for (its answer sets
// the text colours, may skip the item's default drawing, and asks for subitem stages in
// report view and an item post-paint), the item's default drawing, and its post-paint; last
// the control post-paint when asked for. The device context of every stage is the one the
// items are drawn with, so a font selected into it at item prepaint draws that item's text.

#include "platform/framework/ListCtrlTypes.h"

#include <QRect>

class CDC;
class CListCtrl;

class ListItemDelegate {
public:
    explicit ListItemDelegate(CListCtrl& list) : m_list(list) {}

    void Paint(CDC& dc, const QRect& area);

private:
    struct Colours {
        COLORREF text;
        COLORREF back;  // CLR_NONE: no fill behind the text
    };

    LRESULT Stage(CDC& dc, DWORD stage, const QRect& rect, int item, NMLVCUSTOMDRAW& cd);
    bool SelectionShows(int item) const;
    Colours ColoursFor(int item, const NMLVCUSTOMDRAW& cd) const;
    void DrawIconItem(CDC& dc, int item, const Colours& colours);
    void DrawLineItem(CDC& dc, int item, const Colours& colours);
    void DrawReportItem(CDC& dc, int item, const NMLVCUSTOMDRAW& cd, bool subItemStages);
    void DrawReportCell(CDC& dc, int item, int column, const Colours& colours);
    void DrawImage(CDC& dc, int item, bool small, QPoint at);
    void DrawGridLines(CDC& dc, int first, int last);

    CListCtrl& m_list;
};

#pragma once
// A list-control base that turns the list's custom-draw notification into virtual hooks per
// control, item and subitem, so a derived list overrides only what it needs: colours, fonts,
// or drawing a whole item itself. Every hook's default leaves the list drawing as usual.
//
// The list answers its own custom-draw notification (the parent never sees it) and does not
// erase its background: the drawing covers the whole control.

#include "platform/framework/ListCtrl.h"

class CCustomDrawListCtrl : public CListCtrl {
public:
    CCustomDrawListCtrl() = default;

protected:
    BOOL OnNotifyReflect(NMHDR* hdr, LRESULT* result) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnCustomDraw(NMHDR* hdr, LRESULT* result);

    // Control prepaint.
    virtual BOOL WantsControlDraw();
    // TRUE: the control was drawn, skip the default drawing.
    virtual BOOL OnDrawControl(CDC* dc, CRect rect);
    virtual BOOL WantsItemNotify();
    virtual BOOL WantsPostPaintNotify();
    // Control post-paint.
    virtual BOOL WantsControlPostDraw();
    virtual BOOL OnPostDrawControl(CDC* dc, CRect rect);
    // Item prepaint. Colours of CLR_DEFAULT keep the list's own.
    virtual CFont* GetItemFont(int item, UINT state, LPARAM lParam);
    virtual COLORREF GetItemTextColor(int item, UINT state, LPARAM lParam);
    virtual COLORREF GetItemBkColor(int item, UINT state, LPARAM lParam);
    virtual BOOL WantsItemDraw(int item, UINT state, LPARAM lParam);
    // TRUE: the item was drawn, skip the default drawing.
    virtual BOOL OnCustomDrawItem(CDC* dc, int item, UINT state, LPARAM lParam);
    virtual BOOL WantsSubItemNotify(int item, UINT state, LPARAM lParam);
    virtual BOOL WantsItemPostPaintNotify(int item, UINT state, LPARAM lParam);
    // Item post-paint.
    virtual BOOL WantsItemPostDraw();
    virtual BOOL OnPostDrawItem(CDC* dc, int item, UINT state, LPARAM lParam);
    // Subitem prepaint.
    virtual CFont* GetSubItemFont(int item, int subItem, UINT state, LPARAM lParam);
    virtual COLORREF GetSubItemTextColor(int item, int subItem, UINT state, LPARAM lParam);
    virtual COLORREF GetSubItemBkColor(int item, int subItem, UINT state, LPARAM lParam);
    virtual BOOL WantsSubItemDraw(int item, int subItem, UINT state, LPARAM lParam);
    // TRUE: skip the default drawing of the subitem.
    virtual BOOL OnCustomDrawSubItem(CDC* dc, int item, int subItem, UINT state, LPARAM lParam);
    virtual BOOL WantsSubItemPostPaintNotify(int item, int subItem, UINT state, LPARAM lParam);
    // Subitem post-paint.
    virtual BOOL WantsSubItemPostDraw();
    virtual BOOL OnPostDrawSubItem(CDC* dc, int item, int subItem, UINT state, LPARAM lParam);

    // The fonts that were in the context before an item's or a subitem's hook font, put back
    // at its post-paint.
    CFont* m_pOldItemFont = nullptr;
    CFont* m_pOldSubItemFont = nullptr;
};

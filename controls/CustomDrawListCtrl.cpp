/*
 * Answers the list's custom-draw notification stage by stage through overridable hooks.
 * OnNotifyReflect sends NM_CUSTOMDRAW to OnCustomDraw and every other notification to CListCtrl.
 * OnCustomDraw asks the hooks that belong to the current stage and ORs their wishes into the
 * result flags. The stages chain: item stages arrive only after the control prepaint asked for
 * them through WantsItemNotify, and subitem stages only after an item prepaint asked through
 * WantsSubItemNotify. m_pOldItemFont and m_pOldSubItemFont carry a replaced font from a prepaint
 * stage to its matching post-paint, where it is put back.
 */
#include "controls/CustomDrawListCtrl.h"

#include "platform/gdi/DC.h"

BOOL CCustomDrawListCtrl::OnNotifyReflect(NMHDR* hdr, LRESULT* result)
{
    if (hdr->code != NM_CUSTOMDRAW)
        return CListCtrl::OnNotifyReflect(hdr, result);
    // Returning TRUE marks the notification as handled, so the flags OnCustomDraw writes into
    // result are the list's answer.
    OnCustomDraw(hdr, result);
    return TRUE;
}

BOOL CCustomDrawListCtrl::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CCustomDrawListCtrl::OnCustomDraw(NMHDR* hdr, LRESULT* result)
{
    auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(hdr);
    NMCUSTOMDRAW& n = cd->nmcd;
    bool postPaint = false, itemNotify = false, subItemNotify = false, skipDefault = false;
    CDC* dc = CDC::FromHandle(n.hdc);
    const int item = static_cast<int>(n.dwItemSpec);
    const UINT state = n.uItemState;
    const LPARAM lParam = n.lItemlParam;

    switch (n.dwDrawStage) {
    case CDDS_PREPAINT:
        // Cleared at the start of each paint cycle so that a font pointer left from an earlier
        // cycle, whose post-paint never came, is not selected back into a new context.
        m_pOldItemFont = nullptr;
        m_pOldSubItemFont = nullptr;
        postPaint = WantsPostPaintNotify();
        itemNotify = WantsItemNotify();
        if (WantsControlDraw() && OnDrawControl(dc, CRect(n.rc)))
            skipDefault = true;
        break;
    case CDDS_POSTPAINT:
        if (WantsControlPostDraw())
            OnPostDrawControl(dc, CRect(n.rc));
        break;
    case CDDS_ITEMPREPAINT: {
        m_pOldItemFont = nullptr;
        postPaint = WantsItemPostPaintNotify(item, state, lParam);
        subItemNotify = WantsSubItemNotify(item, state, lParam);
        cd->clrText = GetItemTextColor(item, state, lParam);
        cd->clrTextBk = GetItemBkColor(item, state, lParam);
        if (CFont* font = GetItemFont(item, state, lParam)) {
            // SelectObject returns the font it replaced; that font is kept here to be restored at
            // CDDS_ITEMPOSTPAINT.
            m_pOldItemFont = dc->SelectObject(font);
            postPaint = true;  // so that the old font goes back
        }
        if (WantsItemDraw(item, state, lParam) && OnCustomDrawItem(dc, item, state, lParam))
            skipDefault = true;
        break;
    }
    case CDDS_ITEMPOSTPAINT:
        // Only a font selected at this item's prepaint is put back; a null pointer means the hook
        // gave no font.
        if (m_pOldItemFont) {
            dc->SelectObject(m_pOldItemFont);
            m_pOldItemFont = nullptr;
        }
        if (WantsItemPostDraw())
            OnPostDrawItem(dc, item, state, lParam);
        break;
    // Reached only when this item's prepaint answered CDRF_NOTIFYSUBITEMDRAW; iSubItem is the
    // column being drawn.
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
        const int sub = cd->iSubItem;
        m_pOldSubItemFont = nullptr;
        postPaint = WantsSubItemPostPaintNotify(item, sub, state, lParam);
        cd->clrText = GetSubItemTextColor(item, sub, state, lParam);
        cd->clrTextBk = GetSubItemBkColor(item, sub, state, lParam);
        if (CFont* font = GetSubItemFont(item, sub, state, lParam)) {
            m_pOldSubItemFont = dc->SelectObject(font);
            postPaint = true;
        }
        if (WantsSubItemDraw(item, sub, state, lParam) && OnCustomDrawSubItem(dc, item, sub, state, lParam))
            skipDefault = true;
        break;
    }
    case CDDS_ITEMPOSTPAINT | CDDS_SUBITEM:
        if (m_pOldSubItemFont) {
            dc->SelectObject(m_pOldSubItemFont);
            m_pOldSubItemFont = nullptr;
        }
        if (WantsSubItemPostDraw())
            OnPostDrawSubItem(dc, item, cd->iSubItem, state, lParam);
        break;
    default: break;
    }

    // CDRF_DODEFAULT is zero, so the answer is just the OR of the flags asked for. For example, an
    // item with a hook font and subitem notification answers CDRF_NOTIFYPOSTPAINT |
    // CDRF_NOTIFYSUBITEMDRAW.
    LRESULT answer = CDRF_DODEFAULT;
    if (postPaint)
        answer |= CDRF_NOTIFYPOSTPAINT;
    if (itemNotify)
        answer |= CDRF_NOTIFYITEMDRAW;
    if (subItemNotify)
        answer |= CDRF_NOTIFYSUBITEMDRAW;
    if (skipDefault)
        answer |= CDRF_SKIPDEFAULT;
    *result = answer;
}

// With every default below, the control prepaint answers CDRF_DODEFAULT. The item and subitem
// hooks are therefore never reached until a derived class overrides WantsItemNotify.
BOOL CCustomDrawListCtrl::WantsControlDraw() { return FALSE; }
BOOL CCustomDrawListCtrl::OnDrawControl(CDC*, CRect) { return FALSE; }
BOOL CCustomDrawListCtrl::WantsItemNotify() { return FALSE; }
BOOL CCustomDrawListCtrl::WantsPostPaintNotify() { return FALSE; }
BOOL CCustomDrawListCtrl::WantsControlPostDraw() { return FALSE; }
BOOL CCustomDrawListCtrl::OnPostDrawControl(CDC*, CRect) { return FALSE; }
CFont* CCustomDrawListCtrl::GetItemFont(int, UINT, LPARAM) { return nullptr; }
COLORREF CCustomDrawListCtrl::GetItemTextColor(int, UINT, LPARAM) { return CLR_DEFAULT; }
COLORREF CCustomDrawListCtrl::GetItemBkColor(int, UINT, LPARAM) { return CLR_DEFAULT; }
BOOL CCustomDrawListCtrl::WantsItemDraw(int, UINT, LPARAM) { return FALSE; }
BOOL CCustomDrawListCtrl::OnCustomDrawItem(CDC*, int, UINT, LPARAM) { return FALSE; }
BOOL CCustomDrawListCtrl::WantsSubItemNotify(int, UINT, LPARAM) { return FALSE; }
BOOL CCustomDrawListCtrl::WantsItemPostPaintNotify(int, UINT, LPARAM) { return FALSE; }
BOOL CCustomDrawListCtrl::WantsItemPostDraw() { return FALSE; }
BOOL CCustomDrawListCtrl::OnPostDrawItem(CDC*, int, UINT, LPARAM) { return FALSE; }
CFont* CCustomDrawListCtrl::GetSubItemFont(int, int, UINT, LPARAM) { return nullptr; }
COLORREF CCustomDrawListCtrl::GetSubItemTextColor(int, int, UINT, LPARAM) { return CLR_DEFAULT; }
COLORREF CCustomDrawListCtrl::GetSubItemBkColor(int, int, UINT, LPARAM) { return CLR_DEFAULT; }
BOOL CCustomDrawListCtrl::WantsSubItemDraw(int, int, UINT, LPARAM) { return FALSE; }
BOOL CCustomDrawListCtrl::OnCustomDrawSubItem(CDC*, int, int, UINT, LPARAM) { return FALSE; }
BOOL CCustomDrawListCtrl::WantsSubItemPostPaintNotify(int, int, UINT, LPARAM) { return FALSE; }
BOOL CCustomDrawListCtrl::WantsSubItemPostDraw() { return FALSE; }
BOOL CCustomDrawListCtrl::OnPostDrawSubItem(CDC*, int, int, UINT, LPARAM) { return FALSE; }

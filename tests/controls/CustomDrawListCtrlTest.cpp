/*
 * Tests how the custom-draw list control answers NM_CUSTOMDRAW through its overridable hooks.
 * HookedList answers each hook from a Hooks table and logs the hook's name when it is called.
 * Answer sends one notification straight to OnNotifyReflect with a DC over a small image, so a
 * case can check both the result bits and the order of the hook calls. Table cases cover control,
 * item and subitem prepaint and postpaint. Other cases check the colours written into the
 * notification, a hook font selected at item prepaint and put back at postpaint, and a real paint
 * pass of a report-view list through PaintedList.
 */
#include "controls/CustomDrawListCtrl.h"

#include "platform/framework/WindowStyles.h"
#include "platform/gdi/DC.h"

#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

namespace {

// What the hooks of the list under test answer.
struct Hooks {
    // Every answer starts false, so a case sets only the hooks it needs.
    bool controlDraw = false, drawControlResult = false, itemNotify = false, postPaint = false;
    bool itemFont = false, itemDraw = false, customDrawItemResult = false, subItemNotify = false;
    bool itemPostPaint = false, subFont = false, subDraw = false, customDrawSubResult = false;
    bool subPostPaint = false, controlPostDraw = false, itemPostDraw = false;
    // GetItemTextColor's answer; the colour test expects it back in clrText.
    COLORREF itemText = CLR_DEFAULT;
};

// A list whose hooks answer from a table and record the order they were asked in.
class HookedList : public CCustomDrawListCtrl {
public:
    Hooks h;
    std::vector<std::string> calls;
    // A 20-pixel font from the interface font, handed out by the font hooks. Its address
    // identifies it as the DC's current font.
    CFont font;

    HookedList()
    {
        LOGFONT lf = InterfaceLogFont();
        lf.lfHeight = -20;
        font.CreateFontIndirect(&lf);
    }

    // Runs one stage for item 3, subitem `sub`, and returns the answer.
    LRESULT Answer(DWORD stage, CDC* dc, int sub = 0, NMLVCUSTOMDRAW* seen = nullptr)
    {
        // The notification is always for item 3. The result starts at -1, so a handler that left
        // it unwritten would not match a 0 expectation.
        NMLVCUSTOMDRAW cd;
        cd.nmcd.hdr.code = NM_CUSTOMDRAW;
        cd.nmcd.dwDrawStage = stage;
        cd.nmcd.hdc = dc;
        cd.nmcd.dwItemSpec = 3;
        cd.iSubItem = sub;
        LRESULT result = -1;
        // Every stage must be reported handled, including a stage the control does not act on.
        EXPECT_TRUE(OnNotifyReflect(&cd.nmcd.hdr, &result));
        // Copied out so a case can read the colours the handler wrote into the notification.
        if (seen)
            *seen = cd;
        return result;
    }
    // The font the control saved at item prepaint; it must be null again after postpaint.
    CFont* OldItemFont() const { return m_pOldItemFont; }

protected:
    // Records the hook's name, then returns its answer as a BOOL.
    BOOL Log(const char* name, bool answer)
    {
        calls.push_back(name);
        return answer ? TRUE : FALSE;
    }
    BOOL WantsControlDraw() override { return Log("WantsControlDraw", h.controlDraw); }
    BOOL OnDrawControl(CDC*, CRect) override { return Log("OnDrawControl", h.drawControlResult); }
    BOOL WantsItemNotify() override { return Log("WantsItemNotify", h.itemNotify); }
    BOOL WantsPostPaintNotify() override { return Log("WantsPostPaintNotify", h.postPaint); }
    BOOL WantsControlPostDraw() override { return Log("WantsControlPostDraw", h.controlPostDraw); }
    BOOL OnPostDrawControl(CDC*, CRect) override { return Log("OnPostDrawControl", false); }
    // Font hooks hand out the member font only when their flag is set; otherwise they return null.
    CFont* GetItemFont(int, UINT, LPARAM) override { return Log("GetItemFont", h.itemFont) ? &font : nullptr; }
    COLORREF GetItemTextColor(int, UINT, LPARAM) override
    {
        // Logged like the others, but answers the table's colour rather than a flag.
        Log("GetItemTextColor", false);
        return h.itemText;
    }
    COLORREF GetItemBkColor(int, UINT, LPARAM) override
    {
        Log("GetItemBkColor", false);
        return CLR_DEFAULT;
    }
    BOOL WantsItemDraw(int, UINT, LPARAM) override { return Log("WantsItemDraw", h.itemDraw); }
    BOOL OnCustomDrawItem(CDC*, int, UINT, LPARAM) override { return Log("OnCustomDrawItem", h.customDrawItemResult); }
    BOOL WantsSubItemNotify(int, UINT, LPARAM) override { return Log("WantsSubItemNotify", h.subItemNotify); }
    BOOL WantsItemPostPaintNotify(int, UINT, LPARAM) override { return Log("WantsItemPostPaintNotify", h.itemPostPaint); }
    BOOL WantsItemPostDraw() override { return Log("WantsItemPostDraw", h.itemPostDraw); }
    BOOL OnPostDrawItem(CDC*, int, UINT, LPARAM) override { return Log("OnPostDrawItem", false); }
    CFont* GetSubItemFont(int, int, UINT, LPARAM) override { return Log("GetSubItemFont", h.subFont) ? &font : nullptr; }
    BOOL WantsSubItemDraw(int, int, UINT, LPARAM) override { return Log("WantsSubItemDraw", h.subDraw); }
    BOOL OnCustomDrawSubItem(CDC*, int, int, UINT, LPARAM) override
    {
        return Log("OnCustomDrawSubItem", h.customDrawSubResult);
    }
    BOOL WantsSubItemPostPaintNotify(int, int, UINT, LPARAM) override
    {
        return Log("WantsSubItemPostPaintNotify", h.subPostPaint);
    }
};

// Subitem stages combine the item stage bits with CDDS_SUBITEM.
constexpr DWORD kSubItemPrepaint = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
constexpr DWORD kSubItemPostpaint = CDDS_ITEMPOSTPAINT | CDDS_SUBITEM;

struct StageCase {
    const char* label;
    Hooks hooks;
    DWORD stage;
    LRESULT expected;
    std::vector<std::string> calls;  // empty: not checked
};

class CustomDrawStageTest : public testing::TestWithParam<StageCase> {};

TEST_P(CustomDrawStageTest, AnswersWithTheResultBits)
{
    const StageCase& c = GetParam();
    // A 10 x 10 image gives the DC a surface to select fonts into.
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    CDC dc;
    dc.Attach(&image);
    HookedList list;
    list.h = c.hooks;
    EXPECT_EQ(list.Answer(c.stage, &dc), c.expected);
    // An empty list skips the order check. A given list must match the whole log, so an extra or
    // missing call fails.
    if (!c.calls.empty()) {
        EXPECT_EQ(list.calls, c.calls);
    }
}

// Builds a Hooks from a captureless lambda, which converts to the plain function pointer taken
// here, so cases can set flags inline.
Hooks With(void (*set)(Hooks&))
{
    Hooks h;
    set(h);
    return h;
}

// Results are CDRF bits: 0x10 is CDRF_NOTIFYPOSTPAINT, 0x20 CDRF_NOTIFYITEMDRAW
// (CDRF_NOTIFYSUBITEMDRAW at the item stage), and 0x04 CDRF_SKIPDEFAULT. Control prepaint with
// item and postpaint wanted gives 0x30. An item drawn by its hook that wants subitem notices gives
// 0x24. A subitem drawn with postpaint wanted gives 0x14. A font hook adds 0x10 so the old font
// can be put back. Stage 0x55 is not handled and gives 0.
INSTANTIATE_TEST_SUITE_P(
    Stages, CustomDrawStageTest,
    testing::Values(
        StageCase{"NothingOverriddenControlPrepaint", {}, CDDS_PREPAINT, 0, {}},
        StageCase{"NothingOverriddenControlPostpaint", {}, CDDS_POSTPAINT, 0, {}},
        StageCase{"NothingOverriddenItemPrepaint", {}, CDDS_ITEMPREPAINT, 0, {}},
        StageCase{"NothingOverriddenItemPostpaint", {}, CDDS_ITEMPOSTPAINT, 0, {}},
        StageCase{"NothingOverriddenSubItemPrepaint", {}, kSubItemPrepaint, 0, {}},
        StageCase{"NothingOverriddenSubItemPostpaint", {}, kSubItemPostpaint, 0, {}},
        StageCase{"OtherStageDoesNothing", With([](Hooks& h) { h.itemNotify = h.postPaint = true; }), 0x55, 0, {}},
        StageCase{"ItemAndPostPaintNotifications",
                  With([](Hooks& h) { h.itemNotify = h.postPaint = true; }), CDDS_PREPAINT, 0x30,
                  {"WantsPostPaintNotify", "WantsItemNotify", "WantsControlDraw"}},
        StageCase{"ControlDrawnSkipsDefault",
                  With([](Hooks& h) { h.controlDraw = h.drawControlResult = true; }), CDDS_PREPAINT, 0x04, {}},
        StageCase{"ControlDrawHookAnsweringFalseDrawsAsUsual",
                  With([](Hooks& h) { h.controlDraw = true; }), CDDS_PREPAINT, 0, {}},
        StageCase{"DrawControlNotAskedUnlessWanted", With([](Hooks& h) { h.drawControlResult = true; }),
                  CDDS_PREPAINT, 0, {"WantsPostPaintNotify", "WantsItemNotify", "WantsControlDraw"}},
        StageCase{"ItemFontAsksForPostPaintToRestoreIt", With([](Hooks& h) { h.itemFont = true; }),
                  CDDS_ITEMPREPAINT, 0x10, {}},
        StageCase{"ItemHooksInTheirOrder",
                  With([](Hooks& h) { h.itemDraw = h.customDrawItemResult = h.subItemNotify = true; }),
                  CDDS_ITEMPREPAINT, 0x24,
                  {"WantsItemPostPaintNotify", "WantsSubItemNotify", "GetItemTextColor", "GetItemBkColor",
                   "GetItemFont", "WantsItemDraw", "OnCustomDrawItem"}},
        StageCase{"ItemDrawnWithoutBeingWantedHasNoEffect",
                  With([](Hooks& h) { h.customDrawItemResult = true; }), CDDS_ITEMPREPAINT, 0,
                  {"WantsItemPostPaintNotify", "WantsSubItemNotify", "GetItemTextColor", "GetItemBkColor",
                   "GetItemFont", "WantsItemDraw"}},
        StageCase{"ItemPostPaintWanted", With([](Hooks& h) { h.itemPostPaint = true; }), CDDS_ITEMPREPAINT, 0x10, {}},
        StageCase{"ItemPostPaintAsksNothing",
                  With([](Hooks& h) { h.itemPostPaint = h.itemNotify = h.itemPostDraw = true; }),
                  CDDS_ITEMPOSTPAINT, 0, {"WantsItemPostDraw", "OnPostDrawItem"}},
        StageCase{"SubItemFontAsksForPostPaint", With([](Hooks& h) { h.subFont = true; }), kSubItemPrepaint, 0x10, {}},
        StageCase{"SubItemDrawnSkipsDefault",
                  With([](Hooks& h) { h.subDraw = h.customDrawSubResult = h.subPostPaint = true; }),
                  kSubItemPrepaint, 0x14, {}},
        StageCase{"ControlPostDraw", With([](Hooks& h) { h.controlPostDraw = true; }), CDDS_POSTPAINT, 0,
                  {"WantsControlPostDraw", "OnPostDrawControl"}}),
    [](const auto& info) { return std::string(info.param.label); });

// The colour hooks' answers are written into the notification's clrText and clrTextBk rather than
// drawn.
TEST(CustomDrawListCtrlTest, ItemColoursGoIntoTheNotification)
{
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    CDC dc;
    dc.Attach(&image);
    HookedList list;
    list.h.itemText = RGB(255, 0, 0);
    NMLVCUSTOMDRAW seen;
    list.Answer(CDDS_ITEMPREPAINT, &dc, 0, &seen);
    EXPECT_EQ(seen.clrText, RGB(255, 0, 0));
    EXPECT_EQ(seen.clrTextBk, CLR_DEFAULT);
}

TEST(CustomDrawListCtrlTest, HookFontIsSelectedForTheItemAndPutBackAfterIt)
{
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    CDC dc;
    dc.Attach(&image);
    CFont before;
    // A known font is selected first, so the restored font can be compared by address.
    before.CreatePointFont(90, "Arial");
    dc.SelectObject(&before);
    HookedList list;
    list.h.itemFont = true;
    // Item prepaint selects the hook font into the DC and saves the previous one. Item postpaint
    // selects the saved font back and leaves none saved.
    EXPECT_EQ(list.Answer(CDDS_ITEMPREPAINT, &dc), CDRF_NOTIFYPOSTPAINT);
    EXPECT_EQ(dc.GetCurrentFont(), &list.font);
    list.Answer(CDDS_ITEMPOSTPAINT, &dc);
    EXPECT_EQ(dc.GetCurrentFont(), &before);
    EXPECT_EQ(list.OldItemFont(), nullptr);
}

// A whole paint pass: item 1's text is red through its hook, item 2 is drawn by the hook.
class PaintedList : public CCustomDrawListCtrl {
protected:
    BOOL OnEraseBkgnd(CDC* dc) override { return CListCtrl::OnEraseBkgnd(dc); }
    BOOL WantsItemNotify() override { return TRUE; }
    COLORREF GetItemTextColor(int item, UINT, LPARAM) override { return item == 1 ? RGB(255, 0, 0) : CLR_DEFAULT; }
    // Only item 2 is drawn by the hook.
    BOOL WantsItemDraw(int item, UINT, LPARAM) override { return item == 2; }
    BOOL OnCustomDrawItem(CDC* dc, int item, UINT, LPARAM) override
    {
        CRect r;
        GetItemRect(item, &r, LVIR_BOUNDS);
        // Fills the whole item bounds with blue and returns TRUE, so the default text drawing is
        // skipped.
        dc->FillSolidRect(&r, RGB(0, 0, 255));
        return TRUE;
    }
};

TEST(CustomDrawListCtrlTest, PaintPassRunsTheHooksPerItem)
{
    PaintedList list;
    // A report-view list with no parent, 180 pixels of column, and three rows of the same
    // dark-heavy text.
    list.Create(WS_CHILD | LVS_REPORT, CRect(0, 0, 200, 150), nullptr, 1);
    list.InsertColumn(0, QStringLiteral("Name"), LVCFMT_LEFT, 180);
    for (const char* name : {"WWWW", "WWWW", "WWWW"})
        list.InsertItem(list.GetItemCount(), QString::fromLatin1(name));
    // Grabbing the viewport paints it, which runs the custom-draw hooks for each visible row.
    const QImage shot = list.viewport()->grab().toImage();
    // Scans an item's bounds, clipped to the grab's width, for any pixel that passes the test.
    auto rowHas = [&](int item, auto test) {
        CRect r;
        list.GetItemRect(item, &r, LVIR_BOUNDS);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < std::min<int>(r.right, shot.width()); ++x)
                if (test(shot.pixelColor(x, y)))
                    return true;
        return false;
    };
    auto reddish = [](QColor c) { return c.red() > 150 && c.green() < 100 && c.blue() < 100; };
    auto dark = [](QColor c) { return c.red() < 100 && c.green() < 100 && c.blue() < 100; };
    auto blue = [](QColor c) { return c == QColor(Qt::blue); };
    // Row 0 keeps the default dark text, row 1 is red from its colour hook, and row 2 is solid
    // blue with no text on it.
    EXPECT_TRUE(rowHas(0, dark));
    EXPECT_FALSE(rowHas(0, reddish));
    EXPECT_TRUE(rowHas(1, reddish));
    EXPECT_TRUE(rowHas(2, blue));
    EXPECT_FALSE(rowHas(2, dark)) << "the hook drew the item: no default text";
}

} // namespace

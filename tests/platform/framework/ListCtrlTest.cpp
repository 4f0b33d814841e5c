/*
 * Exercises CListCtrl through the notifications it sends its parent. Parent records every
 * WM_NOTIFY code, along with the details of item changes, label edits and cache hints, and answers
 * through a per-test function. That lets tests refuse a state change, forbid an edit or decline
 * per-item delete notices. The fixture builds a two-column list whose item data is (i % 3) * 10 +
 * i. SortedList compares data / 10, so items that share a key but differ in data show whether a
 * sort keeps equal keys in insertion order.
 */
#include "platform/framework/ListCtrl.h"

#include "platform/framework/WindowStyles.h"

#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <vector>

namespace {

// One LVN_ITEMCHANGED notice: the item and its state bits before and after. The defaulted equality
// lets whole vectors be compared in EXPECT_EQ.
struct Change {
    int item;
    UINT oldState, newState;
    friend bool operator==(const Change&, const Change&) = default;
};

// Lets gtest print the expected and actual notices when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Change& c)
{
    return os << "(" << c.item << ", " << c.oldState << " -> " << c.newState << ")";
}

// The list's parent: keeps the notifications and answers them as a test says.
class Parent : public QWidget {
public:
    std::vector<UINT> codes;
    std::vector<Change> changed;
    std::vector<NMLVDISPINFO> edits;
    std::vector<std::pair<int, int>> hints;
    // When empty, every notification is answered with 0.
    std::function<LRESULT(NMHDR*)> answer;

protected:
    // Only CWndMessageEvent is handled here. Message events other than WM_NOTIFY are still
    // accepted (true), so they never reach QWidget::event.
    bool event(QEvent* e) override
    {
        if (e->type() != CWndMessageEvent::Type())
            return QWidget::event(e);
        auto* m = static_cast<CWndMessageEvent*>(e);
        if (m->message != WM_NOTIFY)
            return true;
        // The notification code decides which larger structure the header is cast to before its
        // fields are read.
        auto* hdr = reinterpret_cast<NMHDR*>(m->lParam);
        codes.push_back(hdr->code);
        if (hdr->code == LVN_ITEMCHANGED) {
            const auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
            changed.push_back({nm->iItem, nm->uOldState, nm->uNewState});
        } else if (hdr->code == LVN_BEGINLABELEDIT || hdr->code == LVN_ENDLABELEDIT) {
            // The whole display info is copied, so a test can read the edited text after the
            // editor has closed.
            edits.push_back(*reinterpret_cast<NMLVDISPINFO*>(hdr));
        } else if (hdr->code == LVN_ODCACHEHINT) {
            const auto* hint = reinterpret_cast<NMLVCACHEHINT*>(hdr);
            hints.push_back({hint->iFrom, hint->iTo});
        }
        m->result = answer ? answer(hdr) : 0;
        return true;
    }
};

// A list that sorts its items by data / 10, so that equal keys can be told apart.
class SortedList : public CListCtrl {
protected:
    // Sorts by tens only: data 11 and 14 both give key 1 and compare equal, so only the sort's own
    // order can keep 11 before 14.
    int OnCompareItems(LPARAM a, LPARAM b, int) override { return static_cast<int>(a / 10 - b / 10); }
};

class ListCtrlTest : public testing::Test {
protected:
    // The list must exist before columns and items are added. Only codes is cleared, so a test
    // sees just the codes caused by its own steps; changed and hints keep what the setup produced.
    void Make(DWORD view, int items, QSize size = {300, 200})
    {
        m_list.Create(WS_CHILD | WS_VISIBLE | view, CRect(QRect(QPoint(0, 0), size)), &m_parent, 42);
        m_parent.resize(size);
        m_list.InsertColumn(0, QStringLiteral("Name"), LVCFMT_LEFT, 120);
        m_list.InsertColumn(1, QStringLiteral("Size"), LVCFMT_RIGHT, 80);
        for (int i = 0; i < items; ++i) {
            m_list.InsertItem(i, QStringLiteral("item %1").arg(i));
            m_list.SetItemText(i, 1, QString::number(i * 100));
            // For six items the data is 0, 11, 22, 3, 14, 25, and the keys (data / 10) are 0, 1,
            // 2, 0, 1, 2.
            m_list.SetItemData(i, (i % 3) * 10 + i);
        }
        m_parent.codes.clear();
    }
    QPoint Centre(int item, UINT part = LVIR_LABEL)
    {
        CRect r;
        m_list.GetItemRect(item, &r, part);
        return r.ToQRect().center();
    }
    // Item data in display order, used to check the results of sorting.
    std::vector<LPARAM> Data()
    {
        std::vector<LPARAM> out;
        for (int i = 0; i < m_list.GetItemCount(); ++i)
            out.push_back(m_list.GetItemData(i));
        return out;
    }

    Parent m_parent;
    SortedList m_list;
};

constexpr UINT SF = LVIS_SELECTED | LVIS_FOCUSED;

struct ClickCase {
    const char* label;
    int click;  // item, or -1 for the empty area below the items
    Qt::KeyboardModifiers modifiers;
    std::vector<Change> expected;
};

class ListClickTest : public ListCtrlTest, public testing::WithParamInterface<ClickCase> {};

// Item 0 starts selected and focused; the click's notices come in this order.
TEST_P(ListClickTest, ClickChangesStatesWithOldAndNew)
{
    const ClickCase& c = GetParam();
    Make(LVS_REPORT, 4);
    m_list.SetItemState(0, SF, SF);
    m_parent.changed.clear();
    // For -1 the click lands at x = 10, two pixels above the viewport's bottom edge, below the
    // four rows of a 200-pixel list.
    const QPoint at = c.click >= 0 ? Centre(c.click) : QPoint(10, m_list.viewport()->height() - 2);
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, c.modifiers, at);
    EXPECT_EQ(m_parent.changed, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, ListClickTest,
    testing::Values(
        ClickCase{"PlainClickMovesSelectionAndFocus", 2, Qt::NoModifier, {{0, SF, LVIS_FOCUSED}, {0, LVIS_FOCUSED, 0}, {2, 0, SF}}},
        ClickCase{"ClickOnTheSelectedItemChangesNothing", 0, Qt::NoModifier, {}},
        ClickCase{"ControlClickAddsAnItem", 1, Qt::ControlModifier,
                  {{1, 0, LVIS_SELECTED}, {0, SF, LVIS_SELECTED}, {1, LVIS_SELECTED, SF}}},
        ClickCase{"ShiftClickSelectsTheRange", 2, Qt::ShiftModifier,
                  {{1, 0, LVIS_SELECTED}, {2, 0, LVIS_SELECTED}, {0, SF, LVIS_SELECTED}, {2, LVIS_SELECTED, SF}}},
        ClickCase{"ClickOnNothingClearsTheSelection", -1, Qt::NoModifier, {{0, SF, LVIS_FOCUSED}}}),
    [](const auto& info) { return std::string(info.param.label); });

// Answering LVN_ITEMCHANGING with 1 vetoes the change: the state stays clear and no
// LVN_ITEMCHANGED follows.
TEST_F(ListCtrlTest, ParentCanRefuseAChange)
{
    Make(LVS_REPORT, 3);
    m_parent.answer = [](NMHDR* hdr) { return hdr->code == LVN_ITEMCHANGING ? 1 : 0; };
    m_list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(m_list.GetItemState(1, LVIS_SELECTED), 0u);
    EXPECT_TRUE(m_parent.changed.empty());
}

// Focusing item 2 takes the focus from item 0, and GetNextItem finds the focused item from -1.
TEST_F(ListCtrlTest, OneItemHoldsTheFocus)
{
    Make(LVS_REPORT, 3);
    m_list.SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED);
    m_list.SetItemState(2, LVIS_FOCUSED, LVIS_FOCUSED);
    EXPECT_EQ(m_list.GetItemState(0, LVIS_FOCUSED), 0u);
    EXPECT_EQ(m_list.GetNextItem(-1, LVNI_FOCUSED), 2);
}

struct GeometryCase {
    const char* label;
    DWORD view;
    int item;
    // Expected cell column and row of the item (list view: columns run down first).
    int column, row;
};

class ListGeometryTest : public ListCtrlTest, public testing::WithParamInterface<GeometryCase> {};

// Six items in a 200 x 200 control with 32-pixel normal and 16-pixel small pictures.
TEST_P(ListGeometryTest, ItemsSitInTheirCells)
{
    const GeometryCase& c = GetParam();
    CImageList normal, small;
    normal.Create(32, 32, ILC_COLOR32, 1, 1);
    small.Create(16, 16, ILC_COLOR32, 1, 1);
    m_list.SetImageList(&normal, LVSIL_NORMAL);
    m_list.SetImageList(&small, LVSIL_SMALL);
    // The image lists are set before Make, so the items are laid out with 32- and 16-pixel
    // pictures.
    Make(c.view, 6, {200, 200});
    CRect bounds, icon, label;
    ASSERT_TRUE(m_list.GetItemRect(c.item, &bounds, LVIR_BOUNDS));
    m_list.GetItemRect(c.item, &icon, LVIR_ICON);
    m_list.GetItemRect(c.item, &label, LVIR_LABEL);
    CRect first;
    m_list.GetItemRect(0, &first, LVIR_BOUNDS);
    const CSize spacing = m_list.GetItemSpacing();
    // Cells are found differently by view: the icon view uses the item spacing, while the other
    // views use the bounds of item 0. An expected column of 1 then means icon.left equals one cell
    // width.
    const int cellW = c.view == LVS_ICON ? spacing.cx : first.Width();
    const int cellH = c.view == LVS_ICON ? spacing.cy : first.Height();
    EXPECT_EQ(icon.left, c.column * cellW);
    EXPECT_EQ(icon.top, c.row * cellH);
    if (c.view == LVS_ICON) {
        EXPECT_EQ(icon.Height(), 36);
        EXPECT_EQ(label.top, icon.bottom) << "the label lies below the picture";
    } else {
        EXPECT_EQ(label.left, icon.right) << "the label lies right of the picture";
        EXPECT_EQ(label.top, icon.top);
    }
    // Both the picture and the label must hit-test to the item itself.
    EXPECT_EQ(m_list.HitTest(CPoint(icon.CenterPoint())), c.item);
    EXPECT_EQ(m_list.HitTest(CPoint(label.CenterPoint())), c.item);
}

INSTANTIATE_TEST_SUITE_P(Views, ListGeometryTest,
                         testing::Values(GeometryCase{"IconRowsFirst", LVS_ICON, 3, 1, 1},
                                         GeometryCase{"SmallIconRowsFirst", LVS_SMALLICON, 1, 1, 0},
                                         GeometryCase{"ListColumnsFirst", LVS_LIST, 1, 0, 1},
                                         GeometryCase{"ReportOneRowEach", LVS_REPORT, 4, 0, 4}),
                         [](const auto& info) { return std::string(info.param.label); });

struct LabelCase {
    const char* label;
    const char* text;
    bool focused;
    int lines;  // -1: more than two
};

class ListIconLabelTest : public ListCtrlTest, public testing::WithParamInterface<LabelCase> {};

// Icon-view labels wrap to the cell, cutting long names; two lines show unless the item has
// the focus in a focused list.
TEST_P(ListIconLabelTest, LabelHeightFollowsTheWrappedLines)
{
    // The list is shown, activated and focused first, because FocusedShowsAll needs the item
    // focused inside a focused list.
    Make(LVS_ICON, 0);
    m_list.InsertItem(0, QString::fromUtf8(GetParam().text));
    m_parent.show();
    QApplication::setActiveWindow(&m_parent);
    m_list.setFocus();
    ASSERT_TRUE(m_list.hasFocus());
    if (GetParam().focused)
        m_list.SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED);
    CRect label;
    m_list.GetItemRect(0, &label, LVIR_LABEL);
    const int lineHeight = QFontMetrics(m_list.font()).height();
    // A positive line count must match exactly. The -1 case only requires the label to be taller
    // than two lines.
    if (GetParam().lines > 0) {
        EXPECT_EQ(label.Height(), GetParam().lines * lineHeight);
    } else {
        EXPECT_GT(label.Height(), 2 * lineHeight);
    }
}

INSTANTIATE_TEST_SUITE_P(Labels, ListIconLabelTest,
                         testing::Values(LabelCase{"Short", "a.jpg", false, 1},
                                         LabelCase{"LongNameIsCut", "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz.jpg", false, 2},
                                         LabelCase{"FocusedShowsAll", "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz.jpg", true, -1}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ListCtrlTest, ReportSubItemRectanglesFollowTheColumns)
{
    // Column 0 is 120 wide and column 1 is 80 wide. Sub-item 1 therefore spans x 120 to 200 on the
    // row, and the row is 200 wide. Sub-item 2 has no column, and x = 250 lies past every column,
    // so it hits no item.
    Make(LVS_REPORT, 3);
    CRect row, size;
    m_list.GetItemRect(1, &row, LVIR_BOUNDS);
    ASSERT_TRUE(m_list.GetSubItemRect(1, 1, LVIR_LABEL, size));
    EXPECT_EQ(size, CRect(120, row.top, 200, row.bottom));
    EXPECT_EQ(row.Width(), 200);
    EXPECT_FALSE(m_list.GetSubItemRect(1, 2, LVIR_LABEL, size));
    EXPECT_EQ(m_list.HitTest(CPoint(250, row.top + 1)), -1);
}

TEST_F(ListCtrlTest, SortKeepsEqualKeysInOrderAndShowsItInTheHeader)
{
    Make(LVS_REPORT, 6);  // data: 0, 11, 22, 3, 14, 25
    // Ascending by key groups the data as {0, 3}, {11, 14}, {22, 25}, each group in insertion
    // order. Descending reverses the groups but not their contents: 22, 25, 11, 14, 0, 3.
    m_list.Sort(1, TRUE);
    EXPECT_EQ(Data(), (std::vector<LPARAM>{0, 3, 11, 14, 22, 25}));
    EXPECT_EQ(m_list.GetHeaderCtrl()->sortIndicatorSection(), 1);
    m_list.Sort(1, FALSE);
    EXPECT_EQ(Data(), (std::vector<LPARAM>{22, 25, 11, 14, 0, 3}));
    EXPECT_EQ(m_list.GetSortColumn(), 1);
    EXPECT_FALSE(m_list.IsAscending());
    EXPECT_EQ(m_list.GetHeaderCtrl()->sortIndicatorOrder(), Qt::DescendingOrder);
}

// The parent hears LVN_COLUMNCLICK first. Clicking the sorted column flips its direction, while a
// newly clicked column starts ascending.
TEST_F(ListCtrlTest, HeaderClickTellsTheParentAndTurnsTheDirection)
{
    Make(LVS_REPORT, 3);
    m_list.Sort(0, TRUE);
    m_parent.codes.clear();
    emit m_list.GetHeaderCtrl()->sectionClicked(0);
    EXPECT_EQ(m_parent.codes.front(), LVN_COLUMNCLICK);
    EXPECT_FALSE(m_list.IsAscending());
    emit m_list.GetHeaderCtrl()->sectionClicked(1);
    EXPECT_EQ(m_list.GetSortColumn(), 1);
    EXPECT_TRUE(m_list.IsAscending());
}

TEST_F(ListCtrlTest, SortItemsUsesTheComparatorOnTheData)
{
    Make(LVS_REPORT, 4);  // data: 0, 11, 22, 3
    // The comparator b - a orders the raw data high to low: 22, 11, 3, 0. SortedList's tens-only
    // comparison plays no part.
    m_list.SortItems([](LPARAM a, LPARAM b, LPARAM) { return static_cast<int>(b - a); }, 0);
    EXPECT_EQ(Data(), (std::vector<LPARAM>{22, 11, 3, 0}));
}

struct EditCase {
    const char* label;
    LRESULT beginAnswer, endAnswer;
    int key;
    bool opened;
    UINT endMask;
    const char* finalText;
};

class ListEditTest : public ListCtrlTest, public testing::WithParamInterface<EditCase> {};

TEST_P(ListEditTest, LabelEditingAsksTheParent)
{
    const EditCase& c = GetParam();
    Make(LVS_REPORT | LVS_EDITLABELS, 3);
    // Captures the case by reference; it outlives the edit because the parameter lives for the
    // whole test.
    m_parent.answer = [&](NMHDR* hdr) {
        return hdr->code == LVN_BEGINLABELEDIT ? c.beginAnswer : hdr->code == LVN_ENDLABELEDIT ? c.endAnswer : 0;
    };
    QLineEdit* editor = m_list.EditLabel(1);
    // A nonzero answer to LVN_BEGINLABELEDIT forbids editing, and EditLabel returns no editor.
    ASSERT_EQ(editor != nullptr, c.opened);
    if (editor) {
        EXPECT_EQ(editor->text(), QStringLiteral("item 1"));
        editor->setText(QStringLiteral("renamed"));
        QTest::keyClick(editor, static_cast<Qt::Key>(c.key));
        // Each edit gives exactly two notices, begin and end. The end notice carries the typed
        // text even on Escape, but there its mask is 0 instead of LVIF_TEXT. The item text changes
        // only when the end answer is nonzero and the edit was not cancelled.
        ASSERT_EQ(m_parent.edits.size(), 2u);
        EXPECT_EQ(m_parent.edits[1].item.mask, c.endMask);
        EXPECT_EQ(m_parent.edits[1].item.pszText, QStringLiteral("renamed"));
        EXPECT_EQ(m_list.GetEditControl(), nullptr);
    }
    EXPECT_EQ(m_list.GetItemText(1, 0), QString::fromLatin1(c.finalText));
}

INSTANTIATE_TEST_SUITE_P(Edits, ListEditTest,
                         testing::Values(EditCase{"Accepted", 0, 1, Qt::Key_Return, true, LVIF_TEXT, "renamed"},
                                         EditCase{"RefusedByTheParent", 0, 0, Qt::Key_Return, true, LVIF_TEXT, "item 1"},
                                         EditCase{"CancelledWithEscape", 0, 1, Qt::Key_Escape, true, 0, "item 1"},
                                         EditCase{"ParentForbidsEditing", 1, 1, Qt::Key_Return, false, 0, "item 1"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ListCtrlTest, CallbackTextIsAskedOfTheParentWithinItsBuffer)
{
    Make(LVS_REPORT, 0);
    // The parent supplies "from the parent 7" with a buffer of 9. The list keeps eight characters,
    // "from the", leaving one place for the terminator.
    m_parent.answer = [](NMHDR* hdr) {
        if (hdr->code == LVN_GETDISPINFO) {
            auto* info = reinterpret_cast<NMLVDISPINFO*>(hdr);
            info->item.pszText = QStringLiteral("from the parent %1").arg(info->item.lParam);
            info->item.cchTextMax = 9;
        }
        return LRESULT(0);
    };
    LVITEM item;
    item.mask = LVIF_TEXT | LVIF_PARAM;
    // The item stores no text of its own, so GetItemText has to ask the parent through
    // LVN_GETDISPINFO.
    item.textCallback = true;
    item.lParam = 7;
    ASSERT_EQ(m_list.InsertItem(&item), 0);
    EXPECT_EQ(m_list.GetItemText(0, 0), QStringLiteral("from the"));
}

struct DeleteAllCase {
    LRESULT answer;
    size_t perItemNotices;
};

void PrintTo(const DeleteAllCase& c, std::ostream* os)
{
    *os << "delete-all answer " << c.answer;
}

class ListDeleteAllTest : public ListCtrlTest, public testing::WithParamInterface<DeleteAllCase> {};

TEST_P(ListDeleteAllTest, PerItemNoticesUnlessTheParentDeclines)
{
    Make(LVS_ICON, 3);
    // Answering LVN_DELETEALLITEMS with 1 suppresses the per-item LVN_DELETEITEM notices.
    // Answering 0 gives one notice for each of the three items. Either way LVN_DELETEALLITEMS
    // comes first and the list ends empty.
    m_parent.answer = [&](NMHDR* hdr) { return hdr->code == LVN_DELETEALLITEMS ? GetParam().answer : 0; };
    m_list.DeleteAllItems();
    EXPECT_EQ(m_list.GetItemCount(), 0);
    ASSERT_FALSE(m_parent.codes.empty());
    EXPECT_EQ(m_parent.codes.front(), LVN_DELETEALLITEMS);
    EXPECT_EQ(static_cast<size_t>(std::count(m_parent.codes.begin(), m_parent.codes.end(), LVN_DELETEITEM)),
              GetParam().perItemNotices);
}

INSTANTIATE_TEST_SUITE_P(Answers, ListDeleteAllTest,
                         testing::Values(DeleteAllCase{0, 3}, DeleteAllCase{1, 0}),
                         lxtest::PrintedName());

struct KeyCase {
    const char* label;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int focus;
    std::vector<int> selected;
};

class ListKeyTest : public ListCtrlTest, public testing::WithParamInterface<KeyCase> {};

// Item 1 starts selected and focused in a report list of five.
TEST_P(ListKeyTest, KeysMoveTheFocusAndSelection)
{
    const KeyCase& c = GetParam();
    Make(LVS_REPORT, 5);
    m_list.SetItemState(1, SF, SF);
    // The click lands on the already selected and focused item, so it leaves the states as set
    // just before the key press.
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, Qt::NoModifier, Centre(1));
    QTest::keyClick(&m_list, c.key, c.modifiers);
    EXPECT_EQ(m_list.GetNextItem(-1, LVNI_FOCUSED), c.focus);
    std::vector<int> selected;
    // Walks the selection by asking for the next selected item after the last one found, stopping
    // at a negative index.
    for (int i = m_list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = m_list.GetNextItem(i, LVNI_SELECTED))
        selected.push_back(i);
    EXPECT_EQ(selected, c.selected);
    EXPECT_NE(std::find(m_parent.codes.begin(), m_parent.codes.end(), LVN_KEYDOWN), m_parent.codes.end());
}

INSTANTIATE_TEST_SUITE_P(Keys, ListKeyTest,
                         testing::Values(KeyCase{"Down", Qt::Key_Down, Qt::NoModifier, 2, {2}},
                                         KeyCase{"ShiftDownExtends", Qt::Key_Down, Qt::ShiftModifier, 2, {1, 2}},
                                         KeyCase{"ControlDownMovesOnlyTheFocus", Qt::Key_Down, Qt::ControlModifier, 2, {1}},
                                         KeyCase{"UpAtTheTop", Qt::Key_Home, Qt::NoModifier, 0, {0}},
                                         KeyCase{"End", Qt::Key_End, Qt::NoModifier, 4, {4}}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ListCtrlTest, VisibleRangeIsToldWhenItChanges)
{
    // In a 120-pixel list of 100 rows, scrolling to the bottom must send a cache hint that ends at
    // 99 and starts past 80, and GetVisibleRange reports the same pair.
    Make(LVS_REPORT, 100, {300, 120});
    m_list.verticalScrollBar()->setValue(m_list.verticalScrollBar()->maximum());
    ASSERT_FALSE(m_parent.hints.empty());
    EXPECT_EQ(m_parent.hints.back().second, 99);
    EXPECT_GT(m_parent.hints.back().first, 80);
    EXPECT_EQ(m_list.GetVisibleRange(), m_parent.hints.back());
}

// A sort puts other items on screen under the same indexes: the hint comes again.
TEST_F(ListCtrlTest, VisibleRangeIsToldAgainAfterASort)
{
    Make(LVS_REPORT, 100, {300, 120});
    ASSERT_FALSE(m_parent.hints.empty());
    const struct {
        const char* title;
        std::function<void()> sort;
    } cases[] = {
        {"by column", [&] { m_list.Sort(0, FALSE); }},
        {"by comparator", [&] { m_list.SortItems([](LPARAM a, LPARAM b, LPARAM) { return static_cast<int>(b - a); }, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Each sort must send exactly one new hint, even though the visible indexes are unchanged,
        // and that hint must match GetVisibleRange.
        m_parent.hints.clear();
        c.sort();
        ASSERT_EQ(m_parent.hints.size(), 1u);
        EXPECT_EQ(m_parent.hints.back(), m_list.GetVisibleRange());
    }
}

} // namespace

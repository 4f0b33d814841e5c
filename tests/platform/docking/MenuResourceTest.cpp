/*
 * Checks that ParseMenuResource accepts tab-separated menu text only when each POPUP is closed by
 * its own END and each command line has a numeric id and a text, and that ParseToolbarResource
 * reads a SIZE line, buttons and separators. Table cases run through parameterized tests named
 * after each case, and one direct test walks the nested result through SubMenu and
 * MenuContainsCommand.
 */
#include "platform/docking/MenuResource.h"

#include <gtest/gtest.h>

namespace {

struct MenuCase {
    const char* name;
    const char* text;
    bool valid;
    int topLevel;         // items at the top level when valid
};

class MenuResourceParse : public ::testing::TestWithParam<MenuCase> {};

TEST_P(MenuResourceParse, AcceptsOnlyBalancedTrees)
{
    const MenuCase& c = GetParam();
    const MenuResource menu = ParseMenuResource(QString::fromUtf8(c.text));
    EXPECT_EQ(menu.valid, c.valid);
    if (c.valid) {
        // Only items directly at the top count: in NestedPopups the POPUP and "3 Top" give 2, and
        // everything inside the POPUP is nested under it.
        EXPECT_EQ(menu.items.size(), c.topLevel);
    }
}

// Any invalid case fails the whole parse, so its topLevel is never checked.
const MenuCase kMenuCases[] = {
    {"NestedPopups", "# c\nPOPUP\t文件(&F)\n\t1\tA\n\tSEPARATOR\n\tPOPUP\tSub\n\t\t2\tB\n\tEND\nEND\n3\tTop\n", true, 2},
    {"Empty", "", true, 0},
    {"EndWithoutPopup", "1\tA\nEND\n", false, 0},
    {"PopupNeverEnded", "POPUP\tA\n1\tB\n", false, 0},
    {"IdIsNotANumber", "POPUP\tA\nx1\tB\nEND\n", false, 0},
    {"IdOutOfRange", "POPUP\tA\n70000\tB\nEND\n", false, 0},
    {"LineWithoutText", "POPUP\tA\n12\nEND\n", false, 0},
};

// The name lambda turns each case's name into the test's name, so a failure reports it.
INSTANTIATE_TEST_SUITE_P(Table, MenuResourceParse, ::testing::ValuesIn(kMenuCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MenuResource, KeepsOrderTextsAndNesting)
{
    const MenuResource menu = ParseMenuResource(QStringLiteral(
        "POPUP\tView\n  5\tOne (&1)\n  SEPARATOR\n  POPUP\tMore\n    6\tTwo\n  END\nEND\n"));
    ASSERT_TRUE(menu.valid);
    const std::optional<MenuItem> view = SubMenu(menu, 0);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->text, QStringLiteral("View"));
    ASSERT_EQ(view->items.size(), 3);
    EXPECT_EQ(view->items[0].id, 5);
    EXPECT_EQ(view->items[0].text, QStringLiteral("One (&1)"));
    EXPECT_EQ(view->items[1].kind, MenuItem::Separator);
    // The third item is the POPUP "More", and its first child is the command with id 6.
    EXPECT_EQ(view->items[2].items[0].id, 6);
    // Id 6 sits two levels down, so this passes only if the search goes into nested popups.
    EXPECT_TRUE(MenuContainsCommand(menu.items, 6));
    EXPECT_FALSE(MenuContainsCommand(menu.items, 7));
    // Only one item is at the top level, so index 1 yields no sub menu.
    EXPECT_FALSE(SubMenu(menu, 1));
}

struct ToolbarCase {
    const char* name;
    const char* text;
    bool valid;
    QList<int> ids;
};

class ToolbarResourceParse : public ::testing::TestWithParam<ToolbarCase> {};

TEST_P(ToolbarResourceParse, ReadsSizeAndButtons)
{
    const ToolbarCase& c = GetParam();
    const ToolbarResource bar = ParseToolbarResource(QString::fromUtf8(c.text));
    EXPECT_EQ(bar.valid, c.valid);
    if (!c.valid)
        return;
    QList<int> ids;
    for (const ToolbarButtonDef& button : bar.buttons)
        ids.append(button.id);
    // In ButtonsAndSeparator the SEPARATOR shows up as id 0 between 1 and 2.
    EXPECT_EQ(ids, c.ids);
}

const ToolbarCase kToolbarCases[] = {
    {"ButtonsAndSeparator", "SIZE\t24\t24\n1\t:/a.png\nSEPARATOR\n2\t:/b.png\n", true, {1, 0, 2}},
    {"ZeroSize", "SIZE\t0\t24\n", false, {}},
    {"ButtonWithoutImage", "1\n", false, {}},
    {"BadId", "0\t:/a.png\n", false, {}},
};

INSTANTIATE_TEST_SUITE_P(Table, ToolbarResourceParse, ::testing::ValuesIn(kToolbarCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

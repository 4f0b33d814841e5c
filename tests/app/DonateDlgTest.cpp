/*
 * Table-driven test of the donate dialog's startup check box against the stored profile value.
 * Each case clears the value and optionally stores one, then checks that the box shows it. It sets
 * the box, closes the dialog with OK or Cancel, and compares the stored value and IsShownAtStartup
 * with the case.
 */
#include "app/DonateDlg.h"

#include "platform/framework/core/Profile.h"
#include "platform/registry/RegistryStore.h"

#include <gtest/gtest.h>

#include <QCheckBox>

namespace {

const QString kSection = QStringLiteral("App Settings");
const QString kValue = QStringLiteral("Donate Dialog");

struct DonateCase {
    const char* name;
    int stored;          // -1: no value stored
    bool checkAfter;     // the box's state when the dialog closes
    bool pressOk;
    int storedAfter;     // -1: still no value
    bool shownAfter;
};

class DonateDlgTest : public ::testing::TestWithParam<DonateCase> {};

TEST_P(DonateDlgTest, OkStoresTheCheckBoxAndNothingElseDoes)
{
    const DonateCase& c = GetParam();
    // Deleting first keeps a value left by an earlier case from leaking into this one.
    RegistryStore::DeleteValue(RegHive::CurrentUser, GetProfileSectionKey(kSection), kValue);
    if (c.stored >= 0)
        WriteProfileInt(kSection, kValue, c.stored);
    CDonateDlg dialog(nullptr);
    auto* check = dialog.findChild<QCheckBox*>(QStringLiteral("control-1217"));
    ASSERT_NE(check, nullptr);
    // A stored value of -1 means nothing is stored and also counts as nonzero here, so with no
    // value the box starts ticked.
    EXPECT_EQ(check->isChecked(), c.stored != 0);
    EXPECT_EQ(check->text(), QStringLiteral("应用程序启动时显示该窗口"));
    check->setChecked(c.checkAfter);
    if (c.pressOk)
        dialog.accept();
    else
        dialog.reject();
    const auto value = RegistryStore::QueryValue(RegHive::CurrentUser, GetProfileSectionKey(kSection), kValue);
    EXPECT_EQ(value.has_value(), c.storedAfter >= 0);
    if (value && c.storedAfter >= 0) {
        EXPECT_EQ(value->ToDword(), std::optional<DWORD>(DWORD(c.storedAfter)));
    }
    EXPECT_EQ(CDonateDlg::IsShownAtStartup(), c.shownAfter);
}

// For example, "UntickAndCloseStoresNothing" stores 1, unticks the box and rejects; the value
// stays 1 and the dialog still shows, so only OK writes.
const DonateCase kDonateCases[] = {
    {"NothingStoredShowsAtStartUp", -1, true, false, -1, true},
    {"UntickAndOkStoresZero", -1, false, true, 0, false},
    {"UntickAndCloseStoresNothing", 1, false, false, 1, true},
    {"TickAgainAndOkStoresOne", 0, true, true, 1, true},
    {"AnyNonZeroValueShows", 5, true, false, 5, true},
};

// The lambda names each instance after its case's name field.
INSTANTIATE_TEST_SUITE_P(Table, DonateDlgTest, ::testing::ValuesIn(kDonateCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

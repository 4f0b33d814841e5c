/*
 * Tests the output-options wizard page, which sets where converted files go and how they are
 * named. Each test opens the page in a test sheet, sometimes after writing profile values, then
 * works its controls. Some tests then call validatePage, which stands for Finish. It must create
 * the output folder, fill the job's naming, folder, prefix and digits, and store the choices under
 * the conversion options section. The fixture clears the batch profile and keeps a temporary
 * folder alive for the test. IdleJob gives validatePage a job to fill without starting a run.
 */
#include "batch/wizard/OutputOptionPage.h"

#include "WizardFixtures.h"
#include "batch/ExtractFramesJob.h"
#include "batch/wizard/ExtractPage.h"
#include "mail/wizard/WizardTestSupport.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/core/Profile.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

using wizardtest::Item;
using wizardtest::kConversionOptions;

class OutputOptionPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wizardtest::ClearBatchProfile();
        // The out folder is only a path here and is not created in advance.
        m_folder = QString::fromStdString((m_temp / "out").string());
    }

    lxtest::TempDir m_temp;
    QString m_folder;
};

// A job without a worker: Finish fills it but cannot start a run.
class IdleJob : public CBatchJob {};

TEST_F(OutputOptionPageTest, OpensWithTheStoredValuesOnTitleNaming)
{
    // In both rows the title naming opens checked and the prefix box disabled, even though
    // StoredNumbered stores a File Name Option of 2. In the namings table below, 2 is the value
    // written for the numbered choice.
    const struct {
        const char* title;
        bool stored;
        QString folder;
        QString prefix;
        int digits;
        QString example;
    } cases[] = {{"FirstUse", false, QDir::homePath() + "/ConvImages", "NewImage", 4, "NewImage0001.jpg"},
                 {"StoredNumbered", true, "/srv/pictures/out", "pic", 6, "pic000001.jpg"}};
    for (const auto& c : cases) {
        wizardtest::ClearBatchProfile();
        if (c.stored) {
            WriteProfileString(kConversionOptions, QStringLiteral("Directory"), c.folder);
            WriteProfileString(kConversionOptions, QStringLiteral("Prefix"), c.prefix);
            WriteProfileInt(kConversionOptions, QStringLiteral("Number"), c.digits);
            WriteProfileInt(kConversionOptions, QStringLiteral("File Name Option"), 2);
        }
        // A null job is enough, because this test never calls validatePage.
        wizardtest::SheetUnderTest under(nullptr);
        auto* page = under.Add<COutputOptionPage>();
        under.Show();
        EXPECT_EQ(Item<QLineEdit>(page, IDC_OUTPUT_FOLDER)->text(), c.folder) << c.title;
        EXPECT_EQ(Item<QLineEdit>(page, IDC_PREFIX)->text(), c.prefix) << c.title;
        // The spin box and its buddy text show the same digit count.
        EXPECT_EQ(Item<QSpinBox>(page, IDC_DIGITS_SPIN)->value(), c.digits) << c.title;
        EXPECT_EQ(Item<QLineEdit>(page, IDC_DIGITS)->text(), QString::number(c.digits)) << c.title;
        // The example name is the prefix, then the number 1 padded to the digit count, then .jpg.
        // So pic with 6 digits gives pic000001.jpg.
        EXPECT_EQ(Item<QLineEdit>(page, IDC_EXAMPLE)->text(), c.example) << c.title;
        EXPECT_TRUE(Item<QRadioButton>(page, IDC_NAMING_TITLE)->isChecked()) << c.title;
        EXPECT_FALSE(Item<QRadioButton>(page, IDC_NAMING_NUMBERED)->isChecked()) << c.title;
        EXPECT_FALSE(Item<QLineEdit>(page, IDC_PREFIX)->isEnabled()) << c.title;
        EXPECT_FALSE(Item<QLabel>(page, IDC_OVERWRITE_WARNING)->isVisible()) << c.title;
    }
}

TEST_F(OutputOptionPageTest, ExampleFollowsThePrefixAndDigits)
{
    wizardtest::SheetUnderTest under(nullptr);
    auto* page = under.Add<COutputOptionPage>();
    under.Show();
    // Numbered naming is chosen first so that the prefix and digit controls are enabled.
    Item<QRadioButton>(page, IDC_NAMING_NUMBERED)->click();
    Item<QLineEdit>(page, IDC_PREFIX)->setText(QStringLiteral("pic"));
    Item<QSpinBox>(page, IDC_DIGITS_SPIN)->setValue(6);
    EXPECT_EQ(Item<QLineEdit>(page, IDC_EXAMPLE)->text(), QStringLiteral("pic000001.jpg"));
    // Asking for 25 digits gives 20 digits in the example, 19 zeros and a 1, so the example shows
    // at most 20 digits.
    Item<QSpinBox>(page, IDC_DIGITS_SPIN)->setValue(25);
    EXPECT_EQ(Item<QLineEdit>(page, IDC_EXAMPLE)->text(), QStringLiteral("pic") + QString(19, '0') + "1.jpg");
}

// The naming choice, the overwrite box and the folder reach the job and the profile on Finish.
struct NamingCase {
    const char* title;
    int radio;  // control clicked (0 none)
    bool overwrite;
    int naming;  // the job's naming
    // storedNaming is the File Name Option value expected in the profile after Finish.
    int storedNaming;
    bool prefixEnabled;
    bool folderEnabled;
};

class OutputOptionNamingTest : public ::testing::TestWithParam<NamingCase> {
protected:
    void SetUp() override { wizardtest::ClearBatchProfile(); }
    lxtest::TempDir m_temp;
};

TEST_P(OutputOptionNamingTest, FinishFillsTheJobAndStoresTheChoices)
{
    const NamingCase& c = GetParam();
    IdleJob job;
    wizardtest::SheetUnderTest under(&job);
    auto* page = under.Add<COutputOptionPage>();
    under.Show();
    // The folder is two levels below the temporary one, so Finish must create both levels.
    const QString folder = QString::fromStdString((m_temp / "a" / "b").string());
    Item<QLineEdit>(page, IDC_OUTPUT_FOLDER)->setText(folder);
    Item<QLineEdit>(page, IDC_PREFIX)->setText(QStringLiteral("shot"));
    Item<QSpinBox>(page, IDC_DIGITS_SPIN)->setValue(3);
    if (c.radio)
        Item<QRadioButton>(page, c.radio)->click();
    if (c.overwrite)
        Item<QCheckBox>(page, IDC_OVERWRITE)->click();

    // The overwrite warning is visible only while the overwrite box is checked.
    EXPECT_EQ(Item<QLabel>(page, IDC_OVERWRITE_WARNING)->isVisible(), c.overwrite);
    EXPECT_EQ(Item<QLineEdit>(page, IDC_PREFIX)->isEnabled(), c.prefixEnabled);
    EXPECT_EQ(Item<QSpinBox>(page, IDC_DIGITS_SPIN)->isEnabled(), c.prefixEnabled);
    EXPECT_EQ(Item<QLineEdit>(page, IDC_OUTPUT_FOLDER)->isEnabled(), c.folderEnabled);
    // Checking overwrite locks the three naming choices and the browse button.
    for (int id : {IDC_NAMING_TITLE, IDC_NAMING_FILE_NAME, IDC_NAMING_NUMBERED, IDC_BROWSE_FOLDER})
        EXPECT_EQ(page->findChild<QWidget*>(DlgItemName(id))->isEnabled(), !c.overwrite) << id;
    EXPECT_TRUE(under.sheet().button(QWizard::FinishButton)->isVisible());

    ASSERT_TRUE(page->validatePage());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(job.m_nNaming, c.naming);
    EXPECT_EQ(job.m_strFolder, folder);
    EXPECT_EQ(job.m_strPrefix, QStringLiteral("shot"));
    EXPECT_EQ(job.m_nDigits, 3);
    EXPECT_EQ(GetProfileString(kConversionOptions, QStringLiteral("Directory")), folder);
    EXPECT_EQ(GetProfileString(kConversionOptions, QStringLiteral("Prefix")), QStringLiteral("shot"));
    EXPECT_EQ(GetProfileInt(kConversionOptions, QStringLiteral("Number"), 0), 3u);
    EXPECT_EQ(static_cast<int>(GetProfileInt(kConversionOptions, QStringLiteral("File Name Option"), -1)),
              c.storedNaming);
    EXPECT_FALSE(GetProfileInt(kConversionOptions, QStringLiteral("Overwrite"), 0)) << "overwrite is never stored";
}

// In OverwriteOnNumbered the job's naming becomes kNamingOverwrite, while File Name Option still
// stores 2, the radio choice. Overwrite on its own keeps the default title choice, 0.
INSTANTIATE_TEST_SUITE_P(
    Namings, OutputOptionNamingTest,
    ::testing::Values(NamingCase{"Title", 0, false, kNamingTitle, 0, false, true},
                      NamingCase{"FileName", IDC_NAMING_FILE_NAME, false, kNamingFileName, 1, false, true},
                      NamingCase{"Numbered", IDC_NAMING_NUMBERED, false, kNamingNumbered, 2, true, true},
                      NamingCase{"OverwriteOnNumbered", IDC_NAMING_NUMBERED, true, kNamingOverwrite, 2, false, false},
                      NamingCase{"Overwrite", 0, true, kNamingOverwrite, 0, false, false}),
    [](const auto& info) { return std::string(info.param.title); });

TEST_F(OutputOptionPageTest, ClearingOverwriteGivesTheNamingBack)
{
    wizardtest::SheetUnderTest under(nullptr);
    auto* page = under.Add<COutputOptionPage>();
    under.Show();
    Item<QRadioButton>(page, IDC_NAMING_NUMBERED)->click();
    Item<QCheckBox>(page, IDC_OVERWRITE)->click();
    // Two clicks turn overwrite on and then off again. The numbered choice made before them must
    // survive.
    Item<QCheckBox>(page, IDC_OVERWRITE)->click();
    EXPECT_FALSE(Item<QLabel>(page, IDC_OVERWRITE_WARNING)->isVisible());
    EXPECT_TRUE(Item<QLineEdit>(page, IDC_OUTPUT_FOLDER)->isEnabled());
    EXPECT_TRUE(Item<QLineEdit>(page, IDC_PREFIX)->isEnabled());
    EXPECT_TRUE(Item<QRadioButton>(page, IDC_NAMING_NUMBERED)->isChecked());
}

// A folder that cannot be made keeps the wizard on the page and leaves the job alone.
TEST_F(OutputOptionPageTest, RefusesAFolderItCannotMake)
{
    lxtest::WriteFile(m_temp / "file", "x");
    // A relative name and a path below a plain file both fail folder creation, the same refusals
    // FolderMakerTest expects from CFolderMaker.
    for (const QString& folder : {QStringLiteral("output"), QString::fromStdString((m_temp / "file" / "sub").string())}) {
        IdleJob job;
        wizardtest::SheetUnderTest under(&job);
        auto* page = under.Add<COutputOptionPage>();
        under.Show();
        Item<QLineEdit>(page, IDC_OUTPUT_FOLDER)->setText(folder);
        wizardtest::NextMessageBox box(&under.sheet());
        EXPECT_FALSE(page->validatePage()) << folder.toStdString();
        // The refusal message is compared whole, not just searched for a part.
        EXPECT_EQ(box.Text(), QStringLiteral("Invalid Directory!"));
        EXPECT_TRUE(job.m_strFolder.isEmpty());
    }
}

// After a frame page, frames are always numbered: only the folder and the numbering can change.
TEST_F(OutputOptionPageTest, FramesAreAlwaysNumbered)
{
    wizardtest::SheetUnderTest under(nullptr);
    // The frame page is added before the output page; the naming is later read from its job.
    auto* extract = under.Add<CExtractPage>();
    auto* page = under.Add<COutputOptionPage>();
    under.sheet().show();
    // The page is shown as it is after Next on the frame page.
    page->initializePage();
    // initializePage fills the controls, then OnSetActive applies the frame-page state checked
    // below.
    page->OnSetActive();
    EXPECT_TRUE(Item<QRadioButton>(page, IDC_NAMING_NUMBERED)->isChecked());
    EXPECT_TRUE(Item<QLineEdit>(page, IDC_PREFIX)->isEnabled());
    EXPECT_TRUE(Item<QLineEdit>(page, IDC_OUTPUT_FOLDER)->isEnabled());
    // Title naming, file-name naming and overwrite are disabled, which leaves numbered as the only
    // naming that can be chosen.
    for (int id : {IDC_NAMING_TITLE, IDC_NAMING_FILE_NAME, IDC_OVERWRITE})
        EXPECT_FALSE(page->findChild<QWidget*>(DlgItemName(id))->isEnabled()) << id;
    Item<QLineEdit>(page, IDC_OUTPUT_FOLDER)->setText(m_folder);
    ASSERT_TRUE(page->validatePage());
    EXPECT_EQ(extract->Job()->m_nNaming, kNamingNumbered);
}

} // namespace

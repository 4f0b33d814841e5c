/*
 * Drives the format-and-size wizard page inside a test sheet bound to a CConvertJob. The
 * parameterised load test writes profile values, opens the page and compares each control. It then
 * calls validatePage, which stands for Next, and checks that the job and the profile receive what
 * the page showed. Further tests walk every format row and its options dialog, resize a 400 x 300
 * picture through the job's ApplyOutputOptions, and check that out-of-range box sides are refused.
 * Each test clears the batch profile first, so values stored by earlier tests cannot leak in.
 */
#include "batch/wizard/FormatSizePage.h"

#include "WizardFixtures.h"
#include "batch/ConvertJob.h"
#include "imaging/ImageSaveOptions.h"
#include "mail/wizard/WizardTestSupport.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/core/Profile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using wizardtest::Item;
using wizardtest::kConversionOptions;

// One profile entry written before the page opens: its section, its entry name and its integer
// value.
struct StoredValue {
    const char* section;
    const char* entry;
    int value;
};

// What the page shows for a stored profile and what Next hands to the job.
struct LoadCase {
    const char* title;
    std::vector<StoredValue> stored;
    int format;
    bool optionsEnabled;
    bool resize;
    QString width;
    QString height;
    bool useBackColor;
    bool byWidth;
    bool byHeight;
    bool byEnabled;
    int resample;
    // The job after Next.
    int jobFormat;
    const char* extension;
    int method;
    // pad is the job's pad colour after Next. It is -1 in every row that stores no back colour.
    int pad;
};

class FormatSizePageLoadTest : public ::testing::TestWithParam<LoadCase> {
protected:
    // Clearing the profile before each case means the FirstUse row sees only the page's defaults.
    void SetUp() override { wizardtest::ClearBatchProfile(); }
};

TEST_P(FormatSizePageLoadTest, ShowsTheStoredSettingsAndHandsThemToTheJob)
{
    const LoadCase& c = GetParam();
    // Values are written before the page is created, so the page finds them when it is shown.
    for (const StoredValue& v : c.stored)
        WriteProfileInt(QString::fromLatin1(v.section), QString::fromLatin1(v.entry), v.value);
    // JPEG quality is set to 55 both in the global save options and in the profile. The job's
    // m_nJpegQuality of 55 after Next can therefore only come from these settings, not from a
    // default.
    g_imageSaveOptions = ImageSaveOptions();
    g_imageSaveOptions.nJpegQuality = 55;
    WriteProfileInt(QStringLiteral("Image Options"), QStringLiteral("jpeg quality"), 55);

    CConvertJob job;
    wizardtest::SheetUnderTest under(&job);
    auto* page = under.Add<CFormatSizePage>();
    under.Show();

    // The format list always has 12 rows, whatever the profile holds.
    EXPECT_EQ(Item<QComboBox>(page, IDC_FORMAT)->count(), 12);
    EXPECT_EQ(Item<QComboBox>(page, IDC_FORMAT)->currentIndex(), c.format);
    EXPECT_EQ(Item<QPushButton>(page, IDC_FORMAT_OPTIONS)->isEnabled(), c.optionsEnabled);
    EXPECT_EQ(Item<QCheckBox>(page, IDC_RESIZE)->isChecked(), c.resize);
    EXPECT_EQ(Item<QLineEdit>(page, IDC_WIDTH)->text(), c.width);
    EXPECT_EQ(Item<QLineEdit>(page, IDC_HEIGHT)->text(), c.height);
    EXPECT_EQ(Item<QLineEdit>(page, IDC_WIDTH)->isEnabled(), c.resize);
    EXPECT_EQ(Item<QCheckBox>(page, IDC_USE_BACK_COLOR)->isChecked(), c.useBackColor);
    EXPECT_EQ(Item<QCheckBox>(page, IDC_USE_BACK_COLOR)->isEnabled(), c.resize);
    // The pad colour button is enabled only when resizing and the back-colour box are both on.
    EXPECT_EQ(Item<QAbstractButton>(page, IDC_PAD_COLOR)->isEnabled(), c.resize && c.useBackColor);
    EXPECT_EQ(Item<QCheckBox>(page, IDC_BY_WIDTH)->isChecked(), c.byWidth);
    EXPECT_EQ(Item<QCheckBox>(page, IDC_BY_HEIGHT)->isChecked(), c.byHeight);
    EXPECT_EQ(Item<QCheckBox>(page, IDC_BY_WIDTH)->isEnabled(), c.byEnabled);
    EXPECT_EQ(Item<QCheckBox>(page, IDC_BY_HEIGHT)->isEnabled(), c.byEnabled);
    // The keep-aspect box stays hidden; the by-width and by-height boxes take its place.
    EXPECT_FALSE(Item<QCheckBox>(page, IDC_KEEP_ASPECT)->isVisible());
    EXPECT_EQ(Item<QComboBox>(page, IDC_RESAMPLE)->currentIndex(), c.resample);
    // The first page offers Next alone.
    EXPECT_FALSE(under.sheet().button(QWizard::BackButton)->isVisible());

    // validatePage stands for the Next button. It must accept the page, and it copies the page
    // into the job.
    ASSERT_TRUE(page->validatePage());
    EXPECT_EQ(job.m_nFormat, c.jobFormat);
    EXPECT_EQ(job.m_strExtension, QString::fromLatin1(c.extension));
    EXPECT_EQ(job.m_nResampleMode, c.method);
    EXPECT_EQ(job.m_clrPad, c.pad);
    EXPECT_EQ(job.m_bResize, c.resize ? 1 : 0);
    EXPECT_EQ(job.m_bByWidth, c.byWidth ? 1 : 0);
    // The job's sizes are the shown texts read as integers, so "300" gives 300.
    EXPECT_EQ(job.m_nWidth, c.width.toInt());
    EXPECT_EQ(job.m_nHeight, c.height.toInt());
    EXPECT_EQ(job.m_nJpegQuality, 55);

    // Next stores what the page shows, so the next run opens the same way.
    const std::pair<const char*, int> expected[] = {
        {"Format", c.format},           {"Is Thumb", c.resize},     {"Width", c.width.toInt()},
        {"Height", c.height.toInt()},   {"Is back color", c.useBackColor}, {"By Width", c.byWidth},
        {"By Height", c.byHeight}};
    // -7 is a default that no expected value here takes. A missing entry therefore fails the
    // comparison instead of passing as zero.
    for (const auto& [entry, value] : expected)
        EXPECT_EQ(static_cast<int>(GetProfileInt(kConversionOptions, QString::fromLatin1(entry), -7)), value) << entry;
    EXPECT_EQ(static_cast<int>(GetProfileInt(QStringLiteral("Image Options"), QStringLiteral("algorithm"), -7)),
              c.resample);
}

// FirstUse has resizing off, so the by-width and by-height boxes are disabled. GifPaddedOnBlue
// stores Back Color with Is back color 1, so that colour becomes the job's pad. TargaByHeight has
// no options dialog. The last row stores format 12 and algorithm 8, both outside the lists, and
// expects the first-use choices back: BMP and resample index 2.
INSTANTIATE_TEST_SUITE_P(
    Profiles, FormatSizePageLoadTest,
    ::testing::Values(
        LoadCase{"FirstUse", {}, 0, false, false, "120", "120", false, true, false, false, 2,
                 CXIMAGE_FORMAT_BMP, ".bmp", kResampleBilinear, -1},
        LoadCase{"GifPaddedOnBlue",
                 {{"Conversion Options", "Format", 2},
                  {"Conversion Options", "Is Thumb", 1},
                  {"Conversion Options", "Width", 300},
                  {"Conversion Options", "Height", 200},
                  {"Conversion Options", "Back Color", 0xFF0000},
                  {"Conversion Options", "Is back color", 1},
                  {"Conversion Options", "By Width", 0},
                  {"Conversion Options", "By Height", 1},
                  {"Image Options", "algorithm", 5}},
                 2, true, true, "300", "200", true, false, true, false, 5, CXIMAGE_FORMAT_GIF, ".gif",
                 kResampleBSpline, 0xFF0000},
        LoadCase{"TargaByHeight",
                 {{"Conversion Options", "Format", 5},
                  {"Conversion Options", "Is Thumb", 1},
                  {"Conversion Options", "By Width", 0},
                  {"Conversion Options", "By Height", 1},
                  {"Image Options", "algorithm", 7}},
                 5, false, true, "120", "120", false, false, true, true, 7, CXIMAGE_FORMAT_TGA, ".tga",
                 kResampleHermite, -1},
        LoadCase{"StoredIndexesOutsideTheLists",
                 {{"Conversion Options", "Format", 12}, {"Image Options", "algorithm", 8}},
                 0, false, false, "120", "120", false, true, false, false, 2, CXIMAGE_FORMAT_BMP, ".bmp",
                 kResampleBilinear, -1}),
    [](const auto& info) { return std::string(info.param.title); });

// Each format row: its text, its id and extension reach the job, and only JPEG, GIF, PNG and TIFF
// offer an options dialog, each its own.
TEST(FormatSizePage, EveryFormatRowReachesTheJobAndOpensItsOwnOptions)
{
    wizardtest::ClearBatchProfile();
    const struct {
        const char* text;
        int format;
        const char* extension;
        int optionsDialog;  // 0: the button is disabled
    } rows[] = {{"Windows Bitmap (*.bmp)", CXIMAGE_FORMAT_BMP, ".bmp", 0},
                {"JEPG Image (*.jpg,*.jpeg)", CXIMAGE_FORMAT_JPG, ".jpg", 238},
                {"Graphics Interchange Format(*.gif)", CXIMAGE_FORMAT_GIF, ".gif", 237},
                {"Portable NetWork Graphics(*.png)", CXIMAGE_FORMAT_PNG, ".png", 240},
                {"Tag Image File Format(*.tif,*.tiff)", CXIMAGE_FORMAT_TIF, ".tif", 174},
                {"Targa Files(*.tga)", CXIMAGE_FORMAT_TGA, ".tga", 0},
                {"ZSoft Publisher's Paintbrush(*.pcx)", CXIMAGE_FORMAT_PCX, ".pcx", 0},
                {"Wireless Bitmap(*.wbmp)", CXIMAGE_FORMAT_WBMP, ".wbmp", 0},
                {"Windows (Enhanced)Metafile Format(*.wmf,*.emf)", CXIMAGE_FORMAT_WMF, ".wmf", 0},
                {"RAS File(*.ras)", CXIMAGE_FORMAT_RAS, ".ras", 0},
                {"PNM File(*.pnm)", CXIMAGE_FORMAT_PNM, ".pnm", 0},
                {"PGX File(*.pgx)", CXIMAGE_FORMAT_PGX, ".pgx", 0}};
    CConvertJob job;
    wizardtest::SheetUnderTest under(&job);
    auto* page = under.Add<CFormatSizePage>();
    under.Show();
    auto* formats = Item<QComboBox>(page, IDC_FORMAT);
    auto* options = Item<QPushButton>(page, IDC_FORMAT_OPTIONS);
    // Asserting the count first keeps the loop from indexing past the rows table.
    ASSERT_EQ(formats->count(), int(std::size(rows)));
    for (int row = 0; row < formats->count(); ++row) {
        EXPECT_EQ(formats->itemText(row), QString::fromLatin1(rows[row].text)) << row;
        // Selecting a row on its own must update the options button's enabled state.
        formats->setCurrentIndex(row);
        EXPECT_EQ(options->isEnabled(), rows[row].optionsDialog != 0) << row;
        if (rows[row].optionsDialog) {
            QString opened;
            // NextModal answers the next modal window the sheet opens: it records the window's
            // object name and closes it, so the click does not leave the test waiting on the
            // dialog.
            wizardtest::NextModal answer([&](QWidget* modal) {
                opened = modal->objectName();
                modal->close();
            }, &under.sheet());
            options->click();
            // Each dialog id is turned into an object name with DialogName, so opening the wrong
            // dialog shows up as a name mismatch.
            EXPECT_EQ(opened, DialogName(rows[row].optionsDialog)) << row;
        }
        // Next runs once per row, so the job's format and extension are checked for every row and
        // not just the last.
        ASSERT_TRUE(page->validatePage());
        EXPECT_EQ(job.m_nFormat, rows[row].format) << row;
        EXPECT_EQ(job.m_strExtension, QString::fromLatin1(rows[row].extension)) << row;
    }
}

// The sizes a 400 x 300 picture comes out with after the page's choices: by width, by
// height, fitted and padded, or not resized at all whatever the box says.
struct SizeCase {
    const char* title;
    bool resize;
    bool useBackColor;
    bool byHeight;
    const char* width;
    const char* height;
    DWORD outWidth;
    DWORD outHeight;
};

class FormatSizePageSizeTest : public ::testing::TestWithParam<SizeCase> {
protected:
    void SetUp() override { wizardtest::ClearBatchProfile(); }
};

TEST_P(FormatSizePageSizeTest, ThePictureComesOutInTheChosenSize)
{
    const SizeCase& c = GetParam();
    CConvertJob job;
    wizardtest::SheetUnderTest under(&job);
    auto* page = under.Add<CFormatSizePage>();
    under.Show();
    // Resizing starts off on a cleared profile, so one click turns it on.
    if (c.resize)
        Item<QCheckBox>(page, IDC_RESIZE)->click();
    Item<QLineEdit>(page, IDC_WIDTH)->setText(QString::fromLatin1(c.width));
    Item<QLineEdit>(page, IDC_HEIGHT)->setText(QString::fromLatin1(c.height));
    if (c.useBackColor)
        Item<QCheckBox>(page, IDC_USE_BACK_COLOR)->click();
    // By width is on by default. Clicking by height switches to it, and the assertion below checks
    // that exactly one of the two boxes is checked.
    if (c.byHeight)
        Item<QCheckBox>(page, IDC_BY_HEIGHT)->click();
    // The two keep-aspect boxes act as one choice.
    EXPECT_NE(Item<QCheckBox>(page, IDC_BY_WIDTH)->isChecked(), Item<QCheckBox>(page, IDC_BY_HEIGHT)->isChecked());
    ASSERT_TRUE(page->validatePage());

    CImageEx picture;
    // The 400 x 300 picture is 4:3. For ByWidth, a width of 120 keeps the ratio, 120 * 300 / 400 =
    // 90, and the height box of 500 is ignored.
    ASSERT_TRUE(picture.Create(400, 300, 24));
    job.ApplyOutputOptions(picture);
    EXPECT_EQ(picture.GetWidth(), c.outWidth);
    EXPECT_EQ(picture.GetHeight(), c.outHeight);
}

// ByHeight: a height of 120 gives 120 * 400 / 300 = 160 wide. EnlargedByWidth: 800 wide gives 600
// high, so the picture can grow. With the back colour on, the picture comes out at exactly the box
// size, 120 x 120 or 300 x 100. NoResize leaves 400 x 300.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FormatSizePageSizeTest,
    ::testing::Values(SizeCase{"ByWidth", true, false, false, "120", "500", 120, 90},
                      SizeCase{"ByHeight", true, false, true, "999", "120", 160, 120},
                      SizeCase{"EnlargedByWidth", true, false, false, "800", "10", 800, 600},
                      SizeCase{"FittedAndPadded", true, true, false, "120", "120", 120, 120},
                      SizeCase{"PaddedToAWideBox", true, true, true, "300", "100", 300, 100},
                      SizeCase{"NoResize", false, false, false, "120", "120", 400, 300}),
    [](const auto& info) { return std::string(info.param.title); });

// A box side that is not a number of 1 to 30000 is refused with the validation message and
// keeps the wizard on the page.
TEST(FormatSizePage, RefusesABoxSideOutsideItsRange)
{
    const struct {
        const char* width;
        const char* height;
        const char* message;
    } cases[] = {{"0", "120", "30000"}, {"120", "30001", "30000"}, {"abc", "120", "整数"}, {"", "120", "整数"}};
    for (const auto& c : cases) {
        // Each case builds a fresh profile, job and sheet, so one refusal cannot affect the next
        // case.
        wizardtest::ClearBatchProfile();
        CConvertJob job;
        wizardtest::SheetUnderTest under(&job);
        auto* page = under.Add<CFormatSizePage>();
        under.Show();
        Item<QCheckBox>(page, IDC_RESIZE)->click();
        Item<QLineEdit>(page, IDC_WIDTH)->setText(QString::fromLatin1(c.width));
        Item<QLineEdit>(page, IDC_HEIGHT)->setText(QString::fromLatin1(c.height));
        // The message-box watcher is set up before validatePage, because the box is shown while
        // the call runs.
        wizardtest::NextMessageBox box(&under.sheet());
        EXPECT_FALSE(page->validatePage()) << c.width << " x " << c.height;
        EXPECT_TRUE(box.Text().contains(QString::fromUtf8(c.message))) << box.Text().toStdString();
        EXPECT_EQ(job.m_bResize, 0) << "the job is left alone";
        // Reading back -7 as UINT means Is Thumb was never written, so a refused Next stores
        // nothing.
        EXPECT_EQ(GetProfileInt(kConversionOptions, QStringLiteral("Is Thumb"), -7), static_cast<UINT>(-7));
    }
}

} // namespace

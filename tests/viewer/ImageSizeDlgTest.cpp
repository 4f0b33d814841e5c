/*
 * Tests the image size dialog against a 400 x 300 generated picture loaded into a test frame's
 * view. The fixture opens the dialog on that view, seeded with the picture's size, and reads its
 * edits through control ids. The typing cases set edit texts and check how width, height and
 * percentage follow each other and what accept leaves in m_params. The refusal cases check that OK
 * shows one message, keeps the dialog open and leaves m_params at zero. The last test checks that
 * the dialog has no preview and that re-ticking the aspect box restores the picture's size.
 */
#include "ViewerTestFrame.h"
#include "ViewerTestSupport.h"

#include "appcore/EnvManager.h"
#include "viewer/effects/ImageSizeDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

namespace {

using viewertest::Pattern;
using viewertest::SavePicture;

// One typing scenario: which mode and aspect state to set, the edits to type in order, and the
// width, height and percentage expected afterwards.
struct SizeCase {
    const char* label;
    bool percentMode;
    bool untickAspect;
    std::vector<std::pair<int, const char*>> typed;   // control id, text
    int width, height;
    float percent;
};

// Google Test prints a parameter through PrintTo in failure output, so a failing case is named by
// its label rather than dumped as raw bytes.
void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.label;
}

class ImageSizeDlgTest : public testing::Test {
protected:
    void SetUp() override
    {
        frame.view.SetEnvironment(&env);
        frame.show();
        const std::string path = SavePicture(dir, "size.bmp", Pattern(400, 300));
        ASSERT_TRUE(viewertest::LoadPicture(frame.view, path));
        dlg = std::make_unique<CImageSizeDlg>(&frame.view);
        // The dialog's size fields are seeded with the picture size before show; the first
        // assertions of the typing test read 400 and 100 from them.
        dlg->m_nWidth = 400;
        dlg->m_nHeight = 300;
        dlg->show();
    }
    void TearDown() override
    {
        // Accepted dialogs are already hidden; any dialog still open is rejected so no test leaves
        // one on screen.
        if (dlg->isVisible())
            dlg->reject();
    }
    QString Text(int id) const { return FindDlgItem<QLineEdit>(dlg.get(), id)->text(); }

    lxtest::TempDir dir;
    CEnvManager env;
    CTestViewerFrame frame;
    std::unique_ptr<CImageSizeDlg> dlg;
};

// On a 400 x 300 picture width and height stay tied to 4:3; the percentage follows them
// while the aspect box is ticked.
class ImageSizeTypingTest : public ImageSizeDlgTest, public testing::WithParamInterface<SizeCase> {};

TEST_P(ImageSizeTypingTest, TypedValuesKeepTheAspectAndTheParametersFollow)
{
    const SizeCase& c = GetParam();
    ASSERT_EQ(Text(CImageSizeDlg::IDC_WIDTH), QStringLiteral("400"));
    ASSERT_EQ(Text(CImageSizeDlg::IDC_PERCENT), QStringLiteral("100"));
    // Unticking unlinks the size boxes, so typing a width afterwards changes neither the height's
    // link icon nor the percentage.
    if (c.untickAspect)
        FindDlgItem<QCheckBox>(dlg.get(), CImageSizeDlg::IDC_KEEP_ASPECT)->click();
    EXPECT_EQ(FindDlgItem<QWidget>(dlg.get(), CImageSizeDlg::IDC_LINK_ICON)->isVisible(), !c.untickAspect);
    if (c.percentMode)
        FindDlgItem<QRadioButton>(dlg.get(), CImageSizeDlg::IDC_PERCENT_MODE)->click();
    // Percent mode enables only the percentage edit, and size mode enables only the width and
    // height edits; the two checks assert both sides of that rule.
    EXPECT_EQ(FindDlgItem<QWidget>(dlg.get(), CImageSizeDlg::IDC_WIDTH)->isEnabled(), !c.percentMode);
    EXPECT_EQ(FindDlgItem<QWidget>(dlg.get(), CImageSizeDlg::IDC_PERCENT)->isEnabled(), c.percentMode);
    for (const auto& [id, text] : c.typed)
        FindDlgItem<QLineEdit>(dlg.get(), id)->setText(QString::fromUtf8(text));
    EXPECT_EQ(Text(CImageSizeDlg::IDC_WIDTH), QString::number(c.width));
    EXPECT_EQ(Text(CImageSizeDlg::IDC_HEIGHT), QString::number(c.height));
    EXPECT_FLOAT_EQ(dlg->m_fPercent, c.percent);

    // Row 2 of the resample list is expected to yield 0 in m_params[2], so the row index and the
    // stored mode are not the same number.
    FindDlgItem<QComboBox>(dlg.get(), CImageSizeDlg::IDC_RESAMPLE)->setCurrentIndex(2);
    dlg->accept();
    EXPECT_FALSE(dlg->isVisible());
    // After accept the first two parameters carry the final width and height as floats, for
    // example 201 and 151 in the odd-width case.
    EXPECT_EQ(dlg->m_params[0], static_cast<float>(c.width));
    EXPECT_EQ(dlg->m_params[1], static_cast<float>(c.height));
    EXPECT_EQ(dlg->m_params[2], 0.0f) << "Bilinear is the kit's mode 0";
}

INSTANTIATE_TEST_SUITE_P(
    Size, ImageSizeTypingTest,
    testing::Values(
        SizeCase{"WidthGivesHeightAndPercent", false, false, {{CImageSizeDlg::IDC_WIDTH, "200"}}, 200, 150, 50},
        SizeCase{"HeightGivesWidthAndPercent", false, false, {{CImageSizeDlg::IDC_HEIGHT, "150"}}, 200, 150, 50},
        // 201 / 4 * 3 = 150.75: the typed width stays, nothing is rounded back through the height;
        // the percentage is cut to hundredths (201 / 400 * 10000 comes out just below 5025).
        SizeCase{"OddWidthStaysAsTyped", false, false, {{CImageSizeDlg::IDC_WIDTH, "201"}}, 201, 151, 50.24f},
        SizeCase{"PercentGivesBoth", true, false, {{CImageSizeDlg::IDC_PERCENT, "50"}}, 200, 150, 50},
        SizeCase{"UntickedLeavesThePercent", false, true, {{CImageSizeDlg::IDC_WIDTH, "200"}}, 200, 150, 100},
        SizeCase{"NoTypingKeepsTheSize", false, false, {}, 400, 300, 100}),
    [](const auto& info) { return std::string(info.param.label); });

// One refused input: the mode to switch to, the edit and text to type, and a piece of text the
// message raised by OK must contain.
struct RefusedCase {
    const char* label;
    bool percentMode;
    int id;   // the edit typed into
    const char* typed;
    const char* message;   // part of the text OK shows
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.label;
}

class ImageSizeRefusalTest : public ImageSizeDlgTest, public testing::WithParamInterface<RefusedCase> {};

// OK with a size of no pixels, beyond the size boxes' range, or larger than the kit makes
// says so and keeps the dialog open; nothing goes to the view.
TEST_P(ImageSizeRefusalTest, OkRefusesTheSizeWithAMessage)
{
    const RefusedCase& c = GetParam();
    if (c.percentMode)
        FindDlgItem<QRadioButton>(dlg.get(), CImageSizeDlg::IDC_PERCENT_MODE)->click();
    {
        // This answerer is scoped to typing alone, so any box raised while the text changes is
        // dismissed here and the count checked below holds only the box raised by OK.
        viewertest::MessageBoxAnswerer typing(QMessageBox::Ok);
        FindDlgItem<QLineEdit>(dlg.get(), c.id)->setText(QString::fromLatin1(c.typed));
    }
    viewertest::MessageBoxAnswerer ok(QMessageBox::Ok);
    FindDlgItem<QPushButton>(dlg.get(), CEffectDialog::IDOK)->click();
    ASSERT_EQ(ok.shown, 1);
    EXPECT_TRUE(ok.texts.front().contains(QString::fromUtf8(c.message))) << ok.texts.front().toStdString();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->m_params[0], 0.0f);
    EXPECT_EQ(dlg->m_params[1], 0.0f);
}

// 0.1 percent of 400 x 300 is 0.4 x 0.3 pixels, a size with no pixels; for inf and nan the
// expected text is empty, which any message contains, so those cases check only that one box
// appears and the dialog stays open.
INSTANTIATE_TEST_SUITE_P(
    Size, ImageSizeRefusalTest,
    testing::Values(RefusedCase{"ZeroWidth", false, CImageSizeDlg::IDC_WIDTH, "0", "65535"},
                    RefusedCase{"NegativeHeight", false, CImageSizeDlg::IDC_HEIGHT, "-3", "65535"},
                    RefusedCase{"WiderThanTheSizeBoxes", false, CImageSizeDlg::IDC_WIDTH, "70000", "65535"},
                    RefusedCase{"LargestWidthTyped", false, CImageSizeDlg::IDC_WIDTH, "2147483647", "65535"},
                    // 50000 x 37500 true-colour pixels pass 4 GiB.
                    RefusedCase{"MoreThanTheKitMakes", false, CImageSizeDlg::IDC_WIDTH, "50000", "Can't allocate memory"},
                    RefusedCase{"ZeroPercent", true, CImageSizeDlg::IDC_PERCENT, "0", "65535"},
                    RefusedCase{"PercentBelowAPixel", true, CImageSizeDlg::IDC_PERCENT, "0.1", "65535"},
                    RefusedCase{"HugePercent", true, CImageSizeDlg::IDC_PERCENT, "1e9", "65535"},
                    RefusedCase{"InfinitePercent", true, CImageSizeDlg::IDC_PERCENT, "inf", ""},
                    RefusedCase{"NotANumberPercent", true, CImageSizeDlg::IDC_PERCENT, "nan", ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ImageSizeDlgTest, NoPreviewAndTickingTheAspectReturnsToThePictureSize)
{
    // The preview control is both hidden and disabled, and the view stays idle at the end because
    // nothing is rendered ahead of OK.
    EXPECT_FALSE(FindDlgItem<QWidget>(dlg.get(), CEffectDialog::IDC_PREVIEW)->isVisible());
    EXPECT_FALSE(FindDlgItem<QWidget>(dlg.get(), CEffectDialog::IDC_PREVIEW)->isEnabled());
    EXPECT_EQ(FindDlgItem<QComboBox>(dlg.get(), CImageSizeDlg::IDC_RESAMPLE)->currentText(), QStringLiteral("Bicubic"));
    auto* keep = FindDlgItem<QCheckBox>(dlg.get(), CImageSizeDlg::IDC_KEEP_ASPECT);
    // Untick, type width 100 and tick again: the size goes back to 400 x 300 and 100 percent
    // instead of keeping the width typed while unlinked.
    keep->click();
    FindDlgItem<QLineEdit>(dlg.get(), CImageSizeDlg::IDC_WIDTH)->setText(QStringLiteral("100"));
    keep->click();
    EXPECT_EQ(Text(CImageSizeDlg::IDC_WIDTH), QStringLiteral("400"));
    EXPECT_EQ(Text(CImageSizeDlg::IDC_HEIGHT), QStringLiteral("300"));
    EXPECT_EQ(Text(CImageSizeDlg::IDC_PERCENT), QStringLiteral("100"));
    EXPECT_TRUE(FindDlgItem<QWidget>(dlg.get(), CImageSizeDlg::IDC_LINK_SIDE)->isVisible());
    EXPECT_FALSE(frame.view.IsBusy()) << "nothing previews";
}

} // namespace

// The four save-option dialogs: what they show from the stored options, and what OK and
// Cancel leave in the profile.
#include "imaging/ImageSaveOptions.h"
#include "imaging/dialogs/GifOptionsDlg.h"
#include "imaging/dialogs/JpegOptionsDlg.h"
#include "imaging/dialogs/PngOptionsDlg.h"
#include "imaging/dialogs/TiffOptionsDlg.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/core/Profile.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Every test reads and writes its keys under this section of the profile.
const QString kSection = QStringLiteral("Image Options");

// As the batch format page does before it offers a dialog: the stored options, or defaults.
void LoadStoredOptions()
{
    // The tests write the profile first and call this afterwards, so each dialog they build sees
    // the values just written. Passing false to each loader is the same call the batch format page
    // makes.
    LoadSaveJpegOptions(false);
    LoadSaveGifOptions(false);
    LoadSavePngOptions(false);
    LoadSaveTiffOptions(false);
}

// Runs the dialog modally and presses the button with this id once it is open.
int RunAndPress(CImageOptionsDlg& dialog, int button)
{
    // A zero-delay timer fires only once DoModal has entered its event loop, so the click reaches
    // the open dialog and ends it. Clicking before DoModal would leave the dialog open. Tying the
    // timer to the dialog drops the click if the dialog is destroyed first.
    QTimer::singleShot(0, &dialog, [&dialog, button] { dialog.Item<QPushButton>(button)->click(); });
    return dialog.DoModal();
}

// Reads each checked radio button's id from whatever follows the first eight characters of its
// object name. A tail that is not a number gives 0. With nothing checked the vector is empty,
// which the stored-value-without-button test relies on.
std::vector<int> CheckedIds(const CImageOptionsDlg& dialog)
{
    std::vector<int> ids;
    for (const QRadioButton* radio : dialog.findChildren<QRadioButton*>())
        if (radio->isChecked())
            ids.push_back(radio->objectName().mid(8).toInt());
    return ids;
}

// Returns the title of the first group box found, or an empty string if there is none, so a
// missing box fails the comparison instead of crashing.
QString GroupTitle(const CImageOptionsDlg& dialog)
{
    const QGroupBox* box = dialog.findChild<QGroupBox*>();
    return box ? box->title() : QString();
}

// Each test runs in a process of its own with an empty profile.
TEST(ImageOptionsDlgTest, FreshProfileOpensJpegDialogAtBaselineAnd70)
{
    LoadStoredOptions();
    CJpegOptionsDlg dialog(nullptr);
    // The dialog's object name carries its template id; the other dialogs are checked against
    // DialogName(idd) in the same way.
    EXPECT_EQ(dialog.objectName(), QStringLiteral("dialog-238"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("JEPG 选项"));
    // With an empty profile, only the Baseline button is checked.
    EXPECT_EQ(CheckedIds(dialog), std::vector<int>{1138});
    EXPECT_EQ(GroupTitle(dialog), QStringLiteral("编码方式"));
    EXPECT_EQ(dialog.Item<QRadioButton>(1138)->text(), QStringLiteral("缺省: Baseline"));
    EXPECT_EQ(dialog.Item<QRadioButton>(1139)->text(), QStringLiteral("Progressive"));
    EXPECT_EQ(dialog.Item<QRadioButton>(1140)->text(), QStringLiteral("优化"));
    const QSlider* slider = dialog.Item<QSlider>(1136);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 100);
    EXPECT_EQ(slider->value(), 70);
    // The box beside the slider is read-only, so it only mirrors the slider.
    const QLineEdit* text = dialog.Item<QLineEdit>(1137);
    EXPECT_EQ(text->text(), QStringLiteral("70"));
    EXPECT_TRUE(text->isReadOnly());
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("JPEG 质量"))) << labels.join(',').toStdString();
    EXPECT_EQ(dialog.Item<QPushButton>(1)->text(), QStringLiteral("缺省"));
    EXPECT_TRUE(dialog.Item<QPushButton>(1)->isDefault());
    EXPECT_EQ(dialog.Item<QPushButton>(2)->text(), QStringLiteral("取消"));
}

TEST(ImageOptionsDlgTest, JpegQualityIsStoredOnOkOnly)
{
    struct Case {
        int button;
        int encodingButton;
        // These are the values expected in the profile after the button is pressed.
        unsigned quality, encoding;   // in the profile afterwards
        int result;
    } cases[] = {
        {CImageOptionsDlg::IDCANCEL, 1139, 70, 0, CImageOptionsDlg::IDCANCEL},
        {CImageOptionsDlg::IDOK, 1139, 85, 16, CImageOptionsDlg::IDOK},
        {CImageOptionsDlg::IDOK, 1140, 85, 8, CImageOptionsDlg::IDOK},
    };
    // Seeds the profile once. The cases then run in order, each seeing what the one before left.
    // Cancel keeps 70 and 0. The first OK stores 85 with encoding 16 for button 1139, and the
    // second OK stores 8 for button 1140.
    WriteProfileInt(kSection, "jpeg quality", 70);
    WriteProfileInt(kSection, "jpeg", 0);
    for (const Case& c : cases) {
        LoadStoredOptions();
        CJpegOptionsDlg dialog(nullptr);
        // The slider and the radio buttons are set before DoModal, and the dialog stores them only
        // when OK closes it.
        dialog.Item<QSlider>(1136)->setValue(85);
        EXPECT_EQ(dialog.Item<QLineEdit>(1137)->text(), QStringLiteral("85")) << "the box follows the trackbar at once";
        dialog.Item<QRadioButton>(c.encodingButton)->setChecked(true);
        EXPECT_EQ(RunAndPress(dialog, c.button), c.result);
        // The fallback of -1 makes a missing key fail the comparison rather than match by chance.
        EXPECT_EQ(GetProfileInt(kSection, "jpeg quality", -1), c.quality);
        EXPECT_EQ(GetProfileInt(kSection, "jpeg", -1), c.encoding);
    }
}

TEST(ImageOptionsDlgTest, JpegEncodingBitsPickTheButton)
{
    struct Case {
        int stored, checked;
    } cases[] = {{0, 1138}, {16, 1139}, {8, 1140}, {24, 1139}};
    for (const Case& c : cases) {
        WriteProfileInt(kSection, "jpeg", c.stored);
        LoadStoredOptions();
        CJpegOptionsDlg dialog(nullptr);
        EXPECT_EQ(CheckedIds(dialog), std::vector<int>{c.checked}) << c.stored;
    }
}

TEST(ImageOptionsDlgTest, EachButtonStoresItsValue)
{
    using Make = std::function<std::unique_ptr<CImageOptionsDlg>()>;
    const Make gif = [] { return std::make_unique<CGifOptionsDlg>(nullptr); };
    const Make png = [] { return std::make_unique<CPngOptionsDlg>(nullptr); };
    const Make tiff = [] { return std::make_unique<CTiffOptionsDlg>(nullptr); };
    struct Case {
        const char* key;
        Make make;
        QString caption;
        int idd;
        QString group;
        int button;
        QString text;
        unsigned stored;
    } cases[] = {
        {"gif", gif, "GIF 选项", 237, "压缩方式", 1138, "缺省: LZW", 0},
        {"gif", gif, "GIF 选项", 237, "压缩方式", 1141, "不雅色", 1},
        {"gif", gif, "GIF 选项", 237, "压缩方式", 1142, "RLE", 2},
        {"png", png, "PNG 选项", 240, "编码方式", 1147, "交错", 1},
        {"png", png, "PNG 选项", 240, "编码方式", 1138, "缺省: 无交错", 0},
        {"tif", tiff, "TIFF 选项", 174, "编发方式", 1141, "不压缩", 1},
        {"tif", tiff, "TIFF 选项", 174, "编发方式", 1142, "行程长度压缩编码（RLE）", 2},
        {"tif", tiff, "TIFF 选项", 174, "编发方式", 1143, "Fax", 4},
        {"tif", tiff, "TIFF 选项", 174, "编发方式", 1144, "Pack Bits", 32773},
        {"tif", tiff, "TIFF 选项", 174, "编发方式", 1145, "JPEG", 7},
        {"tif", tiff, "TIFF 选项", 174, "编发方式", 1146, "LZW", 5},
        {"tif", tiff, "TIFF 选项", 174, "编发方式", 1138, "缺省:自动选择", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The 99 written first matches no button, so a matching value afterwards can only have
        // come from pressing OK.
        WriteProfileInt(kSection, c.key, 99);
        LoadStoredOptions();
        // The unique_ptr destroys each dialog at the end of its iteration, before the next case
        // reloads the options.
        const auto dialog = c.make();
        EXPECT_EQ(dialog->windowTitle(), c.caption);
        EXPECT_EQ(dialog->objectName(), DialogName(c.idd));
        EXPECT_EQ(GroupTitle(*dialog), c.group);
        EXPECT_EQ(dialog->Item<QPushButton>(2)->text(), QStringLiteral("取消"));
        EXPECT_EQ(dialog->Item<QPushButton>(1)->text(), QStringLiteral("确定"));
        QRadioButton* radio = dialog->Item<QRadioButton>(c.button);
        ASSERT_NE(radio, nullptr);
        EXPECT_EQ(radio->text(), c.text);
        radio->setChecked(true);
        EXPECT_EQ(RunAndPress(*dialog, CImageOptionsDlg::IDOK), CImageOptionsDlg::IDOK);
        EXPECT_EQ(GetProfileInt(kSection, c.key, -1), c.stored);
    }
}

TEST(ImageOptionsDlgTest, StoredValueWithoutButtonChecksNoneAndSurvivesOk)
{
    // The stored 3 matches no button, so no radio is checked. Pressing OK then keeps 3 both in the
    // profile and in g_imageSaveOptions.
    WriteProfileInt(kSection, "tif", 3);
    LoadStoredOptions();
    CTiffOptionsDlg dialog(nullptr);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("dialog-174"));
    EXPECT_TRUE(CheckedIds(dialog).empty());
    EXPECT_EQ(RunAndPress(dialog, CImageOptionsDlg::IDOK), CImageOptionsDlg::IDOK);
    EXPECT_EQ(GetProfileInt(kSection, "tif", -1), 3u);
    EXPECT_EQ(g_imageSaveOptions.nTiffOption, 3);
}

} // namespace

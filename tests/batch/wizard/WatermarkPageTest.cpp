/*
 * Tests the watermark wizard page, whose edits go straight into the global g_watermarkSettings and
 * are drawn in a preview area of the page. The fixture deletes the watermark profile key and
 * resets the global before and after each test, then opens a fresh page. Its helpers click
 * buttons, set check boxes, pick colours and set spin boxes, and each one then processes posted
 * events so queued updates reach the settings and the preview. Preview pixels are read by grabbing
 * the page and counting or sampling colours inside PreviewRect. Other tests cover the font and
 * file dialogs, mouse drags in the preview, Next and reopening.
 */
#include "batch/wizard/WatermarkPage.h"

#include "WizardFixtures.h"
#include "appcore/ViewerApp.h"
#include "batch/BatchFixtures.h"
#include "batch/WatermarkJob.h"
#include "batch/WatermarkSettings.h"
#include "controls/ColorPickButton.h"
#include "controls/HoverButton.h"
#include "mail/wizard/WizardTestSupport.h"
#include "platform/framework/core/Profile.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/GdiColor.h"
#include "platform/registry/RegistryStore.h"
#include "support/ChooseFile.h"
#include "support/EventLoopWait.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

using wizardtest::Item;
using P = CWatermarkPage;

constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 200, 0);
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// Both the profile key and the global are cleared. The page works on the global and Next writes
// the profile, so either one could carry a test's edits into the next test.
void ResetWatermark()
{
    RegistryStore::DeleteKey(RegHive::CurrentUser, GetProfileSectionKey(QStringLiteral("watermark")));
    g_watermarkSettings = WatermarkSettings{};
}

class WatermarkPageTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ResetWatermark();
        Open();
    }
    void TearDown() override { ResetWatermark(); }

    // Open destroys any previous sheet before building a new one, so only one page exists at a
    // time and m_page always points at the current one.
    void Open()
    {
        m_under.reset();
        m_under = std::make_unique<wizardtest::SheetUnderTest>(nullptr);
        m_page = m_under->Add<CWatermarkPage>();
        m_under->Show();
        lxtest::ProcessPostedEvents();
    }

    void Click(int id)
    {
        Item<QAbstractButton>(m_page, id)->click();
        lxtest::ProcessPostedEvents();
    }
    // Check clicks only when the state differs, so it sets a box to a value instead of toggling
    // it.
    void Check(int id, bool on)
    {
        if (Item<QCheckBox>(m_page, id)->isChecked() != on)
            Click(id);
    }
    // The colour is set on the picker button itself; the posted events then carry it to the
    // settings and the preview.
    void ChooseColor(int id, COLORREF colour)
    {
        Item<CColorPickButton>(m_page, id)->SetColor(colour);
        lxtest::ProcessPostedEvents();
    }
    void SetSpin(int spinId, int value)
    {
        Item<QSpinBox>(m_page, spinId)->setValue(value);
        lxtest::ProcessPostedEvents();
    }
    // A large bold font, so the text has plenty of solid pixels.
    void LargeFont()
    {
        // This writes the global font directly, so it shows only once a later edit redraws the
        // preview.
        g_watermarkSettings.lfFont.lfHeight = -40;
        g_watermarkSettings.lfFont.lfWeight = 700;
    }
    // How many pixels of the shown preview have this colour.
    int PreviewPixels(COLORREF colour) const
    {
        // The page is grabbed once, and every pixel of the preview rectangle, edges included, is
        // compared.
        const QImage image = m_page->grab().toImage();
        const QRect rect = m_page->PreviewRect().ToQRect();
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                count += FromQColor(image.pixelColor(x, y)) == colour;
        return count;
    }
    COLORREF PreviewPixel(int dx, int dy) const
    {
        // dx and dy are offsets from the preview's top-left corner.
        const CRect rect = m_page->PreviewRect();
        return FromQColor(m_page->grab().toImage().pixelColor(rect.left + dx, rect.top + dy));
    }

    lxtest::TempDir m_temp;
    std::unique_ptr<wizardtest::SheetUnderTest> m_under;
    CWatermarkPage* m_page = nullptr;
};

TEST_F(WatermarkPageTest, FirstOpeningWithAnEmptyProfile)
{
    const WatermarkSettings& s = g_watermarkSettings;
    // The sheet and the page share one job.
    EXPECT_EQ(m_under->sheet().Job(), m_page->Job());
    EXPECT_EQ(s.strText, QStringLiteral("Copyright"));
    EXPECT_EQ(FaceName(s.lfFont), m_page->font().family());
    EXPECT_EQ(s.lfFont.lfHeight, 22);
    EXPECT_EQ(Item<QPlainTextEdit>(m_page, P::IDC_TEXT)->toPlainText(), QStringLiteral("Copyright"));
    EXPECT_EQ(Item<QLineEdit>(m_page, P::IDC_SHADOW_X)->text(), QStringLiteral("1"));
    EXPECT_EQ(Item<QLineEdit>(m_page, P::IDC_SHADOW_Y)->text(), QStringLiteral("1"));
    EXPECT_EQ(Item<CColorPickButton>(m_page, P::IDC_SHADOW_COLOR)->GetColor(), RGB(255, 255, 255));
    EXPECT_EQ(Item<CColorPickButton>(m_page, P::IDC_TEXT_COLOR)->GetColor(), s.clrText);
    EXPECT_EQ(Item<CColorPickButton>(m_page, P::IDC_TEXT_COLOR)->text(), QStringLiteral("C"));
    EXPECT_EQ(Item<QLineEdit>(m_page, P::IDC_IMAGE_X)->text(), QStringLiteral("0"));
    EXPECT_EQ(Item<QSlider>(m_page, P::IDC_OPACITY)->value(), 40);
    EXPECT_EQ(Item<QSlider>(m_page, P::IDC_IMAGE_OPACITY)->value(), 30);
    EXPECT_EQ(Item<QLabel>(m_page, P::IDC_OPACITY_TEXT)->text(), QStringLiteral("40%"));
    EXPECT_EQ(Item<QLabel>(m_page, P::IDC_IMAGE_OPACITY_TEXT)->text(), QStringLiteral("30%"));
    EXPECT_TRUE(Item<QCheckBox>(m_page, P::IDC_SHOW_SAMPLE)->isChecked());
    // No box by default: its group is off, the shadow's on; no picture mark.
    EXPECT_FALSE(Item<QWidget>(m_page, P::IDC_BACK_COLOR)->isEnabled());
    EXPECT_TRUE(Item<QWidget>(m_page, P::IDC_SHADOW_COLOR)->isEnabled());
    EXPECT_FALSE(Item<QWidget>(m_page, P::IDC_BROWSE_MARK)->isEnabled());
    // The corner buttons pressed last at opening: the vertical ones (top).
    EXPECT_EQ(Item<CHoverButton>(m_page, P::IDC_TEXT_TOP)->GetCheck(), 1);
    EXPECT_EQ(Item<CHoverButton>(m_page, P::IDC_IMAGE_BOTTOM)->GetCheck(), 1);
    EXPECT_FALSE(m_under->sheet().button(QWizard::BackButton)->isVisible());
    // The sample picture fills the preview.
    EXPECT_EQ(m_page->PreviewCanvas().GetWidth(), 317u);
    EXPECT_EQ(PreviewPixel(250, 70), RGB(0xF7, 0xD3, 0x58)) << "the sun of the sample picture";
}

// Each field edited through its control reaches the settings and shows in the preview.
TEST_F(WatermarkPageTest, FieldsReachTheSettingsAndThePreview)
{
    // Each case reopens the page, edits it through its controls, then checks the stored settings
    // and whether more than 20 preview pixels have the case's colour.
    struct Case {
        const char* title;
        void (*edit)(WatermarkPageTest&);
        bool (*stored)(const WatermarkSettings&);
        COLORREF colour;   // shown in the preview after the edit
        bool shown;
    };
    // TextOff and ShadowOff pick the colour before turning the part off, so the colour can be
    // missing from the preview only because of the off switch. The box cases show that opacity 0
    // draws the green solid and 100 leaves none of it visible.
    const Case cases[] = {
        {"TextColour", [](WatermarkPageTest& t) { t.ChooseColor(P::IDC_TEXT_COLOR, kBlue); },
         [](const WatermarkSettings& s) { return s.clrText == kBlue; }, kBlue, true},
        {"TextOff",
         [](WatermarkPageTest& t) {
             t.ChooseColor(P::IDC_TEXT_COLOR, kBlue);
             t.Check(P::IDC_HAS_TEXT, false);
         },
         [](const WatermarkSettings& s) { return s.bHasText == 0; }, kBlue, false},
        {"ShadowColourAndOffsets",
         [](WatermarkPageTest& t) {
             t.ChooseColor(P::IDC_SHADOW_COLOR, kRed);
             t.SetSpin(P::IDC_SHADOW_X_SPIN, 4);
             t.SetSpin(P::IDC_SHADOW_Y_SPIN, -3);
         },
         [](const WatermarkSettings& s) {
             return s.clrShadow == kRed && s.nShadowOffsetX == 4 && s.nShadowOffsetY == -3 && s.bHasShadow;
         },
         kRed, true},
        {"ShadowOff",
         [](WatermarkPageTest& t) {
             t.ChooseColor(P::IDC_SHADOW_COLOR, kRed);
             t.Check(P::IDC_HAS_SHADOW, false);
         },
         [](const WatermarkSettings& s) { return s.bHasShadow == 0; }, kRed, false},
        {"OpaqueBox",
         [](WatermarkPageTest& t) {
             t.Check(P::IDC_HAS_BACKGROUND, true);
             t.ChooseColor(P::IDC_BACK_COLOR, kGreen);
             Item<QSlider>(t.m_page, P::IDC_OPACITY)->setValue(0);
         },
         [](const WatermarkSettings& s) { return s.bHasBackground && s.clrBack == kGreen && s.nOpacity == 0; },
         kGreen, true},
        {"SeeThroughBox",
         [](WatermarkPageTest& t) {
             t.Check(P::IDC_HAS_BACKGROUND, true);
             t.ChooseColor(P::IDC_BACK_COLOR, kGreen);
             Item<QSlider>(t.m_page, P::IDC_OPACITY)->setValue(100);
         },
         [](const WatermarkSettings& s) { return s.nOpacity == 100; }, kGreen, false},
    };
    for (const Case& c : cases) {
        ResetWatermark();
        Open();
        // The large font gives the text enough pixels to pass the 20-pixel threshold. Turning off
        // the sample picture means the counted colours come only from the watermark.
        LargeFont();
        Check(P::IDC_SHOW_SAMPLE, false);
        c.edit(*this);
        EXPECT_TRUE(c.stored(g_watermarkSettings)) << c.title;
        EXPECT_EQ(PreviewPixels(c.colour) > 20, c.shown) << c.title;
    }
}

TEST_F(WatermarkPageTest, TypedTextOffsetsAndCornersGoToTheSettings)
{
    Item<QPlainTextEdit>(m_page, P::IDC_TEXT)->setPlainText(QStringLiteral("Line one\nLine two"));
    SetSpin(P::IDC_TEXT_X_SPIN, 15);
    SetSpin(P::IDC_TEXT_Y_SPIN, -7);
    SetSpin(P::IDC_IMAGE_X_SPIN, 3);
    SetSpin(P::IDC_IMAGE_Y_SPIN, 9);
    const WatermarkSettings& s = g_watermarkSettings;
    EXPECT_EQ(s.strText, QStringLiteral("Line one\nLine two"));
    EXPECT_EQ(std::tie(s.nTextPosX, s.nTextPosY, s.nImagePosX, s.nImagePosY), std::make_tuple(15, -7, 3, 9));

    struct Corner {
        int button;
        int vert, horz, imageVert, imageHorz;
    };
    // A text button changes only the text alignment pair, and an image button only the image pair.
    // Vertical 0 is top and 1 is bottom; horizontal 0 is left and 1 is right. For example,
    // TEXT_RIGHT after TEXT_BOTTOM keeps vert 1 and sets horz 1. The image pair starts at bottom,
    // matching the IMAGE_BOTTOM check at opening.
    const Corner corners[] = {
        {P::IDC_TEXT_BOTTOM, 1, 0, 1, 0}, {P::IDC_TEXT_RIGHT, 1, 1, 1, 0},  {P::IDC_TEXT_TOP, 0, 1, 1, 0},
        {P::IDC_IMAGE_RIGHT, 0, 1, 1, 1}, {P::IDC_IMAGE_TOP, 0, 1, 0, 1},   {P::IDC_IMAGE_LEFT, 0, 1, 0, 0},
    };
    for (const Corner& c : corners) {
        Click(c.button);
        EXPECT_EQ(std::tie(s.nVertAlign, s.nHorzAlign, s.nImageVertAlign, s.nImageHorzAlign),
                  std::tie(c.vert, c.horz, c.imageVert, c.imageHorz))
            << c.button;
        // This split relies on every text button id being no greater than IDC_TEXT_RIGHT and every
        // image id being greater.
        const bool text = c.button <= P::IDC_TEXT_RIGHT;
        const int group[] = {text ? P::IDC_TEXT_TOP : P::IDC_IMAGE_TOP, text ? P::IDC_TEXT_BOTTOM : P::IDC_IMAGE_BOTTOM,
                             text ? P::IDC_TEXT_LEFT : P::IDC_IMAGE_LEFT, text ? P::IDC_TEXT_RIGHT : P::IDC_IMAGE_RIGHT};
        // In each group of four, only the button just clicked shows as checked, even though the
        // stored alignment keeps the other axis.
        for (int id : group)
            EXPECT_EQ(Item<CHoverButton>(m_page, id)->GetCheck(), id == c.button ? 1 : 0) << c.button << " " << id;
    }
}

TEST_F(WatermarkPageTest, TurningTheTextOffDisablesShadowAndBox)
{
    Check(P::IDC_HAS_BACKGROUND, true);
    EXPECT_TRUE(Item<QWidget>(m_page, P::IDC_BACK_COLOR)->isEnabled());
    // Turning the text off disables the text, shadow and box controls. Turning it back on enables
    // the box colour again, because the background box stayed checked.
    Check(P::IDC_HAS_TEXT, false);
    for (int id : {P::IDC_SHADOW_COLOR, P::IDC_SHADOW_X_SPIN, P::IDC_BACK_COLOR, P::IDC_OPACITY, P::IDC_TEXT,
                   P::IDC_HAS_SHADOW})
        EXPECT_FALSE(Item<QWidget>(m_page, id)->isEnabled()) << id;
    Check(P::IDC_HAS_TEXT, true);
    EXPECT_TRUE(Item<QWidget>(m_page, P::IDC_SHADOW_COLOR)->isEnabled());
    EXPECT_TRUE(Item<QWidget>(m_page, P::IDC_BACK_COLOR)->isEnabled());
}

TEST_F(WatermarkPageTest, FontDialogChangesTheFontInPlace)
{
    QFont chosen;
    // The answer sets the dialog's font to 30 points and records the font as the dialog reports
    // it. The expectations then compare against what was actually accepted.
    wizardtest::NextModal answer([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFontDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        QFont font = dialog->currentFont();
        font.setPointSize(30);
        dialog->setCurrentFont(font);
        chosen = dialog->currentFont();
        dialog->accept();
    });
    Click(P::IDC_FONT);
    // Converting the accepted font with QFontToLogFont must give the same height that the page
    // stored.
    const LOGFONT expected = QFontToLogFont(chosen, LOGFONT{});
    EXPECT_EQ(g_watermarkSettings.lfFont.lfHeight, -40) << "30 points on a 96-dpi screen";
    EXPECT_EQ(g_watermarkSettings.lfFont.lfHeight, expected.lfHeight);
    EXPECT_EQ(FaceName(g_watermarkSettings.lfFont), chosen.family());

    // Cancel keeps the font.
    wizardtest::NextModal cancel([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    Click(P::IDC_FONT);
    EXPECT_EQ(g_watermarkSettings.lfFont.lfHeight, -40);
}

// A 20 x 10 magenta mark chosen with the file dialog, fully shown at the bottom right.
TEST_F(WatermarkPageTest, PictureMarkFromTheFileDialogShowsInItsCorner)
{
    const QString mark = QString::fromStdString((m_temp / "mark.bmp").string());
    {
        CImageEx magenta;
        magenta.Create(20, 10, 24);
        // Every pixel of the 20 x 10 mark is set, so a fully drawn mark gives exactly 200 magenta
        // pixels.
        for (DWORD y = 0; y < 10; ++y)
            for (DWORD x = 0; x < 20; ++x)
                magenta.SetPixelColor(x, y, RGBQUAD{255, 0, 255, 0});
        ASSERT_TRUE(magenta.Save(m_temp / "mark.bmp", CXIMAGE_FORMAT_BMP));
    }
    Check(P::IDC_SHOW_SAMPLE, false);
    Check(P::IDC_HAS_TEXT, false);
    // An X offset of 6 is set before the mark is loaded, and loading the new mark resets it to 0.
    SetSpin(P::IDC_IMAGE_X_SPIN, 6);
    Check(P::IDC_HAS_IMAGE, true);
    Click(P::IDC_IMAGE_RIGHT);
    // Image opacity 0 draws the mark solid.
    Item<QSlider>(m_page, P::IDC_IMAGE_OPACITY)->setValue(0);
    wizardtest::NextModal answer([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        lxtest::ChooseFile(dialog, mark);
    });
    Click(P::IDC_BROWSE_MARK);

    const WatermarkSettings& s = g_watermarkSettings;
    EXPECT_EQ(s.strImageMark, mark);
    EXPECT_EQ(Item<QLineEdit>(m_page, P::IDC_MARK_FILE)->text(), mark);
    EXPECT_EQ(std::tie(s.nImagePosX, s.nImagePosY), std::make_tuple(0, 0)) << "a new mark starts at its corner";
    EXPECT_EQ(Item<QLineEdit>(m_page, P::IDC_IMAGE_X)->text(), QStringLiteral("0"));
    const CRect rect = m_page->PreviewRect();
    // With the mark at the bottom right and a zero offset, it covers columns width-20 to width-1
    // and rows height-10 to height-1. The column at width-21 is expected to be white.
    EXPECT_EQ(PreviewPixel(rect.Width() - 1, rect.Height() - 1), kMagenta);
    EXPECT_EQ(PreviewPixel(rect.Width() - 20, rect.Height() - 10), kMagenta);
    EXPECT_EQ(PreviewPixel(rect.Width() - 21, rect.Height() - 1), RGB(255, 255, 255));
    EXPECT_EQ(PreviewPixels(kMagenta), 200);

    // Typing into the file box does not change the mark.
    Item<QLineEdit>(m_page, P::IDC_MARK_FILE)->setText(QStringLiteral("/elsewhere.bmp"));
    lxtest::ProcessPostedEvents();
    EXPECT_EQ(s.strImageMark, mark);
}

TEST_F(WatermarkPageTest, DraggingMovesTheTextAndTheMarkByTheirCorners)
{
    const QString mark = batchtest::MakePicture(m_temp / "mark.bmp", 40, 30, CXIMAGE_FORMAT_BMP);
    WatermarkSettings& s = g_watermarkSettings;
    Click(P::IDC_TEXT_RIGHT);
    SetSpin(P::IDC_TEXT_X_SPIN, 20);
    SetSpin(P::IDC_TEXT_Y_SPIN, 10);
    const CRect rect = m_page->PreviewRect();
    // The measured text size is used to aim the press at the text's centre.
    const SIZE text = MeasureWatermarkText(s, nullptr);
    // Inside the text: right-aligned 20 from the right, 10 from the top.
    const QPoint onText(rect.right - 20 - text.cx / 2, rect.top + 10 + text.cy / 2);
    {
        QMouseEvent press(QEvent::MouseButtonPress, onText, m_page->mapToGlobal(onText), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(m_page, &press);
        // The move goes 10 left and 4 down. Right-aligned text counts its X offset from the right
        // edge, so moving left raises it from 20 to 30, and Y goes from 10 to 14.
        const QPoint to = onText - QPoint(10, -4);
        QMouseEvent move(QEvent::MouseMove, to, m_page->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_page, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, m_page->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(m_page, &release);
    }
    EXPECT_EQ(s.nTextPosX, 30) << "10 to the left of a right-aligned text";
    EXPECT_EQ(s.nTextPosY, 14);
    EXPECT_EQ(Item<QLineEdit>(m_page, P::IDC_TEXT_X)->text(), QStringLiteral("30"));

    // The mark, bottom-aligned at the left, dragged up by 5 (the text turned off so the press
    // finds the mark).
    Check(P::IDC_HAS_TEXT, false);
    // The mark path is written to the global directly, before the picture mark is switched on.
    s.strImageMark = mark;
    Check(P::IDC_HAS_IMAGE, true);
    Click(P::IDC_IMAGE_LEFT);
    Click(P::IDC_IMAGE_BOTTOM);
    const QPoint onMark(rect.left + 10, rect.bottom - 10);
    // Press, move 5 up, then release. The mark is bottom-aligned, so moving up raises its Y offset
    // from 0 to 5.
    for (const auto& [type, at] : {std::pair{QEvent::MouseButtonPress, onMark}, std::pair{QEvent::MouseMove, onMark - QPoint(0, 5)},
                                   std::pair{QEvent::MouseButtonRelease, onMark - QPoint(0, 5)}}) {
        QMouseEvent e(type, at, m_page->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_page, &e);
    }
    EXPECT_EQ(std::tie(s.nImagePosX, s.nImagePosY), std::make_tuple(0, 5));
    EXPECT_EQ(Item<QLineEdit>(m_page, P::IDC_IMAGE_Y)->text(), QStringLiteral("5"));
}

TEST_F(WatermarkPageTest, NextStoresTheSettingsAndCopiesThemIntoTheJob)
{
    ChooseColor(P::IDC_TEXT_COLOR, kBlue);
    Item<QPlainTextEdit>(m_page, P::IDC_TEXT)->setPlainText(QStringLiteral("Mine"));
    SetSpin(P::IDC_SHADOW_X_SPIN, 7);
    ASSERT_TRUE(m_page->validatePage());
    const WatermarkSettings& job = m_page->Job()->m_settings;
    EXPECT_EQ(job.clrText, kBlue);
    EXPECT_EQ(job.strText, QStringLiteral("Mine"));
    EXPECT_EQ(job.nShadowOffsetX, 7);
    EXPECT_EQ(FaceName(job.lfFont), FaceName(g_watermarkSettings.lfFont));

    // strText is cleared first so that a "Mine" read back can only have come from the profile.
    WatermarkSettings stored;
    stored.strText.clear();
    ReadWatermarkSettings(stored);
    EXPECT_EQ(stored.strText, QStringLiteral("Mine"));
    EXPECT_EQ(stored.clrText, kBlue);
    EXPECT_EQ(stored.nShadowOffsetX, 7);
    // The height read back is 22, the default, because this test does not change the font.
    EXPECT_EQ(stored.lfFont.lfHeight, 22);
}

// The settings outlive the page: a second opening shows the last edits without reading the
// profile, Next or not.
TEST_F(WatermarkPageTest, ReopeningShowsTheLastEdits)
{
    // No Next is pressed before Open, so the reopened page can only get the text from the global
    // settings, which outlive the page.
    Item<QPlainTextEdit>(m_page, P::IDC_TEXT)->setPlainText(QStringLiteral("Kept"));
    Click(P::IDC_TEXT_BOTTOM);
    Open();
    EXPECT_EQ(Item<QPlainTextEdit>(m_page, P::IDC_TEXT)->toPlainText(), QStringLiteral("Kept"));
    EXPECT_EQ(g_watermarkSettings.nVertAlign, 1);
    EXPECT_EQ(Item<CHoverButton>(m_page, P::IDC_TEXT_BOTTOM)->GetCheck(), 1);
}

} // namespace

/*
 * Drives the rotation page of the batch wizard through its own widgets and checks what reaches the
 * rotate job, the fields and the preview. The fixture puts one page on a test sheet and fills that
 * page's job with three small bitmaps before showing it. Each helper click or colour choice is
 * followed by draining posted events, so the page's queued updates have landed before any check.
 * Navigation, the four turn buttons, the spin box, a handle-drag message and the colour picker are
 * checked against the shown item only, and the same-for-all box against the job's shared values.
 * The remaining tests open the whole wizard through its launcher, with a modal driver pressing its
 * buttons, and inspect the written files and the application's current job.
 */
#include "batch/wizard/BatchRotatePage.h"

#include "WizardFixtures.h"
#include "appcore/ViewerApp.h"
#include "batch/BatchFixtures.h"
#include "batch/RotateJob.h"
#include "batch/wizard/BatchWizards.h"
#include "controls/ImagePreviewWnd.h"
#include "mail/wizard/WizardTestSupport.h"
#include "support/EventLoopWait.h"
#include "support/KitPictures.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QWizard>

#include <gtest/gtest.h>

#include <set>

namespace {

using batchtest::MakePicture;
using wizardtest::Item;

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kRed = RGB(255, 0, 0);

class BatchRotatePageTest : public ::testing::Test {
public:
    void SetUp() override
    {
        m_under = std::make_unique<wizardtest::SheetUnderTest>(nullptr);
        // The page's job is reached through Job() right after Add, before Show, so the items below
        // are in place when the page first fills its fields.
        m_page = m_under->Add<CBatchRotatePage>();
        for (const char* name : {"one.bmp", "two.bmp", "three.bmp"}) {
            RotateItem item;
            // Each source is a 30 x 20 bitmap in the fixture's temp folder; only the path is set,
            // so every item starts with the job item's default angle, colour and keep-size values.
            item.strPath = MakePicture(m_temp / name, 30, 20, CXIMAGE_FORMAT_BMP);
            m_page->Job()->m_items.push_back(item);
        }
        m_under->Show();
        // Lets the page's posted work run, so the first picture is loaded and its values shown
        // before any test looks.
        lxtest::ProcessPostedEvents();
    }

    void Click(int id)
    {
        // Looks the child up by its id on the page and clicks it like a user, then drains events
        // so the job and preview have followed.
        Item<QAbstractButton>(m_page, id)->click();
        lxtest::ProcessPostedEvents();
    }
    void ChooseColor(COLORREF colour)
    {
        // Sets the colour straight on the picker, as a choice in its dialog would, then drains
        // events so the page has taken it into the item.
        Item<CColorPickButton>(m_page, CBatchRotatePage::IDC_COLOR)->SetColor(colour);
        lxtest::ProcessPostedEvents();
    }
    QString Position() const { return Item<QLineEdit>(m_page, CBatchRotatePage::IDC_POSITION)->text(); }
    QString AngleText() const { return Item<QLineEdit>(m_page, CBatchRotatePage::IDC_ANGLE)->text(); }
    // Reads the job's stored item rather than the page's fields, so tests can tell what is kept
    // from what is merely shown.
    const RotateItem& ItemAt(int i) const { return m_page->Job()->m_items[static_cast<std::size_t>(i)]; }

    // Declared before m_under, so it is destroyed after the sheet that shows pictures from it.
    lxtest::TempDir m_temp;
    std::unique_ptr<wizardtest::SheetUnderTest> m_under;
    // Raw pointer the fixture never deletes.
    CBatchRotatePage* m_page = nullptr;
};

TEST_F(BatchRotatePageTest, OpensOnTheFirstPictureAsTheCurrentJob)
{
    EXPECT_EQ(m_under->sheet().Job(), m_page->Job());
    ASSERT_NE(m_page->Preview(), nullptr);
    EXPECT_EQ(m_page->Preview()->GetMode(), CImagePreviewWnd::ModeRotate);
    // The preview's path is polled with events running rather than read once, since the load may
    // land after the first drain.
    EXPECT_TRUE(lxtest::ProcessEventsUntil([&] { return m_page->Preview()->GetPath() == ItemAt(0).strPath; }));
    EXPECT_FALSE(Item<QWidget>(m_page, CBatchRotatePage::IDC_PREVIEW_PLACE)->isVisible());
    EXPECT_EQ(Item<CColorPickButton>(m_page, CBatchRotatePage::IDC_COLOR)->GetColor(), kWhite);
    EXPECT_FALSE(m_under->sheet().button(QWizard::BackButton)->isVisible());
}

TEST_F(BatchRotatePageTest, NavigationEnablesTheButtonsAndShowsThePosition)
{
    struct Step {
        int button;           // 0: none (as opened)
        const char* position;
        bool backEnabled;     // "|<" and "<"
        bool forwardEnabled;  // ">" and ">|"
    };
    // Next on the last picture stays at "3 of 3" with both forward buttons still off; a zero
    // button means no click, for the state as opened.
    const Step steps[] = {
        {0, "1 of 3", false, true},
        {CBatchRotatePage::IDC_NEXT, "2 of 3", true, true},
        {CBatchRotatePage::IDC_LAST, "3 of 3", true, false},
        {CBatchRotatePage::IDC_NEXT, "3 of 3", true, false},
        {CBatchRotatePage::IDC_PREVIOUS, "2 of 3", true, true},
        {CBatchRotatePage::IDC_FIRST, "1 of 3", false, true},
    };
    for (const Step& s : steps) {
        if (s.button)
            Click(s.button);
        EXPECT_EQ(Position(), QString::fromLatin1(s.position)) << s.button;
        for (int id : {CBatchRotatePage::IDC_FIRST, CBatchRotatePage::IDC_PREVIOUS})
            EXPECT_EQ(Item<QWidget>(m_page, id)->isEnabled(), s.backEnabled) << s.position << " " << id;
        for (int id : {CBatchRotatePage::IDC_NEXT, CBatchRotatePage::IDC_LAST})
            EXPECT_EQ(Item<QWidget>(m_page, id)->isEnabled(), s.forwardEnabled) << s.position << " " << id;
    }
    // After the walk ends on First, the preview is back on the first picture's file.
    EXPECT_TRUE(lxtest::ProcessEventsUntil([&] { return m_page->Preview()->GetPath() == ItemAt(0).strPath; }));
}

// Every way of setting an angle or a colour changes the shown picture's item and no other.
TEST_F(BatchRotatePageTest, AngleAndColourGoToTheShownPictureOnly)
{
    struct Case {
        const char* title;
        // A plain function pointer, so each captureless lambda below converts to it and works on
        // the fixture passed in.
        void (*change)(BatchRotatePageTest&);
        float angle;
        COLORREF colour;
        const char* angleText;
    };
    // The handle case sends 45500 as the message's last argument and expects 45.5 degrees in the
    // item, the angle field and the preview; the colour case leaves the angle at 0.
    const Case cases[] = {
        {"90 CW", [](BatchRotatePageTest& t) { t.Click(CBatchRotatePage::IDC_90_CW); }, 90, kWhite, "90"},
        {"180 CW", [](BatchRotatePageTest& t) { t.Click(CBatchRotatePage::IDC_180_CW); }, 180, kWhite, "180"},
        {"90 CCW", [](BatchRotatePageTest& t) { t.Click(CBatchRotatePage::IDC_90_CCW); }, -90, kWhite, "-90"},
        {"180 CCW", [](BatchRotatePageTest& t) { t.Click(CBatchRotatePage::IDC_180_CCW); }, -180, kWhite, "-180"},
        {"typed angle",
         [](BatchRotatePageTest& t) { Item<QDoubleSpinBox>(t.m_page, CBatchRotatePage::IDC_ANGLE_SPIN)->setValue(12.25); },
         12.25f, kWhite, "12.25"},
        {"dragged handle",
         [](BatchRotatePageTest& t) { SendMessage(t.m_page, WM_PREVIEW_ANGLE, 0, 45500); },
         45.5f, kWhite, "45.5"},
        {"colour", [](BatchRotatePageTest& t) { t.ChooseColor(kRed); }, 0, kRed, "0"},
    };
    for (const Case& c : cases) {
        // Every item is reset before each case, so one case's values cannot pass or fail another's
        // checks on the other pictures.
        for (RotateItem& item : m_page->Job()->m_items) {
            item.fAngle = 0;
            item.clrBack = kWhite;
        }
        // First then Next puts the second picture on show whatever the previous case left.
        Click(CBatchRotatePage::IDC_FIRST);
        Click(CBatchRotatePage::IDC_NEXT);
        c.change(*this);
        EXPECT_FLOAT_EQ(ItemAt(1).fAngle, c.angle) << c.title;
        EXPECT_EQ(ItemAt(1).clrBack, c.colour) << c.title;
        EXPECT_EQ(AngleText(), QString::fromLatin1(c.angleText)) << c.title;
        EXPECT_FLOAT_EQ(m_page->Preview()->GetAngle(), c.angle) << c.title;
        // Items 0 and 2 must keep the reset values: a change leaking to a picture that is not
        // shown fails here.
        for (int other : {0, 2}) {
            EXPECT_FLOAT_EQ(ItemAt(other).fAngle, 0) << c.title << " item " << other;
            EXPECT_EQ(ItemAt(other).clrBack, kWhite) << c.title << " item " << other;
        }
        // Coming back shows the picture's own values.
        Click(CBatchRotatePage::IDC_LAST);
        // Last then Previous reloads the fields from item 2 before coming back, so the field only
        // matches if the page reads item 1's own values again.
        Click(CBatchRotatePage::IDC_PREVIOUS);
        EXPECT_EQ(AngleText(), QString::fromLatin1(c.angleText)) << c.title;
        EXPECT_EQ(Item<CColorPickButton>(m_page, CBatchRotatePage::IDC_COLOR)->GetColor(), c.colour) << c.title;
    }
}

// Edits made before ticking go to the first item; ticking copies the shown angle, colour and
// keep-size state into the job's shared values.
TEST_F(BatchRotatePageTest, SameForAllTakesTheValuesWhenTickedAndKeepsEachPicturesOwn)
{
    Click(CBatchRotatePage::IDC_180_CW);
    ChooseColor(kRed);
    Click(CBatchRotatePage::IDC_KEEP_SIZE);
    Click(CBatchRotatePage::IDC_SAME_FOR_ALL);
    CRotateJob* job = m_page->Job();
    EXPECT_EQ(job->m_bSameForAll, 1);
    EXPECT_FLOAT_EQ(job->m_shared.fAngle, 180);
    EXPECT_EQ(job->m_shared.clrBack, kRed);
    EXPECT_EQ(job->m_shared.bKeepSize, 1);

    // The other pictures show the shared values but keep their own.
    Click(CBatchRotatePage::IDC_LAST);
    EXPECT_EQ(AngleText(), QStringLiteral("180"));
    EXPECT_EQ(Item<CColorPickButton>(m_page, CBatchRotatePage::IDC_COLOR)->GetColor(), kRed);
    EXPECT_TRUE(Item<QCheckBox>(m_page, CBatchRotatePage::IDC_KEEP_SIZE)->isChecked());
    EXPECT_FLOAT_EQ(ItemAt(2).fAngle, 0);
    EXPECT_EQ(ItemAt(2).clrBack, kWhite);
    EXPECT_EQ(ItemAt(2).bKeepSize, 0);

    // Unticked, the page shows each item's own values again: the first item still holds the 180
    // and red set before the first tick.
    Click(CBatchRotatePage::IDC_SAME_FOR_ALL);
    EXPECT_EQ(job->m_bSameForAll, 0);
    Click(CBatchRotatePage::IDC_FIRST);
    EXPECT_FLOAT_EQ(ItemAt(0).fAngle, 180);
    EXPECT_EQ(ItemAt(0).clrBack, kRed);

    // Ticked again with keep size cleared (the first picture's own), the shared keep-size byte
    // follows the box.
    EXPECT_FALSE(Item<QCheckBox>(m_page, CBatchRotatePage::IDC_KEEP_SIZE)->isChecked());
    // The shared keep-size value is taken from the box at the moment of ticking, here cleared, so
    // it drops from 1 back to 0.
    Click(CBatchRotatePage::IDC_SAME_FOR_ALL);
    EXPECT_EQ(job->m_shared.bKeepSize, 0);
}

TEST_F(BatchRotatePageTest, KeepSizeAloneDoesNotReachTheJob)
{
    // Keep size ticked and the page left with Next: neither the same-for-all flag nor any item's
    // keep-size byte becomes non-zero.
    Click(CBatchRotatePage::IDC_KEEP_SIZE);
    Click(CBatchRotatePage::IDC_NEXT);
    EXPECT_EQ(m_page->Job()->m_bSameForAll, 0);
    for (const RotateItem& item : m_page->Job()->m_items)
        EXPECT_EQ(item.bKeepSize, 0);
}

// Through the launcher: the second picture turned a quarter, the others as they were; the
// run writes them turned as the page said.
TEST(BatchRotatePage, WizardTurnsEachPictureByItsOwnAngle)
{
    wizardtest::ClearBatchProfile();
    lxtest::TempDir temp;
    QStringList sources;
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
        sources << MakePicture(temp / "src" / name, 40, 30, CXIMAGE_FORMAT_BMP);
    const QString folder = QString::fromStdString((temp / "out").string());

    // Runs once the wizard's modal opens: Next on the page shows the second picture, which is
    // turned 90 degrees clockwise, then two pages on the output folder is set and Finish pressed.
    wizardtest::NextModal driver([&](QWidget* modal) {
        auto* sheet = qobject_cast<QWizard*>(modal);
        ASSERT_TRUE(sheet);
        QWizardPage* rotate = sheet->currentPage();
        Item<QAbstractButton>(rotate, CBatchRotatePage::IDC_NEXT)->click();
        Item<QAbstractButton>(rotate, CBatchRotatePage::IDC_90_CW)->click();
        ASSERT_TRUE(wizardtest::NextPage(sheet) && wizardtest::NextPage(sheet));
        Item<QLineEdit>(sheet->currentPage(), IDC_OUTPUT_FOLDER)->setText(folder);
        wizardtest::Press(sheet, QWizard::FinishButton);
    });
    OpenRotateWizard(sources);

    // Once the launcher returns after Finish, no current job is left set on the application.
    EXPECT_EQ(theApp.m_pCurrentJob, nullptr);
    // A quarter turn of a 40 x 30 picture makes it 30 wide; the first and third keep their width
    // of 40.
    const std::pair<const char*, DWORD> widths[] = {{"a.bmp", 40}, {"b.bmp", 30}, {"c.bmp", 40}};
    for (const auto& [name, width] : widths)
        EXPECT_EQ(batchtest::LoadPicture(folder + QLatin1Char('/') + QLatin1String(name)).GetWidth(), width) << name;
}

// The preview steps through a two-frame picture only while the animation setting is on.
TEST(BatchRotatePage, PreviewAnimatesOnlyWhenTheSettingSaysSo)
{
    lxtest::TempDir temp;
    const QString path = QString::fromStdString((temp / "red-then-blue.gif").string());
    // A 12 x 8 animated picture of two flat frames, red then blue.
    ASSERT_TRUE(kittest::SaveFlatFrames(temp / "red-then-blue.gif", 12, 8, {0xFF0000, 0x0000FF}));
    const BOOL saved = theApp.m_env.m_bAnimateFrames;
    for (const BOOL animate : {FALSE, TRUE}) {
        theApp.m_env.m_bAnimateFrames = animate;
        // A fresh sheet and page for each setting value, with the single two-frame item.
        wizardtest::SheetUnderTest under(nullptr);
        auto* page = under.Add<CBatchRotatePage>();
        RotateItem item;
        item.strPath = path;
        page->Job()->m_items.push_back(item);
        under.Show();
        CImagePreviewWnd* preview = page->Preview();
        ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return preview->GetPath() == path; }));

        std::set<QRgb> shown;
        QElapsedTimer clock;
        clock.start();
        // Samples the preview's centre for 700 ms, running events in 10 ms slices; masking with
        // 0xFFFFFF drops the alpha byte so the colours compare with plain RGB values.
        while (clock.elapsed() < 700) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            const QImage shot = preview->grab().toImage();
            shown.insert(shot.pixel(shot.width() / 2, shot.height() / 2) & 0xFFFFFF);
        }
        // With animation off only the first frame's red may appear; with it on both colours must.
        const std::set<QRgb> expected = animate ? std::set<QRgb>{0xFF0000, 0x0000FF} : std::set<QRgb>{0xFF0000};
        EXPECT_EQ(shown, expected) << (animate ? "animation on" : "animation off");
    }
    theApp.m_env.m_bAnimateFrames = saved;
}

// Same for all ticked first, then the angle typed and the colour chosen: the run writes what
// the preview shows, on every picture.
TEST(BatchRotatePage, ValuesEditedAfterTickingSameForAllAreWhatTheRunWrites)
{
    wizardtest::ClearBatchProfile();
    lxtest::TempDir temp;
    QStringList sources;
    for (const char* name : {"a.bmp", "b.bmp"})
        sources << MakePicture(temp / "src" / name, 40, 30, CXIMAGE_FORMAT_BMP);
    const QString folder = QString::fromStdString((temp / "out").string());

    // Read inside the driver, since the page is gone once the wizard closes.
    float previewAngle = 0;
    wizardtest::NextModal driver([&](QWidget* modal) {
        auto* sheet = qobject_cast<QWizard*>(modal);
        ASSERT_TRUE(sheet);
        auto* rotate = qobject_cast<CBatchRotatePage*>(sheet->currentPage());
        // Same for all is ticked before the angle and colour change, so these edits must reach the
        // shared values the run uses.
        Item<QAbstractButton>(rotate, CBatchRotatePage::IDC_SAME_FOR_ALL)->click();
        Item<QLineEdit>(rotate, CBatchRotatePage::IDC_ANGLE)->setText(QStringLiteral("45"));
        Item<CColorPickButton>(rotate, CBatchRotatePage::IDC_COLOR)->SetColor(kRed);
        lxtest::ProcessPostedEvents();
        previewAngle = rotate->Preview()->GetAngle();
        ASSERT_TRUE(wizardtest::NextPage(sheet) && wizardtest::NextPage(sheet));
        Item<QLineEdit>(sheet->currentPage(), IDC_OUTPUT_FOLDER)->setText(folder);
        wizardtest::Press(sheet, QWizard::FinishButton);
    });
    OpenRotateWizard(sources);

    EXPECT_FLOAT_EQ(previewAngle, 45);
    for (const char* name : {"a.bmp", "b.bmp"}) {
        const CImageEx turned = batchtest::LoadPicture(folder + QLatin1Char('/') + QLatin1String(name));
        // A 45-degree turn enlarges the canvas: 40 x 30 turned gives about 40·0.707 + 30·0.707 ≈
        // 49.5 wide, and the uncovered corner takes the chosen red.
        ASSERT_GT(turned.GetWidth(), 40u) << name;
        const RGBQUAD corner = turned.GetPixelColor(0, 0);
        EXPECT_EQ(std::tie(corner.rgbRed, corner.rgbGreen, corner.rgbBlue), std::make_tuple(255, 0, 0)) << name;
    }
}

// The launcher makes the rotation page's job the sheet's and the application's current job
// while the wizard runs, and no current job is left behind when it is cancelled.
TEST(BatchRotatePage, LauncherMakesThePagesJobCurrentWhileTheWizardRuns)
{
    lxtest::TempDir temp;
    const QStringList sources{MakePicture(temp / "a.bmp", 40, 30, CXIMAGE_FORMAT_BMP)};
    // Captured while the wizard is open, since the application's current job is cleared by the
    // time the launcher returns.
    CBatchJob* current = nullptr;
    CBatchJob* onSheet = nullptr;
    CBatchJob* ofPage = nullptr;
    wizardtest::NextModal driver([&](QWidget* modal) {
        auto* sheet = qobject_cast<CBatchWizardSheet*>(modal);
        ASSERT_TRUE(sheet);
        current = theApp.m_pCurrentJob;
        onSheet = sheet->Job();
        ofPage = qobject_cast<CBatchRotatePage*>(sheet->currentPage())->Job();
        // Cancelled at once, so only the job pointers matter and nothing is written.
        wizardtest::Press(sheet, QWizard::CancelButton);
    });
    OpenRotateWizard(sources);

    ASSERT_NE(ofPage, nullptr);
    EXPECT_EQ(onSheet, ofPage);
    EXPECT_EQ(current, ofPage);
    // Cancel leaves no current job behind, as Finish does.
    EXPECT_EQ(theApp.m_pCurrentJob, nullptr);
}

} // namespace

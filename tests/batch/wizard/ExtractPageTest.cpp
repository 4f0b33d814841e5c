/*
 * Tests for the frame-extraction wizard page. Each test writes a small animated GIF into a
 * temporary directory and opens a fresh sheet holding only this page. It then pumps events until
 * the page reports it has loaded, and checks the frame list, its tick boxes and thumbnails, and
 * what validatePage hands to the shared job. Tests that loop call Open again each time, and Open
 * always discards the previous sheet first.
 */
#include "batch/wizard/ExtractPage.h"

#include "WizardFixtures.h"
#include "appcore/ViewerApp.h"
#include "batch/BatchFixtures.h"
#include "batch/ExtractFramesJob.h"
#include "mail/wizard/WizardTestSupport.h"
#include "support/KitPictures.h"
#include "support/TempDir.h"

#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

using wizardtest::Item;

// A 12 x 8 GIF of three frames: red, green and blue.
QString MakeThreeFrameGif(const lxtest::TempDir& temp)
{
    const auto path = temp / "three.gif";
    // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions
    // returning void; a failed save still returns the path.
    EXPECT_TRUE(kittest::SaveFlatFrames(path, 12, 8, {0xFF0000, 0x00FF00, 0x0000FF}));
    return QString::fromStdString(path.string());
}

QRgb ThumbnailCentre(const QListWidgetItem* item)
{
    const QImage image = item->icon().pixmap(CExtractPage::kThumbWidth, CExtractPage::kThumbHeight).toImage();
    // Alpha is masked off so an opaque pixel such as 0xFFFF0000 compares equal to plain 0xFF0000.
    return image.pixel(image.width() / 2, image.height() / 2) & 0xFFFFFF;
}

class ExtractPageTest : public ::testing::Test {
protected:
    CExtractPage* Open(const QString& path)
    {
        // The old sheet is destroyed before the new one is built, so two pages never exist at once
        // across repeated Open calls.
        m_under.reset();
        m_under = std::make_unique<wizardtest::SheetUnderTest>(nullptr);
        auto* page = m_under->Add<CExtractPage>();
        // The path is set before Show, so the page has its file when first displayed.
        page->m_strPath = path;
        m_under->Show();
        return page;
    }

    lxtest::TempDir m_temp;
    std::unique_ptr<wizardtest::SheetUnderTest> m_under;
};

TEST_F(ExtractPageTest, ListsEveryFrameAsATickedThumbnail)
{
    auto* page = Open(MakeThreeFrameGif(m_temp));
    // The sheet and the page work on one and the same job object.
    EXPECT_EQ(m_under->sheet().Job(), page->Job());
    // Frames load asynchronously, so events are pumped until the page says it is done.
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return page->IsLoaded(); }));
    QListWidget* list = page->List();
    ASSERT_EQ(list->count(), 3);
    const QRgb colours[] = {0xFF0000, 0x00FF00, 0x0000FF};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list->item(i)->text(), QStringLiteral("Frame %1").arg(i + 1));
        EXPECT_EQ(list->item(i)->checkState(), Qt::Checked);
        EXPECT_EQ(ThumbnailCentre(list->item(i)), colours[i]) << i;
    }
    // Once loading ends the progress bar is hidden, "all frames" is chosen, the range option is
    // hidden and the sheet shows no Back button.
    EXPECT_FALSE(Item<QProgressBar>(page, IDC_FRAME_PROGRESS)->isVisible());
    EXPECT_TRUE(Item<QRadioButton>(page, IDC_ALL_FRAMES)->isChecked());
    EXPECT_FALSE(Item<QRadioButton>(page, IDC_FRAME_RANGE)->isVisible());
    EXPECT_FALSE(m_under->sheet().button(QWizard::BackButton)->isVisible());
}

// Next hands the ticked frames, in list order, and the file to the job.
TEST_F(ExtractPageTest, NextTakesTheTickedFrames)
{
    const struct {
        const char* title;
        std::vector<int> untick;
        std::vector<int> frames;
    } cases[] = {{"All", {}, {0, 1, 2}}, {"FirstAndLast", {1}, {0, 2}}, {"OnlyTheFirst", {1, 2}, {0}}};
    const QString path = MakeThreeFrameGif(m_temp);
    for (const auto& c : cases) {
        // A fresh page per case, so unticked rows never carry over from the previous case.
        auto* page = Open(path);
        ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return page->IsLoaded(); }));
        for (int i : c.untick)
            page->List()->item(i)->setCheckState(Qt::Unchecked);
        ASSERT_TRUE(page->validatePage()) << c.title;
        EXPECT_EQ(page->Job()->m_frames, c.frames) << c.title;
        EXPECT_EQ(page->Job()->m_sources, QStringList{path}) << c.title;
    }
}

TEST_F(ExtractPageTest, DoubleClickTogglesAFrameAndAllFramesTicksThemAgain)
{
    auto* page = Open(MakeThreeFrameGif(m_temp));
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return page->IsLoaded(); }));
    QListWidgetItem* second = page->List()->item(1);
    // The handler is called directly; unticking any one frame also clears the "all frames" choice.
    page->OnItemDoubleClicked(second);
    EXPECT_EQ(second->checkState(), Qt::Unchecked);
    EXPECT_FALSE(Item<QRadioButton>(page, IDC_ALL_FRAMES)->isChecked());
    page->OnItemDoubleClicked(second);
    EXPECT_EQ(second->checkState(), Qt::Checked);

    for (int i = 0; i < 3; ++i)
        page->List()->item(i)->setCheckState(Qt::Unchecked);
    Item<QRadioButton>(page, IDC_ALL_FRAMES)->click();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(page->List()->item(i)->checkState(), Qt::Checked) << i;

    // A click beside the frames ticks them all as well.
    page->List()->item(0)->setCheckState(Qt::Unchecked);
    QWidget* viewport = page->List()->viewport();
    // A point near the viewport's bottom-right corner, beside the three thumbnails.
    const QPointF beside(viewport->width() - 2, viewport->height() - 2);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The press reports the left button as held and the release reports none, as a real click
        // does.
        QMouseEvent click(type, beside, viewport->mapToGlobal(beside), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &click);
    }
    EXPECT_EQ(page->List()->item(0)->checkState(), Qt::Checked);
}

TEST_F(ExtractPageTest, NothingTickedOrNothingReadableIsRefused)
{
    // The file has a GIF header but no image data; it must be refused with the same message as a
    // good file whose frames are all unticked.
    lxtest::WriteFile(m_temp / "broken.gif", "GIF89a not really");
    const QString paths[] = {MakeThreeFrameGif(m_temp), QString::fromStdString((m_temp / "broken.gif").string())};
    for (const QString& path : paths) {
        auto* page = Open(path);
        ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return page->IsLoaded(); }));
        for (int i = 0; i < page->List()->count(); ++i)
            page->List()->item(i)->setCheckState(Qt::Unchecked);
        // Set up before validatePage so it is in place when the refusal box appears.
        wizardtest::NextMessageBox box(&m_under->sheet());
        EXPECT_FALSE(page->validatePage());
        EXPECT_EQ(box.Text(), QStringLiteral("No frame selected!"));
        EXPECT_TRUE(page->Job()->m_sources.isEmpty());
    }
}

TEST_F(ExtractPageTest, NextWaitsForTheLoaderAndClosingStopsIt)
{
    auto* page = Open(MakeThreeFrameGif(m_temp));
    // The loader starts 40 ms after the page opens: until it has ended Next does nothing.
    EXPECT_FALSE(page->validatePage());
    EXPECT_TRUE(page->Job()->m_frames.empty());
    // Waits only until loading has begun or ended, then destroys the sheet while it may still be
    // running.
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return page->List()->count() > 0 || page->IsLoaded(); }));
    m_under.reset();
    // Closing the sheet leaves the application without a current job.
    EXPECT_EQ(theApp.m_pCurrentJob, nullptr);
}

} // namespace

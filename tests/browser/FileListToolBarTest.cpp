/*
 * Tests the thumbnail-size slider on the file list's toolbar, using a browser fixture that shows a
 * folder. One test sends WM_HSCROLL messages and checks the size label and the global thumbnail
 * box. Another sends the slider's show-size message and the hide timer to see when the label goes.
 * The third checks where the slider and label sit after a resize, and that the view-style and sort
 * buttons have menus and are enabled.
 */
#include "browser/FileListToolBar.h"

#include "FileListTestSupport.h"
#include "controls/FlatSliderCtrl.h"

#include <gtest/gtest.h>

#include <QToolButton>

using lxtest::Q;
using namespace std::chrono_literals;

namespace {

TEST(FileListToolBarTest, LabelFollowsTheDragAndTheBoxChangesOnRelease)
{
    lxtest::TempDir dir;
    ASSERT_TRUE(lxtest::WritePicture(dir / "a.jpg", 400, 300, RGBQUAD{0, 0, 200, 0}));
    lxtest::BrowserFixture f;
    ASSERT_TRUE(f.Show(Q(dir.path())));
    CFileListToolBar* bar = f.pane->ToolBar();
    EXPECT_EQ(bar->Slider()->GetRangeMin(), 10);
    EXPECT_EQ(bar->Slider()->GetRangeMax(), 100);
    EXPECT_EQ(bar->Slider()->GetPos(), 30);
    EXPECT_FALSE(bar->IsSizeLabelShown());
    EXPECT_EQ(bar->SizeLabelText(), "120 x 90");

    struct Step {
        UINT code;
        int pos;
        const char* label;
        int boxW, boxH;
    };
    // Each label reads 4*pos by 3*pos, so 40 gives 160 x 120. The box globals stay at 120 x 90
    // through SB_THUMBTRACK and take the new size only on SB_THUMBPOSITION.
    const Step steps[] = {
        {SB_THUMBTRACK, 40, "160 x 120", 120, 90},
        {SB_THUMBTRACK, 100, "400 x 300", 120, 90},
        {SB_THUMBPOSITION, 40, "160 x 120", 160, 120},
        {SB_THUMBPOSITION, 10, "40 x 30", 40, 30},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        // As the slider reports it: code in the low word, position in the high word.
        SendMessage(bar, WM_HSCROLL, MAKEWPARAM(WORD(s.code), WORD(s.pos)), 0);
        EXPECT_TRUE(bar->IsSizeLabelShown());
        EXPECT_EQ(bar->SizeLabelText(), s.label);
        EXPECT_EQ(g_nThumbWidth, s.boxW);
        EXPECT_EQ(g_nThumbHeight, s.boxH);
        // Waits until the list has finished making thumbnails at the new size before the next step
        // sends its message.
        ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return f.list->IsPrepared() && !f.list->IsRunning(); }, 20s));
    }
    // Puts the slider back at 30 so the process-wide box size is 120 x 90 again.
    SendMessage(bar, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 30), 0);
}

TEST(FileListToolBarTest, LeavingHidesTheLabelAfterItsTimerAndEnteringKeepsIt)
{
    lxtest::BrowserFixture f;
    CFileListToolBar* bar = f.pane->ToolBar();
    const UINT show = CFlatSliderCtrl::ShowThumbSizeMessage();
    SendMessage(bar, show, 1, 0);
    EXPECT_TRUE(bar->IsSizeLabelShown());
    // KillTimer fails here because no hide timer is pending, so entering starts none.
    EXPECT_FALSE(KillTimer(bar, TIMER_HIDE_THUMBSIZE));

    // Leaving only arms the hide timer; the label stays until the timer fires.
    SendMessage(bar, show, 0, 0);
    EXPECT_TRUE(bar->IsSizeLabelShown());
    SendMessage(bar, show, 1, 0);   // back in before the timer: the timer is gone
    EXPECT_FALSE(KillTimer(bar, TIMER_HIDE_THUMBSIZE));
    EXPECT_TRUE(bar->IsSizeLabelShown());

    SendMessage(bar, show, 0, 0);
    // Fires the timer by hand rather than waiting for it.
    SendMessage(bar, WM_TIMER, TIMER_HIDE_THUMBSIZE, 0);
    EXPECT_FALSE(bar->IsSizeLabelShown());
    EXPECT_FALSE(KillTimer(bar, TIMER_HIDE_THUMBSIZE)) << "the timer stops itself";
}

TEST(FileListToolBarTest, SliderSitsAtTheRightEndWithTheLabelLeftOfIt)
{
    lxtest::BrowserFixture f;
    f.frame->show();
    CFileListToolBar* bar = f.pane->ToolBar();
    for (const QSize size : {QSize(600, 30), QSize(401, 25)}) {
        bar->resize(size);
        const QRect slider = bar->Slider()->geometry();
        // Centres a 20-pixel-high slider; for a height of 25, integer division gives an inset of 2
        // and a height of 21.
        const int inset = (size.height() - 20) / 2;
        EXPECT_EQ(slider, QRect(size.width() - 120, inset, 100, size.height() - 2 * inset));
        // QRect::bottom() is inclusive, so adding 1 gives CRect's exclusive bottom.
        EXPECT_EQ(bar->SizeLabelRect(), CRect(slider.left() - 110, slider.top(), slider.left() - 10, slider.bottom() + 1));
    }
    for (int id : {ID_VIEW_STYLE_BUTTON, ID_SORT_BUTTON}) {
        auto* button = bar->findChild<QToolButton*>(QStringLiteral("button-%1").arg(id));
        ASSERT_NE(button, nullptr) << id;
        ASSERT_NE(button->menu(), nullptr);
        // An unset enabled state counts as disabled.
        EXPECT_TRUE(UpdateCmdUI(f.frame.get(), UINT(id)).m_enabled.value_or(false)) << id;
    }
}

} // namespace

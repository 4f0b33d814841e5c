#include "controls/BusyProgressCtrl.h"

#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// The last column that shows the block (neither the white inside nor the black frame), or -1.
int BlockRightEdge(const QImage& shot)
{
    const int y = shot.height() / 2;
    for (int x = shot.width() - 1; x >= 0; --x) {
        const QColor c = shot.pixelColor(x, y);
        if (c != QColor(Qt::white) && c != QColor(Qt::black))
            return x;
    }
    return -1;
}

struct TickCase {
    int ticks;
    int rightEdge;  // last block column after that many ticks, -1 when none shows
};

void PrintTo(const TickCase& c, std::ostream* os)
{
    *os << c.ticks << " ticks";
}

class BusyProgressCtrlTest : public testing::TestWithParam<TickCase> {};

// In a 100-pixel bar the block moves 5 pixels per tick and starts again after 32 ticks.
TEST_P(BusyProgressCtrlTest, BlockSlidesAndStartsAgain)
{
    CBusyProgressCtrl bar;
    bar.resize(100, 12);
    for (int i = 0; i < GetParam().ticks; ++i)
        SendMessage(&bar, WM_TIMER, CBusyProgressCtrl::kTimerId, 0);
    SendMessage(&bar, WM_TIMER, 999, 0);
    EXPECT_EQ(BlockRightEdge(bar.grab().toImage()), GetParam().rightEdge);
}

INSTANTIATE_TEST_SUITE_P(Ticks, BusyProgressCtrlTest,
                         testing::Values(TickCase{0, -1}, TickCase{1, 4}, TickCase{2, 9}, TickCase{20, 99},
                                         TickCase{31, 99}, TickCase{32, -1}, TickCase{33, 4}), lxtest::PrintedName());

TEST(BusyProgressCtrlTest, MiddleOfTheBlockIsTheBlockColour)
{
    CBusyProgressCtrl bar;
    bar.resize(100, 12);
    for (int i = 0; i < 12; ++i)
        SendMessage(&bar, WM_TIMER, CBusyProgressCtrl::kTimerId, 0);
    const QImage shot = bar.grab().toImage();
    // Block from 0 to 60: its middle is green 200, blue 50; its left end nearly white.
    const QColor middle = shot.pixelColor(30, 6);
    EXPECT_NEAR(middle.green(), 200, 8);
    EXPECT_NEAR(middle.blue(), 50, 10);
    EXPECT_LT(middle.red(), 10);
    EXPECT_GT(shot.pixelColor(1, 6).red(), 230);
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::black)) << "frame";
}

} // namespace
